/*
 * Builds the lambda-probe page and drives it from load to close. The constructor creates the
 * widgets, queues a block read for each probe the ECU has and shows the map file's values;
 * lettureFinite() then redraws once the reads are over. Clicks change the shared parameter records
 * and go out through scrivoBlocco(), while typed values wait in the records for a later write.
 * SondaPaginaLambda holds the probe shown, and most handlers act on it. A calibration locks the
 * page in iniTaratura(), takes its steps from live channel values in verificoSonda(), and unlocks
 * it in fine() or annulloTaratura().
 */
#include "pages/lambda/lambda_page.h"
#include "pages/lambda/lambda_recovery.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_options.h"
#include "widgets/value_field.h"
#include "pages/lambda/lambda_probes.h"
#include "pages/lambda/lambda_continuations.h"
#include "params/lambda_write.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "shell/field_write.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <QDebug>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <qcustomplot.h>

#include <algorithm>

namespace gasecu {

using namespace lambda;

namespace {

// Serves both as the page's object name and as the language section that testo() looks its keys up
// in, so a change here moves both.
const QString Sezione = QStringLiteral("T_Lambda");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString segnalazione(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), chiave); }

const QColor BluScuro(0, 0, 128);
const QColor Rosso(255, 0, 0);
const QColor Grigio(192, 192, 192);
// Graph 0 is the probe's signal, drawn against the sample axis. Graphs 1 to 4 are dashed
// horizontal lines on the hidden 0..1 axis; soglie() uses 3 for the lower threshold and 4 for the
// upper. The name table in tracciaSonda() has one entry per graph and must grow with this count.
constexpr int ProfiliGrafico = 5;

void ColoreTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void ColoreBottone(QPushButton* b, const QColor& c)
{
    QPalette p = b->palette();
    p.setColor(QPalette::Button, c);
    b->setPalette(p);
    b->setAutoFillBackground(true);
}

// Sets visibility and enablement together. Where the two must differ, as for the third option
// frame, which stays visible but locked without the RVM edition, callers set the enablement again
// afterwards.
void Mostro(QWidget* w, bool si)
{
    w->setVisible(si);
    w->setEnabled(si);
}

// A value box's text: the record in its format, right-aligned in 8 characters.
QString TestoValore(const Parametro& r)
{
    // A record without a format is shown as a whole number. The converted bytes are kept in a
    // named local because constData() points into them and must stay valid during the call below.
    const QByteArray f = (r.Formato.isEmpty() ? QStringLiteral("#0") : r.Formato).toLatin1();
    return FormattoInLarghezza(r.Valore, f.constData(), 8);
}

// Sets a radio pair to the index; -1 clears both. The handlers follow clicks
// only, so showing values read writes nothing.
void Seleziono(const std::array<QRadioButton*, 2>& coppia, int indice)
{
    // Qt does not let the checked button of an exclusive group be unchecked by code, so
    // exclusivity is lifted while both are cleared and then put back. Without this, index -1 would
    // leave the old choice standing.
    for (QRadioButton* r : coppia) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    if (indice == 0 || indice == 1)
        coppia[std::size_t(indice)]->setChecked(true);
}

// False when neither button is checked, the state Seleziono(…, -1) leaves. The guided set-up reads
// it as "the fitter has not chosen yet", which differs from a choice of index 0.
bool Scelta(const std::array<QRadioButton*, 2>& coppia) { return coppia[0]->isChecked() || coppia[1]->isChecked(); }

bool Capacita(int p) { return p == 0 ? ConfigurazioneCentralina.Lambda1 : ConfigurazioneCentralina.Lambda2; }
// The option word is read afresh at each call, because the end of the reads can change it. Here
// bit 0x10 goes with probe 0, 0x20 with probe 1 and 0x40 with the third position.
int ParolaSensori() { return int(ImmagineParametri.ParametriC5[3].Valore); }

const char* NomiOpzioni[4] = {"DIRINVPRE", "CORRTENSPRE", "EMULAZIONEPRE", "DIFFERENZIALEPRE"};
const char* NomiForm[4] = {"DirInvPre", "CorrTensPre", "EmulazionePre", "DifferenzialePre"};

// Turns the pair from RequisitoCodice() into the type LeggoOpzioneFileMappa() takes, so that it
// can be handed over as a callback in esci(). An index without an entry stays an empty optional.
std::optional<RequisitoDiagnosi> Requisito(int indice)
{
    const auto r = RequisitoCodice(indice);
    if (!r)
        return std::nullopt;
    return RequisitoDiagnosi{r->first, r->second};
}

} // namespace

// Creates the widgets first and then does the page's load, in an order that matters: the chart and
// the controls must exist before VisualizzoParametriLambda() fills them, and the records must hold
// the map file's values before they are shown. The reads are collected before that but started
// last.
T_Lambda::T_Lambda(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    // Created before its sibling widgets, so it lies beneath them; resizeEvent() stretches it over
    // the page and lowers it again.
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    QFont grassetto = font();
    grassetto.setBold(true);

    BoxSonda = new QGroupBox(this);
    BoxSonda->setObjectName(QStringLiteral("BoxSonda"));
    ImpostoColoreSfondo(BoxSonda);
    BoxSonda->setGeometry(0, Twip(720), Twip(11400), Twip(7200));

    for (int p = 0; p < 2; ++p) {
        Sonda[std::size_t(p)] = new QPushButton(this);
        QPushButton* b = Sonda[std::size_t(p)];
        b->setObjectName(QStringLiteral("Sonda_%1").arg(p));
        b->setText(testo(QStringLiteral("SONDA.%1").arg(p)));
        b->setFont(grassetto);
        b->setGeometry(0, Twip(180), Twip(1695), Twip(435));
        connect(b, &QPushButton::clicked, this, [this, p] { sondaClick(p); });

        AbilSensLambda[std::size_t(p)] = new QFrame(BoxSonda);
        QFrame* a = AbilSensLambda[std::size_t(p)];
        a->setObjectName(QStringLiteral("AbilSensLambda_%1").arg(p));
        ImpostoColoreSfondo(a);
        a->setGeometry(Twip(240), Twip(360), Twip(5400), Twip(375));
        for (int i = 0; i < 2; ++i) {
            auto* r = new QRadioButton(a);
            r->setObjectName(QStringLiteral("AbilSensPrecat%1_%2").arg(p + 1).arg(i));
            r->setText(testo(QStringLiteral("ABILSENSPRECAT%1.%2").arg(p + 1).arg(i)));
            ColoreTesto(r, BluScuro);
            r->setGeometry(Twip(60 + 2700 * i), Twip(60), Twip(2600), Twip(255));
            connect(r, &QRadioButton::clicked, this, [this, p, i] { abilitazioneClick(p, i); });
            AbilSensPrecat[std::size_t(p)][std::size_t(i)] = r;
        }
        // The probe's diagnosis is switched on the fault-code page; here the box
        // stays hidden and locked, with only its guard against an unallowed clear.
        QCheckBox* d = new QCheckBox(a);
        d->setObjectName(QStringLiteral("AbilDiagnosi_%1").arg(p));
        d->setGeometry(Twip(5460), Twip(60), Twip(255), Twip(255));
        d->hide();
        d->setEnabled(false);
        connect(d, &QCheckBox::clicked, this, [this, p] { diagnosiClick(p); });
        AbilDiagnosi[std::size_t(p)] = d;
        a->setEnabled(Capacita(p));

        // The frames of both probes share one array at index 4 * p + k, so probe 1's third frame
        // is BoxS[6]. They start hidden at one common place; resizeEvent() spreads the first three
        // of each probe in a row, and the display methods show the frames of one probe at a time.
        for (int k = 0; k < 4; ++k) {
            auto* f = new QGroupBox(BoxSonda);
            f->setObjectName(QStringLiteral("BoxS_%1").arg(4 * p + k));
            ImpostoColoreSfondo(f);
            f->setGeometry(Twip(240), Twip(840), Twip(3400), Twip(900));
            BoxS[std::size_t(4 * p + k)] = f;
            for (int i = 0; i < 2; ++i) {
                auto* r = new QRadioButton(f);
                r->setObjectName(QStringLiteral("%1%2_%3").arg(QLatin1String(NomiForm[k])).arg(p + 1).arg(i));
                r->setText(testo(QStringLiteral("%1%2.%3").arg(QLatin1String(NomiOpzioni[k])).arg(p + 1).arg(i)));
                    if (k != Differenziale)
                    ColoreTesto(r, BluScuro);
                r->setGeometry(Twip(120), Twip(180 + 330 * i), Twip(3160), Twip(285));
                connect(r, &QRadioButton::clicked, this, [this, p, k, i] { opzioneClick(p, k, i); });
                OpzioniPre[std::size_t(p)][std::size_t(k)][std::size_t(i)] = r;
            }
            f->hide();
            f->setEnabled(false);
        }
    }

    BoxInfLambda = new QGroupBox(BoxSonda);
    BoxInfLambda->setObjectName(QStringLiteral("BoxInfLambda"));
    ImpostoColoreSfondo(BoxInfLambda);
    BoxInfLambda->setGeometry(Twip(240), Twip(1860), Twip(3000), Twip(2000));
    SogliaLH = new CampoValore(BoxInfLambda, QStringLiteral("SogliaLH"));
    SogliaLL = new CampoValore(BoxInfLambda, QStringLiteral("SogliaLL"));
    LambdaM[0] = new CampoValore(BoxInfLambda, QStringLiteral("LambdaM_0"));
    LambdaM[1] = new CampoValore(BoxInfLambda, QStringLiteral("LambdaM_1"));
    // The order upper threshold, lower threshold, minimum, maximum is that of the LTARLAMBDA
    // captions 0 to 3. valoreLasciato() and the graph names in tracciaSonda() count on the same
    // order, so a box moved here must be moved there too.
    const std::array<CampoValore*, 4> boxes{SogliaLH, SogliaLL, LambdaM[0], LambdaM[1]};
    for (int i = 0; i < 4; ++i) {
        LTarLambda[std::size_t(i)] = EtichettaCampo(BoxInfLambda, QStringLiteral("LTarLambda_%1").arg(i),
                                                    TitoloConUnita(testo(QStringLiteral("LTARLAMBDA.%1").arg(i)),
                                                                   UnitaCanale(can::Lambda1)));
        ColoreTesto(LTarLambda[std::size_t(i)], BluScuro);
        LTarLambda[std::size_t(i)]->setWordWrap(true);
    }
    // each caption as high as its wrapped lines in this language, with a gap to the next
    int alta = Twip(375);
    for (QLabel* l : LTarLambda)
        alta = std::max(alta, l->heightForWidth(Twip(1800)) + 2);
    // With captions at their least height of 375 design units the step is 375 + 90 = 465, above
    // the floor of 420. Taller wrapped captions push it further, so neighbouring rows do not
    // overlap.
    const int passo = std::max(Twip(420), alta + Twip(90));
    // The frame grows to hold four rows and does not shrink below its first height. At the least
    // step of 465 the rows need 240 + 4 * 465 + 60 = 2160 design units, already more than the 2000
    // set above.
    BoxInfLambda->resize(BoxInfLambda->width(), std::max(BoxInfLambda->height(), Twip(240) + 4 * passo + Twip(60)));
    for (int i = 0; i < 4; ++i) {
        LTarLambda[std::size_t(i)]->setGeometry(Twip(120), Twip(240) + passo * i, Twip(1800), alta);
        // The box is centred on its caption: with a caption 375 high and a box 315 high it starts
        // 30 units lower than the caption.
        boxes[std::size_t(i)]->setGeometry(Twip(1980), Twip(240) + passo * i + (alta - Twip(315)) / 2, Twip(900),
                                           Twip(315));
        CampoValore* box = boxes[std::size_t(i)];
        connect(box, &CampoValore::lasciato, this, [this, box] { valoreLasciato(box); });
    }

    BoxLambda = new QFrame(BoxSonda);
    BoxLambda->setObjectName(QStringLiteral("BoxLambda"));
    ImpostoColoreSfondo(BoxLambda);
    BoxLambda->setGeometry(Twip(3360), Twip(1860), Twip(7800), Twip(4700));
    NomeLambda = CreoEtichetta(BoxLambda, QStringLiteral("NomeLambda"));
    NomeLambda->setAlignment(Qt::AlignCenter);
    NomeLambda->setGeometry(0, 0, Twip(7800), Twip(255));
    GraficoLambda = new QCustomPlot(BoxLambda);
    GraficoLambda->setObjectName(QStringLiteral("GraficoLambda"));
    GraficoLambda->setGeometry(Twip(60), Twip(270), Twip(5200), Twip(3800));
    for (int i = 0; i < 2; ++i) {
        LabTarLambda[std::size_t(i)] = EtichettaCampo(BoxLambda, QStringLiteral("LabTarLambda_%1").arg(i),
                                                      testo(QStringLiteral("LABTARLAMBDA.%1").arg(i)));
        ColoreTesto(LabTarLambda[std::size_t(i)], BluScuro);
        LabTarLambda[std::size_t(i)]->setGeometry(Twip(5340), Twip(300 + 900 * i), Twip(2400), Twip(255));
        DatiTarLambda[std::size_t(i)] = CreoEtichetta(BoxLambda, QStringLiteral("DatiTarLambda_%1").arg(i));
        DatiTarLambda[std::size_t(i)]->setFrameShape(QFrame::Box);
        DatiTarLambda[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DatiTarLambda[std::size_t(i)]->setGeometry(Twip(5340), Twip(600 + 900 * i), Twip(1500), Twip(315));
    }
    auto tastoTaratura = [&](const char* nome, const char* chiave, int y, void (T_Lambda::*azione)()) {
        auto* b = new QPushButton(BoxLambda);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(testo(QString::fromLatin1(chiave)));
        b->setFont(grassetto);
        b->setGeometry(Twip(5340), Twip(y), Twip(2400), Twip(435));
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    IniTarLambda = tastoTaratura("IniTarLambda", "INITARLAMBDA.CAPTION", 2400, &T_Lambda::iniTaratura);
    // Lies at the same place as IniTarLambda, both at 2400, so the two must not be visible
    // together. iniTaratura() swaps one for the other, and the end or the cancel of a run swaps
    // them back.
    AvantiLambda = tastoTaratura("AvantiLambda", "AVANTILAMBDA.CAPTION", 2400, &T_Lambda::avantiTaratura);
    AnnullaLambda = tastoTaratura("AnnullaLambda", "ANNULLALAMBDA.CAPTION", 3000, &T_Lambda::annulloTaratura);
    for (QPushButton* b : {AvantiLambda, AnnullaLambda}) {
        b->hide();
        b->setEnabled(false);
    }
    InformoS = CreoEtichetta(BoxLambda, QStringLiteral("InformoS"));
    InformoS->setWordWrap(true);
    InformoS->setFont(grassetto);
    InformoS->setGeometry(Twip(60), Twip(4130), Twip(7600), Twip(500));
    InformoS->hide();

    Msg_Lambda = CreoEtichetta(BoxSonda, QStringLiteral("Msg_Lambda"));
    Msg_Lambda->setWordWrap(true);
    Msg_Lambda->setFont(grassetto);
    Msg_Lambda->setAlignment(Qt::AlignCenter);
    // below the chart's frame, clear of it
    Msg_Lambda->setGeometry(Twip(240), Twip(6600), Twip(10900), Twip(500));
    // The casts give the braced list a single type to deduce. Captions and buttons coloured blue
    // above keep their colour, since in Qt a colour set on a child outranks the one it would
    // inherit.
    for (QWidget* w : {static_cast<QWidget*>(InformoS), static_cast<QWidget*>(Msg_Lambda),
                       static_cast<QWidget*>(NomeLambda), static_cast<QWidget*>(BoxSonda),
                       static_cast<QWidget*>(BoxLambda)})
        ColoreTesto(w, Qt::black);
    for (QGroupBox* f : BoxS)
        ColoreTesto(f, Qt::black);

    auto tasto = [&](const char* nome, const char* chiave, const char* suggerimento, void (T_Lambda::*azione)()) {
        QPushButton* b = CreoTastoPagina(this, nome, chiave, suggerimento, grassetto);
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    Esci = tasto("Esci", "ESCI", "ESC", &T_Lambda::esci);
    EsciTar = tasto("EsciTar", "ESCI", "ESC", &T_Lambda::esciGuidata);
    AvantiTar = tasto("AvantiTar", "AVANTI", "PgUp", &T_Lambda::avanti);
    IndietroTar = tasto("IndietroTar", "INDIETRO", "PgDn", &T_Lambda::indietro);
    // Page Up, Page Down and Escape are the page's, whichever control has the focus.
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        return TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata());
    });

    // The page's load.
    CodicePagina = std::uint8_t(CodiceDi(Pagina::T_Lambda));
    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    if (Finestra())
        Finestra()->impostoTitolo(guidata() ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                            : testo(QStringLiteral("CAPTION.0")));
    // The step at entry is kept apart from the running one. avanti() and indietro() count from it,
    // and an exit that is cancelled or fails puts it back, so repeated attempts do not add up.
    passoIngresso_ = StatoProceduraGuidata.PassoCorrente;
    TempoCampioni = 0;
    // iniTaratura() starts only when this state is 1. Clearing it keeps a 1 left by earlier
    // samples from opening a calibration before it has been set again.
    Campione[0].StatoCentralina[0] = 0;
    // Mode -1 means that no calibration runs. The exit and probe buttons are enabled in
    // resizeEvent() only in this mode, so it must be set before the page is shown.
    ImpostoModoCalibrazione(-1);
    ImpostoListaSondaLambda();
    preparoGrafico();

    // Compares the second and third characters of the software code, in either case: a code
    // beginning "xMy" gives "MY". Such an ECU is polled for state block CE, the others for A7,
    // next to the live data.
    const bool my = IdentificazioneCentralina.CodiceSoftware.mid(1, 2).toUpper().trimmed() == QLatin1String("MY");
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::DatiVivo)), CreoTrama(my ? RichiestaLettura(idlocale::StatoCE) : RichiestaLettura(idlocale::StatoA7))}, TipoRichiesta::Interrogazione);
    SvuotoLista(Lista::Lettura);

    // One BA read for each probe the ECU has, with the probe's index as its byte. The Lettura tag
    // lets the page's follow-up recognise the answers; it is the same code lettura() compares with
    // CodiceRichiesta.
    CodaRichieste letture;
    for (int p = 0; p < 2; ++p)
        if (Capacita(p))
            letture.metto(RichiestaLettura(idlocale::SondaLambda, {std::uint8_t(p)}), codicelambda::Lettura);
    letture.chiudo();
    const int voci = letture.voce();

    // The file's values come first, so the page has something to show while the ECU's answers are
    // under way.
    LeggoParametriLambdaDaFile(PercorsoImmagineMappa());
    // The option word passes through ApplicoSondeLambda() and back into the record before
    // ParolaSensori() reads it below. Taken earlier, the bits would not yet agree with the probes
    // of the ECU type.
    Parametro& sensori = ImmagineParametri.ParametriC5[3];
    ParoleInstallazione parole;
    parole.Opzioni1 = sensori.Valore;
    ApplicoSondeLambda(parole);
    sensori.Valore = parole.Opzioni1;
    const int cfg = ParolaSensori();
    // Probe 0 is the default; probe 1 is picked when only it is both flagged and present. With
    // both probes present, 0x30 gives 0 and 0x20 gives 1; 0x20 on an ECU without the second probe
    // gives 0 again.
    SondaPaginaLambda = 0;
    if (!((cfg & 0x10) && Capacita(0)) && (cfg & 0x20) && Capacita(1))
        SondaPaginaLambda = 1;
    // Runs before letto_ is set below, and the guided fill passes letto_ on as its permission to
    // write. Values from the map file are therefore shown without being sent to the ECU.
    VisualizzoParametriLambda(SondaPaginaLambda);

    if (voci > 0 && scrivo()) {
        AvvioLista();
    } else {
        // An ECU without probes, or no ECU at all (a map file, a lost link): nothing
        // to read, and nothing stale sent in its place.
        FineLista(Lista::Scrittura);
        // Nothing will arrive, so the values already shown count as final. Without this, later
        // guided redraws would go on treating them as provisional.
        letto_ = true;
    }
}

bool T_Lambda::guidata() const { return StatoProceduraGuidata.ProceduraGuidata; }

// Decides in three places whether the ECU is involved: starting the reads, queueing a block and
// undoing changes on exit. Working on a map file counts as no ECU even while a link is up.
bool T_Lambda::scrivo() const { return CollegamentoAttivo() && !ModoFile; }

// ---- chart ----------------------------------------------------------------------

void T_Lambda::preparoGrafico()
{
    // Sets up axes, graphs and legend once, at load. The scale of the vertical axis starts from
    // the channel table's limits for the first probe; a calibration replaces both ranges later.
    QCustomPlot* g = GraficoLambda;
    g->clearGraphs();
    g->setBackground(Qt::white);
    g->axisRect()->setBackground(Qt::white);
    g->xAxis->setLabel(NomeCanale(can::CAMPIONI) + QStringLiteral(" [") + UnitaCanale(can::CAMPIONI)
                       + QStringLiteral("]"));
    g->xAxis->setRange(0, 25);
    g->xAxis->setNumberFormat(QStringLiteral("f"));
    g->xAxis->setNumberPrecision(0);
    // the threshold lines lie on a hidden 0..1 scale, so two points span the plot
    g->xAxis2->setRange(0, 1);
    g->xAxis2->setVisible(false);
    ScalaSonda(g->yAxis, TabellaCanali[can::Lambda1].Minimo, TabellaCanali[can::Lambda1].Massimo);
    ImpostoTacchetteTonde(g->xAxis);
    ImpostoTacchetteTonde(g->yAxis);
    for (int i = 0; i < ProfiliGrafico; ++i) {
        QCPGraph* t = g->addGraph(i == 0 ? g->xAxis : g->xAxis2, g->yAxis);
        // QCustomPlot enters a new graph in its default legend by itself. It is taken out here
        // because the page builds its own legend below, with the signal alone until soglie() adds
        // the thresholds.
        t->removeFromLegend();
        if (i > 0)
            t->setPen(QPen(i > 2 ? QColor(0, 0, 255) : QColor(0, 128, 0), 1, Qt::DashLine));
        // the thresholds show once the calibration gives them
        t->setVisible(i == 0);
    }
    // the probe's signal, then the calibration's thresholds while they show
    legendaLambda_ = LegendaSopra(g, g->axisRect(), {g->graph(0)});
    MotivoSenzaTracce(g, g->axisRect(), testo(QStringLiteral("GRAFICO_VUOTO")));
    tracciaSonda(can::Lambda1, false);
}

// Gives the chart the colour, axis title and legend names of one channel. It touches no data
// points, so switching probe keeps what is drawn until something clears it.
void T_Lambda::tracciaSonda(int canale, bool formatoCanale)
{
    const Canale& c = TabellaCanali[std::size_t(canale)];
    const QColor colore = ColoreSuBianco(ColoreQt(std::uint32_t(c.Colore)));
    // A width of 0 or less in the channel table is drawn as 1.
    GraficoLambda->graph(0)->setPen(QPen(colore, std::max<int>(1, c.SpessoreTraccia)));
    QCPAxis* y = GraficoLambda->yAxis;
    y->setLabel(TitoloConUnita(NomeCanale(canale), UnitaCanale(canale)));
    y->setLabelColor(colore);
    y->setTickLabelColor(Qt::black);
    (void)formatoCanale; // the marks take the decimals of their step
    // the legend names the probe shown and, in mV, each threshold drawn
    const QString unita = UnitaCanale(canale);
    GraficoLambda->graph(0)->setName(TitoloConUnita(NomeCanale(canale), unita));
    // The table turns a graph's index into a caption index: graph 1 takes caption 2 (minimum),
    // graph 2 caption 3 (maximum), graph 3 caption 1 (lower threshold) and graph 4 caption 0
    // (upper threshold). Its first entry only fills the slot of graph 0, which the loop skips.
    for (int i = 1; i < ProfiliGrafico; ++i)
        GraficoLambda->graph(i)->setName(
            TitoloConUnita(testo(QStringLiteral("LTARLAMBDA.%1").arg(std::array<int, 5>{0, 2, 3, 1, 0}[std::size_t(i)])),
                           unita));
    GraficoLambda->replot();
}

// ---- display ----------------------------------------------------------------------

void T_Lambda::mostroValori(int p)
{
    SogliaLH->setText(TestoValore(SogliaSup(p)));
    SogliaLL->setText(TestoValore(SogliaInf(p)));
    LambdaM[0]->setText(TestoValore(LambdaMin(p)));
    LambdaM[1]->setText(TestoValore(LambdaMax(p)));
}

// Titles the probe frame, then composes the chart's name from that title, so the title must be set
// first. Any index other than 0 or 1 changes the texts but leaves the trace as it was.
void T_Lambda::testiSonda(int i)
{
    BoxSonda->setTitle(testo(QStringLiteral("BOXSONDA.%1").arg(i)));
    // the signal's name, the probe's, then the signal's unit once at the end
    static const QRegularExpression unita(QStringLiteral(R"(\s*\[([^\]]*)\])"));
    QString segnale = LabTarLambda[1]->text().trimmed();
    // A signal caption such as "Signal [mV]" gives the unit "mV" and, once the bracket and the
    // spaces before it are removed, the name "Signal". The match must come before the removal; a
    // caption without brackets passes on an empty unit.
    const QRegularExpressionMatch m = unita.match(segnale);
    segnale.remove(unita);
    NomeLambda->setText(QLatin1Char(' ')
                        + TitoloConUnita(segnale + QLatin1Char(' ') + BoxSonda->title().trimmed(),
                                         m.hasMatch() ? m.captured(1) : QString())
                        + QLatin1Char(' '));
    // the chart is the shown probe's
    if (i == 0 || i == 1)
        tracciaSonda(i == 0 ? can::Lambda1 : can::Lambda2, false);
}

// Shows a probe's first three option frames if it is enabled and ok holds; ok is the caller's word
// that the guided set-up is not still waiting for a choice. The third frame is visible in each
// edition but can be changed only with RVM.
void T_Lambda::mostroOpzioniSonda(int p, bool ok)
{
    const bool si = ok && Abilitata(p);
    Mostro(BoxS[std::size_t(4 * p)], si);
    Mostro(BoxS[std::size_t(4 * p + 1)], si);
    BoxS[std::size_t(4 * p + 2)]->setEnabled(si && FlagEdizione.RVM);
    BoxS[std::size_t(4 * p + 2)]->setVisible(si);
}

void T_Lambda::nascondoSonda(int p)
{
    for (int k = 0; k < 3; ++k)
        Mostro(BoxS[std::size_t(4 * p + k)], false);
    Mostro(AbilSensLambda[std::size_t(p)], false);
}

// Redraws both probes from the records, with sel as the one shown. In the guided set-up an enabled
// probe is preselected and one that is not is left without a choice, so that the fitter has to
// make it; outside it the enable bit is shown as it stands.
void T_Lambda::VisualizzoParametriLambda(int sel)
{
    // The frame stays disabled during the fill and is enabled again as the last step. Meanwhile
    // its radio buttons report themselves disabled, and opzioneClick() neither changes a record
    // nor queues a write.
    BoxSonda->setEnabled(false);
    const bool guida = guidata() && !ModoFile;
    for (int p = 0; p < 2; ++p) {
        const int o = int(OpzioniSonda(p).Valore);
        // A set bit selects the second button of the pair and a clear bit the first;
        // opzioneClick() does the reverse.
        for (int k = 0; k < 4; ++k)
            Seleziono(OpzioniPre[std::size_t(p)][std::size_t(k)], (o & BitOpzione[k]) ? 1 : 0);
        auto& abil = AbilSensPrecat[std::size_t(p)];
        if (!guida) {
            Seleziono(abil, Abilitata(p) ? 1 : 0);
        } else {
            Seleziono(abil, -1);
            if (Abilitata(p)) {
                Seleziono(abil, 1);
                // as the fitter's own choice: the probe's controls follow it, and
                // the block goes to the ECU once the ECU's own values are in
                abilitazione(p, 1, letto_);
            }
        }
        if (p == sel) {
            ColoreBottone(Sonda[std::size_t(p)], Rosso);
            AbilSensLambda[std::size_t(p)]->setVisible(true);
            AbilSensLambda[std::size_t(p)]->setEnabled(Capacita(p));
            mostroValori(p);
            // In the guided set-up probe 0's option frames wait until its enable choice has been
            // made.
            const bool ok = !(guida && sel == 0 && !Scelta(abil));
            mostroOpzioniSonda(p, ok);
        } else {
            ColoreBottone(Sonda[std::size_t(p)], Grigio);
            Sonda[std::size_t(p)]->setEnabled(Capacita(p));
            nascondoSonda(p);
        }
    }
    // Keeps the index passed to Abilitata() at 0 or 1 when sel is the third position; the test on
    // sel beside it then hides the areas.
    const int s = sel == 1 ? 1 : 0;
    testiSonda(sel);
    // In the guided set-up this hides again what abilitazione() may have shown in the loop above.
    // sondaClick(), called after the redraw, then decides whether the calibration area appears.
    Mostro(BoxLambda, (sel == 0 || sel == 1) && Abilitata(s) && !guidata());
    Mostro(BoxInfLambda, (sel == 0 || sel == 1) && Abilitata(s) && FlagEdizione.RVM && !guidata());
    Msg_Lambda->clear();
    // The guided set-up follows the option word rather than sel: a probe whose bit is clear has
    // its button locked and its controls hidden. With 0x30 the marking goes to probe 0 and probe 1
    // only gets its button enabled.
    if (guida) {
        const int cfg = ParolaSensori();
        if (cfg & 0x10) {
            Sonda[0]->setEnabled(Capacita(0));
            ColoreBottone(Sonda[0], Rosso);
            AbilSensLambda[0]->show();
            AbilSensLambda[0]->setEnabled(true);
            testiSonda(0);
        } else {
            Sonda[0]->setEnabled(false);
            ColoreBottone(Sonda[0], Grigio);
            nascondoSonda(0);
        }
        if (cfg & 0x20) {
            Sonda[1]->setEnabled(Capacita(1));
            if (!(cfg & 0x10)) {
                ColoreBottone(Sonda[1], Rosso);
                AbilSensLambda[1]->show();
                AbilSensLambda[1]->setEnabled(true);
                testiSonda(1);
            }
        } else {
            Sonda[1]->setEnabled(false);
            ColoreBottone(Sonda[1], Grigio);
            nascondoSonda(1);
        }
    }
    BoxSonda->setEnabled(true);
}

// Makes i the current probe and shows its controls in place of the other's. It is also called from
// code to settle the page after a redraw. For i = 2 neither probe matches, so both buttons turn
// grey and both sets of controls are hidden.
void T_Lambda::sondaClick(int i)
{
    SondaPaginaLambda = i;
    bool ok = true;
    // In the guided set-up a probe without an enable choice shows just that choice: its options
    // and the calibration area stay hidden until it is made.
    if (guidata() && (i == 0 || i == 1) && !Scelta(AbilSensPrecat[std::size_t(i)]))
        ok = false;
    for (int p = 0; p < 2; ++p) {
        if (p == i) {
            ColoreBottone(Sonda[std::size_t(p)], Rosso);
            mostroValori(p);
            mostroOpzioniSonda(p, ok);
            Mostro(AbilSensLambda[std::size_t(p)], true);
        } else {
            ColoreBottone(Sonda[std::size_t(p)], Grigio);
            nascondoSonda(p);
        }
    }
    testiSonda(i);
    // the third position has no probe controls: only its enable bit shows the area
    const bool attiva = (i == 0 || i == 1) ? ok && Abilitata(i) : (int(AbilitazioneSonde().Valore) & 0x40) != 0;
    Mostro(BoxLambda, attiva);
    Mostro(BoxInfLambda, attiva && FlagEdizione.RVM);
    Msg_Lambda->clear();
    // keys on the other probe's button would be a second mark beside the
    // chosen one: they follow the choice
    QWidget* f = window() ? window()->focusWidget() : nullptr;
    if ((i == 0 || i == 1) && (f == Sonda[0] || f == Sonda[1]) && f != Sonda[std::size_t(i)]
        && Sonda[std::size_t(i)]->isEnabled() && Sonda[std::size_t(i)]->isVisible())
        Sonda[std::size_t(i)]->setFocus(Qt::OtherFocusReason);
}

// The first bit set in the order 0x10, 0x20, 0x40 picks the position, so 0x30 opens probe 0. With
// none of them set the current probe stays.
bool T_Lambda::EnableTaratura()
{
    const int cfg = ParolaSensori();
    if (cfg & 0x10)
        sondaClick(0);
    else if (cfg & 0x20)
        sondaClick(1);
    else if (cfg & 0x40)
        sondaClick(2);
    return true;
}

// ---- probe parameters ------------------------------------------------------------

void T_Lambda::scrivoBlocco(int codice)
{
    // Without the ECU a queued write would wait for the next session and the
    // page would wait for its acknowledgement: the map image is all there is.
    if (!scrivo()) {
        // Without a write there is no answer to close the page on, so it is closed here.
        if (codice == codicelambda::Chiusura)
            ChiudoPagina(Pagina::T_Lambda, guidata());
        return;
    }
    PreparoScritturaLambda(Valori::Correnti, 0, Invio::Avvio, codice);
}

void T_Lambda::opzioneClick(int p, int opzione, int indice)
{
    QRadioButton* r = OpzioniPre[std::size_t(p)][std::size_t(opzione)][std::size_t(indice)];
    if (!r->isEnabled())
        return;
    // The old word is kept so that the last test can tell a change from a repeated click.
    const double prima = OpzioniSonda(p).Valore;
    if (r->isChecked()) {
        const int v = int(prima);
        // Sets or clears one bit and leaves the rest alone. If the option's bit were 4, a word of
        // 9 would become 13 for the second button, and 13 would go back to 9 for the first.
        OpzioniSonda(p).Valore = indice == 1 ? (v | BitOpzione[opzione]) : (v & ~BitOpzione[opzione]);
    }
    // a click on the option already chosen changes nothing: nothing to write
    if (BoxSonda->isEnabled() && OpzioniSonda(p).Valore != prima)
        scrivoBlocco(codicelambda::Scrittura);
}

void T_Lambda::abilitazioneClick(int p, int indice) { abilitazione(p, indice, true, true); }

// Carries out an enable choice: updates the record, shows or hides what depends on it and queues
// the block if scrivi allows it. Clicks and the guided fill both come through here, and
// soloCambiata holds back a write when the record did not change.
void T_Lambda::abilitazione(int p, int indice, bool scrivi, bool soloCambiata)
{
    // Both probes' frames occupy the same places, so a probe that is not the one shown must not
    // bring its own up.
    if (SondaPaginaLambda != p)
        return;
    QRadioButton* r = AbilSensPrecat[std::size_t(p)][std::size_t(indice)];
    // Taken before AbilitoSonda() touches the record; read later, it would equal the new value and
    // a click's write would be dropped.
    const double prima = AbilitazioneSonde().Valore;
    if (indice == 0) {
        for (int k = 0; k < 3; ++k)
            Mostro(BoxS[std::size_t(4 * p + k)], false);
        AbilitoSonda(p, false);
        Mostro(BoxInfLambda, false);
        Mostro(BoxLambda, false);
        Mostro(Msg_Lambda, false);
    } else {
        for (int k = 0; k < 3; ++k)
            Mostro(BoxS[std::size_t(4 * p + k)], true);
        // Locks the third frame again outside the RVM edition, since the loop above has just
        // enabled it.
        BoxS[std::size_t(4 * p + 2)]->setEnabled(FlagEdizione.RVM);
        AbilitoSonda(p, true);
        Mostro(BoxInfLambda, FlagEdizione.RVM);
        Mostro(BoxLambda, true);
        Mostro(Msg_Lambda, true);
    }
    // The button's own state: the fill selects it inside the disabled probe frame
    // and writes as for a click; a click on the choice already made writes nothing.
    if (!r->testAttribute(Qt::WA_ForceDisabled) && scrivi && !(soloCambiata && AbilitazioneSonde().Valore == prima))
        scrivoBlocco(codicelambda::Scrittura);
}

void T_Lambda::diagnosiClick(int p)
{
    QCheckBox* c = AbilDiagnosi[std::size_t(p)];
    // The click has already flipped the box, so a checked box means it was switched on, which
    // needs no guard. Only a clear goes on to DiagnosiImposta().
    if (!c->isEnabled() || c->isChecked())
        return;
    // An empty result lets the clear stand; otherwise the box is put to the state returned.
    const std::optional<bool> imposta = DiagnosiImposta(p);
    if (!imposta)
        return;
    c->setEnabled(false);
    c->setChecked(*imposta);
    c->setEnabled(FlagEdizione.RVM);
    c->setFocus();
}

void T_Lambda::valoreLasciato(CampoValore* box)
{
    // Only what the fitter typed is taken: a box left as it was keeps the value read.
    if (!CampoDaScrivere(box))
        return;
    const int p = SondaPaginaLambda;
    // The third position has no threshold or limit records to write to.
    if (p != 0 && p != 1)
        return;
    Parametro& r = box == SogliaLH ? SogliaSup(p) : box == SogliaLL ? SogliaInf(p) : box == LambdaM[0] ? LambdaMin(p) : LambdaMax(p);
    const QString t = box->text().trimmed();
    const double v = ConvertoTestoInNumero(t);
    // No number, or one the two bytes on the wire cannot hold (it would reach
    // the ECU as another value): the box gets back the value before it, and says why.
    if (!TestoNumerico(t) || v < -32768 || v > 32767) {
        QApplication::beep();
        // The record has not been touched yet, so formatting it gives back the value from before
        // the entry.
        box->setText(TestoValore(r));
        box->coloreNormale();
        // The index must follow the caption order used in the constructor, or the message would
        // name the wrong box.
        const int i = box == SogliaLH ? 0 : box == SogliaLL ? 1 : box == LambdaM[0] ? 2 : 3;
        MostroMessaggio(testo(QStringLiteral("VALORE_NON_VALIDO")).arg(LTarLambda[std::size_t(i)]->text().trimmed()), stile::Avviso,
                        segnalazione(QStringLiteral("TITOLO_1")));
        return;
    }
    // Only the record changes. Unlike the option and enable clicks no write is queued here, so the
    // value goes no further until a later save or block write.
    r.Valore = v;
    box->setText(FormattoInLarghezza(v, "#0", 8));
    box->coloreNormale();
}

bool T_Lambda::ControlloDati()
{
    const int cfg = ParolaSensori();
    for (int p = 0; p < 2; ++p) {
        if (!(cfg & BitAbilitazione(p)))
            continue;
        if (Scelta(AbilSensPrecat[std::size_t(p)]))
            return true;
        // A missing choice brings its probe to the front, where the fitter can make it. The false
        // result stops esci() before it saves or writes.
        QApplication::beep();
        sondaClick(p);
        return false;
    }
    return true;
}

// ---- leaving ----------------------------------------------------------------------

void T_Lambda::esci()
{
    const QString titolo = segnalazione(QStringLiteral("TITOLO_1"));
    const auto mappa = PercorsoImmagineMappa();
    auto salvo = [&](bool c0, bool c1) {
        QString errore;
        if (SalvoParametriLambdaSuFile(mappa, c0, c1, &errore))
            return true;
        qWarning().noquote() << "map image:" << errore;
        MostroMessaggio(testo(QStringLiteral("ERRORE_MAPPA")), stile::Informazione, titolo);
        // The step goes back to the one at entry because avanti() may already have moved it on;
        // the page then stays open on its own step.
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        return false;
    };
    if (guidata()) {
        if (!ControlloDati()) {
            // With AvantiGuidato set, avanti() has already raised the step, so it is put back and
            // the page stays for the missing choice. Otherwise the page closes without saving.
            if (!StatoProceduraGuidata.AvantiGuidato)
                ChiudoPagina(Pagina::T_Lambda, true);
            else
                StatoProceduraGuidata.PassoCorrente = passoIngresso_;
            return;
        }
        if (!salvo(true, true))
            return;
        scrivoBlocco(codicelambda::Chiusura);
        return;
    }
    const bool rvm = FlagEdizione.RVM;
    const bool c0 = ControlloModificheLambda(0, rvm), c1 = ControlloModificheLambda(1, rvm);
    if (!c0 && !c1) {
        ChiudoPagina(Pagina::T_Lambda, false);
        return;
    }
    const int versione = IdentificazioneCentralina.VersioneSoftware;
    // Looks up the map file's option only for a probe that changed. The result steers the
    // questions: false asks one question and leaves spengo off; true without RVM asks another and
    // sets it; true with RVM depends on whether a changed probe is enabled.
    const bool d = (c0 && LeggoOpzioneFileMappa(mappa, 3, versione, Requisito))
        || (c1 && LeggoOpzioneFileMappa(mappa, 5, versione, Requisito));
    int risposta;
    bool spengo = false;
    if (!d) {
        risposta = MostroMessaggio(segnalazione(QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda, titolo);
    } else if (!rvm) {
        risposta = MostroMessaggio(segnalazione(QStringLiteral("SEGNALAZIONE_85")), stile::SiNoAnnulla | stile::Domanda, titolo);
        spengo = true;
    } else {
        // If probe 0 alone changed and is now disabled, usata is false and spengo is set without a
        // second question. If it is enabled, a Yes leads to the second question, whose answer sets
        // spengo and whose Cancel calls off the whole exit.
        const bool usata = (c0 && Abilitata(0)) || (c1 && Abilitata(1));
        risposta = MostroMessaggio(segnalazione(QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda, titolo);
        spengo = !usata;
        if (usata && risposta == EsitoSi) {
            const int seconda = MostroMessaggio(segnalazione(QStringLiteral("SEGNALAZIONE_90")), stile::SiNoAnnulla | stile::Domanda, titolo);
            if (seconda == EsitoAnnulla)
                risposta = EsitoAnnulla;
            else
                spengo = seconda == EsitoSi;
        }
    }
    if (risposta == EsitoSi) {
        SegnoPaginaModificata();
        // The flag goes up only for a probe that changed, so an untouched one is saved without it.
        if (!salvo(c0 && spengo, c1 && spengo))
            return;
        scrivoBlocco(codicelambda::Chiusura);
    } else if (risposta == EsitoNo) {
        // Option and enable clicks may already have reached the ECU, so answering No sends the
        // values first read back to it, and the page closes on that write's answer. Without an ECU
        // there is nothing to take back.
        if (scrivo())
            PreparoScritturaLambda(Valori::Letti, 0, Invio::Avvio, codicelambda::Chiusura);
        else
            ChiudoPagina(Pagina::T_Lambda, false);
    } else {
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
    }
}

void T_Lambda::esciGuidata()
{
    if (!guidata())
        return;
    if (MostroMessaggio(segnalazione(QStringLiteral("SEGNALAZIONE_54")), stile::SiNo | stile::Domanda, segnalazione(QStringLiteral("TITOLO_1")))
        != EsitoSi)
        return;
    // Both flags are cleared before the page closes, so the guided set-up ends here instead of
    // moving to another step. Nothing is saved or written on this way out.
    StatoProceduraGuidata.ProceduraGuidata = false;
    StatoProceduraGuidata.AvantiGuidato = false;
    ChiudoPagina(Pagina::T_Lambda, false);
}

void T_Lambda::avanti()
{
    if (!guidata())
        return;
    // With both probes usable, the first Next only moves from probe 0 to probe 1; the second one
    // leaves the page.
    if (SondaPaginaLambda == 0 && Sonda[1]->isEnabled()) {
        SondaPaginaLambda = 1;
        VisualizzoParametriLambda(1);
        // The guided redraw marks probe 0 whenever bit 0x10 is set, even with probe 1 selected, so
        // this call must follow it to leave probe 1 as the single one shown.
        sondaClick(1);
        return;
    }
    StatoProceduraGuidata.AvantiGuidato = true;
    // Counted from the step at entry: a page entered at step 7 asks for 8 however many times an
    // exit is refused and tried again.
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ + 1;
    esci();
}

void T_Lambda::indietro()
{
    if (!guidata())
        return;
    if (SondaPaginaLambda == 1 && Sonda[0]->isEnabled()) {
        SondaPaginaLambda = 0;
        VisualizzoParametriLambda(0);
        sondaClick(0);
        return;
    }
    StatoProceduraGuidata.AvantiGuidato = false;
    // Going back skips the check, the saving and the closing write; what the clicks have already
    // sent stays with the ECU.
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ - 1;
    ChiudoPagina(Pagina::T_Lambda, true);
}

// ---- calibration ------------------------------------------------------------------

void T_Lambda::bottoniUscita(bool abilitati)
{
    Esci->setEnabled(abilitati && !guidata());
    for (QPushButton* b : {EsciTar, AvantiTar, IndietroTar})
        b->setEnabled(abilitati && guidata());
}

// To be asked before any of the three buttons is hidden or disabled, because Qt moves the focus
// away at that moment and the answer would be lost. The callers keep it in passo and hand it to
// tastiA().
bool T_Lambda::tastiSullaTaratura() const
{
    return TieneITasti(IniTarLambda) || TieneITasti(AvantiLambda) || TieneITasti(AnnullaLambda);
}

void T_Lambda::tastiA(bool passo, std::initializer_list<QWidget*> dopo)
{
    if (!passo)
        return;
    // The first candidate that is visible and enabled takes the focus, so the callers list them in
    // order of preference and call this after showing the buttons.
    for (QWidget* w : dopo)
        if (w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Starts a calibration of the probe shown. It needs StatoCentralina[0] at 1 and a probe index of 0
// or 1; otherwise it beeps, shows a message and leaves the page as it was.
void T_Lambda::iniTaratura()
{
    const bool passo = tastiSullaTaratura();
    Msg_Lambda->clear();
    const int p = SondaPaginaLambda;
    if (Campione[0].StatoCentralina[0] != 1 || (p != 0 && p != 1)) {
        QApplication::beep();
        Msg_Lambda->setText(testo(QStringLiteral("MSG_LAMBDA.0")));
        return;
    }
    Mostro(IniTarLambda, false);
    // From here to bottoniUscita() all that could change the probe or close the page is locked,
    // leaving the run's own two buttons. A control locked here must also be released in
    // sbloccoDopoTaratura() and in annulloTaratura().
    AbilSensLambda[std::size_t(p)]->setEnabled(false);
    for (int k = 0; k < 3; ++k)
        BoxS[std::size_t(4 * p + k)]->setEnabled(false);
    for (QPushButton* b : Sonda)
        b->setEnabled(false);
    BoxInfLambda->setEnabled(false);
    bottoniUscita(false);
    Mostro(AnnullaLambda, true);
    Mostro(AvantiLambda, true);
    taratura_.avvio(p);
    TempoCampioni = 0;
    for (int i = 0; i < ProfiliGrafico; ++i)
        GraficoLambda->graph(i)->data()->clear();
    GraficoLambda->xAxis->setRange(0, 75);
    GraficoLambda->yAxis->setRange(0, 5000);
    // Mode 4 runs probe 0 and mode 5 probe 1, the same pairing verificoSonda() uses to choose the
    // channel. While it is not -1, a resize keeps the exit buttons locked.
    ImpostoModoCalibrazione(p == 0 ? 4 : 5);
    tracciaSonda(p == 0 ? can::Lambda1 : can::Lambda2, true);
    Msg_Lambda->setText(segnalazione(QStringLiteral("SEGNALAZIONE_37")));
    tastiA(passo, {AvantiLambda, AnnullaLambda});
}

void T_Lambda::avantiTaratura()
{
    // The engine speed is judged from the text on the page, so the verdict agrees with the figure
    // the fitter sees. If it is refused, the message quotes that text, or "-" if it is empty, and
    // the button stays for another try.
    const QString giri = DatiTarLambda[0]->text().trimmed();
    if (!taratura_.avanti(giri)) {
        InformoS->setText(segnalazione(QStringLiteral("AVANTI_FUORI_GIRI")).arg(giri.isEmpty() ? QStringLiteral("-") : giri));
        InformoS->setVisible(true);
        return;
    }
    // the request to bring the engine into the range has been met
    const bool passo = tastiSullaTaratura();
    avviso(QString());
    Msg_Lambda->clear();
    Mostro(AvantiLambda, false);
    tastiA(passo, {AnnullaLambda});
}

// Undoes the locks of iniTaratura() after a run that finished. In the guided set-up the probe
// buttons are left alone, because there the option word decides which of them may be used.
void T_Lambda::sbloccoDopoTaratura(int p)
{
    const bool passo = tastiSullaTaratura();
    Mostro(IniTarLambda, true);
    Mostro(AnnullaLambda, false);
    Mostro(AvantiLambda, false);
    if (!guidata())
        for (int i = 0; i < 2; ++i)
            Sonda[std::size_t(i)]->setEnabled(Capacita(i));
    AbilSensLambda[std::size_t(p)]->setEnabled(Capacita(p));
    BoxS[std::size_t(4 * p)]->setEnabled(true);
    BoxS[std::size_t(4 * p + 1)]->setEnabled(true);
    BoxS[std::size_t(4 * p + 2)]->setEnabled(FlagEdizione.RVM);
    BoxInfLambda->setEnabled(true);
    bottoniUscita(true);
    tastiA(passo, {IniTarLambda});
}

// Drops the run and returns the page to its state before it. The probe comes from taratura_, which
// was told at the start which one it measures.
void T_Lambda::annulloTaratura()
{
    const bool passo = tastiSullaTaratura();
    const int p = taratura_.sonda();
    avviso(QString());
    Msg_Lambda->setText(segnalazione(QStringLiteral("SEGNALAZIONE_36")));
    for (QLabel* l : DatiTarLambda)
        l->clear();
    if (guidata()) {
        // The guided redraw clears the choice of a probe that is not enabled, so the four buttons
        // are noted first and set again afterwards. Probe 1 set to its first button is scelte[2]
        // and comes back as index 0; a pair with neither checked comes back as -1.
        std::array<bool, 4> scelte{};
        for (int i = 0; i < 4; ++i)
            scelte[std::size_t(i)] = AbilSensPrecat[std::size_t(i / 2)][std::size_t(i % 2)]->isChecked();
        VisualizzoParametriLambda(SondaPaginaLambda);
        EnableTaratura();
        for (int q = 0; q < 2; ++q) {
            const int scelta = scelte[std::size_t(2 * q + 1)] ? 1 : scelte[std::size_t(2 * q)] ? 0 : -1;
            Seleziono(AbilSensPrecat[std::size_t(q)], scelta);
        }
    } else {
        for (int i = 0; i < 2; ++i)
            Sonda[std::size_t(i)]->setEnabled(Capacita(i));
        AbilSensLambda[std::size_t(p)]->setEnabled(Capacita(p));
        BoxS[std::size_t(4 * p)]->setEnabled(true);
        BoxS[std::size_t(4 * p + 1)]->setEnabled(true);
        BoxS[std::size_t(4 * p + 2)]->setEnabled(FlagEdizione.RVM);
        BoxS[std::size_t(4 * p + 2)]->setVisible(true);
        BoxInfLambda->setEnabled(true);
    }
    // The four values return to those last read, which also discards figures typed into these
    // boxes since then. The records must be reset before mostroValori() shows them.
    for (Parametro* r : {&LambdaMin(p), &LambdaMax(p), &SogliaInf(p), &SogliaSup(p)})
        r->Valore = r->ValoreLetto;
    mostroValori(p);
    for (int i = 0; i < ProfiliGrafico; ++i)
        GraficoLambda->graph(i)->data()->clear();
    GraficoLambda->graph(3)->setVisible(false);
    GraficoLambda->graph(4)->setVisible(false);
    GraficoLambda->graph(3)->removeFromLegend();
    GraficoLambda->graph(4)->removeFromLegend();
    GraficoLambda->replot();
    ImpostoModoCalibrazione(-1);
    Mostro(IniTarLambda, true);
    Mostro(AnnullaLambda, false);
    Mostro(AvantiLambda, false);
    bottoniUscita(true);
    tastiA(passo, {IniTarLambda});
}

void T_Lambda::avviso(const QString& chiave)
{
    InformoS->setText(chiave.isEmpty() ? QString() : segnalazione(chiave));
    InformoS->setVisible(!chiave.isEmpty());
}

void T_Lambda::messaggio(const QString& chiave) { Msg_Lambda->setText(segnalazione(chiave)); }

// Draws each threshold as two points at 0 and 1 on the hidden axis, so the line crosses the whole
// chart whatever the time scale is.
void T_Lambda::soglie(double inferiore, double superiore)
{
    GraficoLambda->graph(3)->setData({0, 1}, {inferiore, inferiore});
    GraficoLambda->graph(4)->setData({0, 1}, {superiore, superiore});
    GraficoLambda->graph(3)->setVisible(true);
    GraficoLambda->graph(4)->setVisible(true);
    // A threshold already in the legend is not added twice, so the method can be called again with
    // new values. The upper one is listed first.
    if (legendaLambda_)
        for (int i : {4, 3})
            if (!legendaLambda_->hasItemWithPlottable(GraficoLambda->graph(i)))
                GraficoLambda->graph(i)->addToLegend(legendaLambda_);
    // The boxes are filled from the records and not from the arguments, so the records must hold
    // the new thresholds before this call.
    const int p = taratura_.sonda();
    SogliaLL->setText(TestoValore(SogliaInf(p)));
    SogliaLH->setText(TestoValore(SogliaSup(p)));
    GraficoLambda->replot();
}

void T_Lambda::scalaValori(double minimo, double massimo) { GraficoLambda->yAxis->setRange(minimo, massimo); }

// Ends a completed run: the limits are shown from the records, polling leaves the calibration mode
// and the controls are released. Unlike a cancel, it leaves the threshold lines on the chart.
void T_Lambda::fine()
{
    const int p = taratura_.sonda();
    LambdaM[0]->setText(TestoValore(LambdaMin(p)));
    LambdaM[1]->setText(TestoValore(LambdaMax(p)));
    ImpostoModoCalibrazione(-1);
    sbloccoDopoTaratura(p);
}

// ---- live feed --------------------------------------------------------------------

void T_Lambda::mostroDato(int etichetta, const QString& t)
{
    if (etichetta < 0 || etichetta > 1)
        return;
    // the third position has no signal of its own to show
    const bool senzaSonda = etichetta == 1 && SondaPaginaLambda != 0 && SondaPaginaLambda != 1;
    DatiTarLambda[std::size_t(etichetta)]->setText(senzaSonda ? TestoMancante : t);
}

void T_Lambda::alloScaricamento()
{
    // the polling serves only the live block while a probe run is on
    if (ModoCalibrazione() == 4 || ModoCalibrazione() == 5)
        ImpostoModoCalibrazione(-1);
}

int T_Lambda::sondaInTaratura() const { return SondaPaginaLambda; }

// Hands the engine speed and the probe's signal to the run as texts and returns its result. Mode 5
// reads the second probe and any other mode the first; a channel without a value is passed as an
// empty text.
double T_Lambda::verificoSonda(int modo)
{
    const int canale = modo == 5 ? can::Lambda2 : can::Lambda1;
    return taratura_.passo(ValoreCanale(can::GIRI).value_or(QString()).trimmed(),
                           ValoreCanale(canale).value_or(QString()).trimmed());
}

std::pair<double, double> T_Lambda::scalaTempo() const
{
    const QCPRange r = GraficoLambda->xAxis->range();
    return {r.lower, r.upper};
}

void T_Lambda::impostoScalaTempo(double minimo, double massimo) { GraficoLambda->xAxis->setRange(minimo, massimo); }

void T_Lambda::aggiungoPunto(double tempo, double valore)
{
    QCPGraph* g = GraficoLambda->graph(0);
    g->addData(tempo, valore);
    // Keeps the trace bounded during a long session: at 10001 points the key at index 1 becomes
    // the limit, and the oldest data go.
    if (g->dataCount() > 10000)
        g->data()->removeBefore(g->data()->at(g->dataCount() - 10000)->key);
}

// A queued replot waits for the event loop, so several points arriving together cost one redraw.
void T_Lambda::ridisegno() { GraficoLambda->replot(QCustomPlot::rpQueuedReplot); }

// ---- ports ------------------------------------------------------------------------

void T_Lambda::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void T_Lambda::lettureFinite()
{
    // Set before the redraw, because the guided fill passes it on as its permission to write: from
    // now on the ECU's own values are in the records.
    letto_ = true;
    VisualizzoParametriLambda(SondaPaginaLambda);
    if (guidata())
        EnableTaratura();
}

bool T_Lambda::dopoTimeout(int)
{
    // The exit buttons open again after a timeout only if no calibration is running; during one
    // they stay locked until it ends or is cancelled.
    bottoniUscita(ModoCalibrazione() == -1);
    return false;
}

bool T_Lambda::dopoRifiuto(int, bool)
{
    bottoniUscita(ModoCalibrazione() == -1);
    return false;
}

// ---- keys and layout --------------------------------------------------------------

void T_Lambda::keyPressEvent(QKeyEvent* e)
{
    if (TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata()))
        return;
    // Enter on a check box moves on, as Tab does
    const bool invio = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (invio && qobject_cast<QCheckBox*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Places all that depends on the window's width and sets the visibility of the exit buttons for
// the current mode. Enablement also depends on the calibration mode, so resizing the window during
// a run does not unlock the page.
void T_Lambda::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const bool guida = guidata();
    DispongoTastiGuidati(this, Esci, IndietroTar, EsciTar, AvantiTar); // where every step has them
    Esci->setVisible(!guida);
    Esci->setEnabled(!guida && ModoCalibrazione() == -1);
    // a step's row reads Back, Exit, Next: Tab the same way
    QWidget::setTabOrder(IndietroTar, EsciTar);
    QWidget::setTabOrder(EsciTar, AvantiTar);
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar}) {
        b->setVisible(guida);
        b->setEnabled(guida && ModoCalibrazione() == -1);
    }
    BoxSonda->move(W / 2 - BoxSonda->width() / 2, BoxSonda->y());
    const int larghezza = BoxS[0]->width();
    // Three equal frames leave four equal gaps. With a frame area of 11400 design units and frames
    // of 3400, the gap is (11400 - 10200) / 4 = 300 and the frames start at 300, 4000 and 7700,
    // for both probes alike.
    const int g = (BoxSonda->width() - 3 * larghezza) / 4;
    for (int i = 0; i < 2; ++i) {
        int x = g;
        for (int k = 0; k < 3; ++k) {
            BoxS[std::size_t(4 * i + k)]->move(x, BoxS[std::size_t(4 * i + k)]->y());
            x += larghezza + g;
        }
        QPushButton* s = Sonda[std::size_t(i)];
        // Centres the two buttons on the thirds of the page: at a width of 900 their middles lie
        // at 300 and 600.
        s->move((i + 1) * W / 3 - s->width() / 2, s->y());
        s->setVisible(true);
        // only a probe the ECU type has can be chosen
        if (!guida && ModoCalibrazione() == -1)
            s->setEnabled(Capacita(i));
    }
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
}

// Registers the page's factory, its recovery and its follow-ups together. The follow-ups are
// needed for the page to finish its reads and to close after its last write; the page itself is
// created only when the factory is called.
void RegistroPaginaT_Lambda()
{
    RegistroPagine::istanza().registro(Pagina::T_Lambda, [] { return new T_Lambda; });
    RegistroRecuperoT_Lambda();
    RegistroSeguitiT_Lambda();
}

} // namespace gasecu
