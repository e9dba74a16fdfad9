/*
 * Builds and runs the carburation page: live readouts, a two-part chart, the injector shapes, a
 * panel of advanced values and the buttons that drive the automatic mapping held in
 * automappatura_. The constructor makes the controls, names the channels, sets the two cyclic
 * requests and queues the entry reads; with a link the page stays greyed until lettureFinite. Each
 * live reply enters at bloccoVivo, is interpreted into the shared channel table and only then
 * shown, plotted and passed to the mapping. The mapping's state comes back through methods such as
 * avviata, errore, chiedoProseguo and conclusa, which switch the buttons and panels. Leaving goes
 * by esci and its guided companions, where a queued write may have to finish before the page
 * closes.
 */
#include "pages/carburation/tps_page.h"
#include "shell/typing_limit.h"

#include "ident/configuration.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/acquisition_blocks.h"
#include "live/calibration_readouts.h"
#include "live/channel_table.h"
#include "live/live_blocks.h"
#include "live/requested_channels.h"
#include "pages/carburation/automapping_step.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/carburation/tps_continuations.h"
#include "pages/carburation/tps_parameters.h"
#include "params/builders.h"
#include "params/carburation_model.h"
#include "params/codec.h"
#include "params/write_queue.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <algorithm>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <qcustomplot.h>

namespace gasecu {

using namespace tps;

namespace {

// Used both as the section of the language texts and as the page's object name, so a change here
// moves both.
const QString Sezione = QStringLiteral("T_TPS");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

const QColor BluScuro(0, 0, 128);
// The 0 to 1 V of a narrow-band probe, the scale a probe's signal starts on.

void ColoreTesto(QWidget* w, const QColor& c)
{
    // Both roles are set because a label paints its words with WindowText and a push button with
    // ButtonText.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QFrame* Riquadro(QWidget* genitore, const char* nome)
{
    auto* f = new QFrame(genitore);
    f->setObjectName(QString::fromLatin1(nome));
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    ImpostoColoreSfondo(f);
    return f;
}

// The four measures go in unconverted and pass through Twip here. A width already in pixels must
// go to setGeometry, move or resize instead, or it would be scaled twice.
QLabel* Etichetta(QWidget* genitore, const QString& nome, int x, int y, int w, int h)
{
    QLabel* l = CreoEtichetta(genitore, nome);
    l->setGeometry(Twip(x), Twip(y), Twip(w), Twip(h));
    return l;
}

// A readout: boxed, right-aligned, on the background of what holds it, so
// that it does not look like a box to type into.
QLabel* Lettura(QWidget* genitore, const QString& nome, int x, int y, int w)
{
    QLabel* l = Etichetta(genitore, nome, x, y, w, 285);
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without the filled background the Window colour that Sfondo, Mostro or errore puts in the
    // palette would not be painted, as a label is transparent by default.
    l->setAutoFillBackground(true);
    return l;
}

void Sfondo(QWidget* w, const QColor& c)
{
    // Labels and frames fill themselves with Window, a line edit with Base. Setting both lets
    // okErr colour its input boxes with the same function that colours the injector shapes.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

QString formato(double x, const QString& f) { return TestoValore(x, f); }
QString formato(const Parametro& p) { return TestoValore(p); }

// Read afresh at each call and not kept at entry: esciGuidata clears the flag while the page is
// still open, and whatever runs after that takes the unguided way.
bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }

} // namespace

T_TPS::T_TPS(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    // The controls come first, since the chart set-up, the layout and VisualizzoParametriTPS all
    // use their pointers without a check.
    costruiscoControlli();

    CodicePagina = std::uint8_t(CodiceDi(Pagina::T_TPS));
    // The table belongs to the shared parameter image, not to the page, so it is zeroed at each
    // opening and holds nothing from an earlier visit.
    ImmagineParametri.TabellaIniettoriAutomappatura.fill(0);
    InizializzoGraficoTPS();
    resize(Twip(12000), Twip(9630));
    PosizionoFormPasso(this, guidata());
    if (Finestra())
        Finestra()->impostoTitolo(guidata() ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                            : testo(QStringLiteral("CAPTION.0")));

    // The channels of the two live blocks: the mapping's group, then the idle group.
    carburazione::ImpostoCanaliAutomappatura(ListaCanaliRichiesti, 0);
    carburazione::ImpostoCanaliMinimo(ListaCanaliRichiesti, 23);
    PreparoIndiciCanali();
    // The channel table outlives the page. These three entries get a starting text before any
    // block is asked for, so that the first display does not show what an earlier page left in
    // them.
    ScrivoValoreCanale(can::QB, TestoMancante);
    ScrivoValoreCanale(can::STATOCOM, QStringLiteral("-1"), 1);
    ScrivoValoreCanale(can::STATOALIM, QStringLiteral("-1"), 1);

    CorrezioneIniziale = 0;
    ErroreMassimo = carburazione::ErroreMassimoPercIniziale;
    PercentualeErrore = 0;
    // A negative time means that no point has been drawn yet. aggiungoPuntiGrafico turns it into 0
    // for the first point and adds a step only from the second on.
    TempoGrafico = -1;
    // The step the page was entered at. Forward and back count from it, and esci puts it back when
    // the user stays on the page after all.
    passoIngresso_ = StatoProceduraGuidata.PassoCorrente;
    // Forward stays locked until conclusa clears this. resizeEvent and ripristinata both read it,
    // so neither opens the way before a mapping has ended there.
    avantiBloccato_ = true;

    // Cyclic: the two live blocks.
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::Acquisizione)), CreoTrama(RichiestaLettura(idlocale::Temperature))}, TipoRichiesta::Interrogazione);
    SvuotoLista(Lista::Lettura);

    // The entry reads go through the write queue.
    CodaRichieste letture;
    // The four requests share the code Lettura, so their replies are told apart by the block and
    // not by the code.
    for (std::uint8_t lid : {0xCC, 0xD0, 0xCD, 0xC0})
        letture.metto(RichiestaLettura(lid), codicetps::Lettura);
    letture.chiudo();
    // Set back to the first entry before AvvioLista below, so that the reads go out from the top
    // of the queue just closed.
    PosizionoLista(Lista::Scrittura, 0);

    // The map image gives the values shown first, so the page has something to show without a
    // link. Its initial correction replaces the 0 set above only when it is not zero, whereas
    // lettureFinite later takes over the value in StatoCarburazione whatever it is.
    LeggoParametriTPSDaFile(PercorsoImmagineMappa());
    if (StatoCarburazione.CorrezioneInizialeAutomappatura != 0)
        CorrezioneIniziale = StatoCarburazione.CorrezioneInizialeAutomappatura;
    VisualizzoParametriTPS();
    // The page is greyed before the list starts, so nothing can be edited or started on values
    // still being read. lettureFinite lifts this. Without a link no reads are started and the page
    // stays usable at once.
    if (CollegamentoAttivo()) {
        setEnabled(false);
        AvvioLista();
    }
}

T_TPS::~T_TPS() = default;

// ---- controls ---------------------------------------------------------------------

void T_TPS::costruiscoControlli()
{
    QFont grassetto = font();
    grassetto.setBold(true);
    // The action may be a member function or a lambda. Passing the page as the connection's
    // context makes both forms work and drops the connection when the page is destroyed. The size
    // set here is a default; the place, and for some buttons another size, comes later.
    auto pulsante = [&](QWidget* genitore, const char* nome, const QString& caption, auto azione) {
        auto* b = new QPushButton(genitore);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(caption);
        b->setFont(grassetto);
        b->setGeometry(0, 0, Twip(1695), Twip(495));
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };

    // Live readouts above the calibration box.
    for (int i = 0; i < 6; ++i) {
        LabDati[std::size_t(i)] = Etichetta(this, QStringLiteral("LabDati_%1").arg(i), 0, 0, 2160, 285);
        DatiTPS[std::size_t(i)] = Lettura(this, QStringLiteral("DatiTPS_%1").arg(i), 0, 0, 1095);
    }
    for (int i = 0; i < 2; ++i)
        MisAuto[std::size_t(i)] = Etichetta(this, QStringLiteral("MisAuto_%1").arg(i), 0, 0, 600, 285);

    BoxCal = Riquadro(this, "BoxCal");
    GraficoTPS = new QCustomPlot(BoxCal);
    GraficoTPS->setObjectName(QStringLiteral("GraficoTPS"));

    BoxIniettori = Riquadro(BoxCal, "BoxIniettori");
    BoxIniettori->setFrameShape(QFrame::NoFrame);
    // Readout 6 and captions 6 and 7 sit in the injector box, apart from the six live ones, so
    // they come and go with it. They must exist before the caption loop at the end, which goes
    // through all eight LabDati.
    LabDati[7] = Etichetta(BoxIniettori, QStringLiteral("LabDati_7"), 0, 60, 1200, 285);
    LabDati[6] = Etichetta(BoxIniettori, QStringLiteral("LabDati_6"), 0, 0, 1095, 255);
    LabDati[6]->setAlignment(Qt::AlignCenter);
    DatiTPS[6] = Lettura(BoxIniettori, QStringLiteral("DatiTPS_6"), 0, 255, 1095);
    // Eight shapes are made whatever the engine. VisualizzoParametriTPS and VisualizzoIniettoriTPS
    // show the first Cilindri() of them, and the former gives them their horizontal place.
    for (int i = 0; i < 8; ++i) {
        auto* c = new QFrame(BoxIniettori);
        c->setObjectName(QStringLiteral("Cilindro_%1").arg(i));
        c->setFrameShape(QFrame::Box);
        c->setAutoFillBackground(true);
        c->setGeometry(0, Twip(60), Twip(330), Twip(330));
        Cilindro[std::size_t(i)] = c;
        LabCil[std::size_t(i)] = Etichetta(BoxIniettori, QStringLiteral("LabCil_%1").arg(i), 0, 420, 330, 255);
        LabCil[std::size_t(i)]->setAlignment(Qt::AlignCenter);
        LabCil[std::size_t(i)]->setText(QString::number(i + 1));
        ColoreTesto(LabCil[std::size_t(i)], BluScuro);
    }

    Box3A = Riquadro(BoxCal, "Box3A");
    Box3A->setGeometry(0, 0, Twip(2400), Twip(615));
    TreAccelerate = new QFrame(Box3A);
    TreAccelerate->setObjectName(QStringLiteral("TreAccelerate"));
    TreAccelerate->setFrameShape(QFrame::Box);
    TreAccelerate->setAutoFillBackground(true);
    TreAccelerate->setGeometry(Twip(120), Twip(120), Twip(375), Twip(375));
    Lab3Accelerate = Etichetta(Box3A, QStringLiteral("Lab3Accelerate"), 600, 165, 1700, 285);
    Lab3Accelerate->setFont(grassetto);
    Box3A->hide();

    Msg_TPS = Etichetta(BoxCal, QStringLiteral("Msg_TPS"), 0, 0, 8000, 540);
    Msg_TPS->setWordWrap(true);
    Msg_TPS->setFont(grassetto);
    Informo = Etichetta(BoxCal, QStringLiteral("Informo"), 0, 0, 8000, 285);
    Informo->setFont(grassetto);
    ColoreTesto(Informo, Qt::black);
    Informo->hide();

    Avanzate = pulsante(BoxCal, "Avanzate", tasto("AVANZATE"), &T_TPS::avanzate);
    MisuraTastoAvanzate(Avanzate);
    IniTarTPS = pulsante(BoxCal, "IniTarTPS", testo(QStringLiteral("INITARTPS")), &T_TPS::iniTarTPS);
    IniTarTPS->setGeometry(0, 0, Twip(2400), Twip(495));
    OkProseguo = pulsante(BoxCal, "OkProseguo", tasto("OK"), &T_TPS::okProseguo);
    // The same call as Cancel in the MAP question: termino(true). The Escape handling below
    // presses these buttons, so a key and a click end the run the same way.
    AnnullaTPS = pulsante(BoxCal, "AnnullaTPS", tasto("ANNULLA"), [this] { automappatura_.termino(true); });
    for (QPushButton* b : {OkProseguo, AnnullaTPS}) {
        b->hide();
        b->setEnabled(false);
    }

    Boxdebug = Riquadro(BoxCal, "Boxdebug");
    // Kept only to measure and widen the captions once all ten are known. Boxdebug owns the
    // labels, so nothing is lost when the array goes out of scope.
    std::array<QLabel*, 10> capDebug{};
    int largoCap = Twip(1500);
    for (int i = 0; i < 10; ++i) {
        capDebug[std::size_t(i)] = Etichetta(Boxdebug, QStringLiteral("LabDebug_%1").arg(i), 60, 60 + 255 * i, 1500, 255);
        capDebug[std::size_t(i)]->setText(testo(QStringLiteral("LABDEBUG.%1").arg(i)));
        largoCap = std::max(largoCap, capDebug[std::size_t(i)]->sizeHint().width());
        DatoDebug[std::size_t(i)] = Etichetta(Boxdebug, QStringLiteral("DatoDebug_%1").arg(i), 1560, 60 + 255 * i, 1380, 255);
        DatoDebug[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // the captions as wide as the longest, the values right of them
    for (int i = 0; i < 10; ++i) {
        capDebug[std::size_t(i)]->resize(largoCap, capDebug[std::size_t(i)]->height());
        DatoDebug[std::size_t(i)]->move(capDebug[std::size_t(i)]->x() + largoCap + Twip(60), DatoDebug[std::size_t(i)]->y());
    }
    // The width follows from the value column just moved, so longer captions widen the box. The
    // height is fixed: ten rows of 255 from 60 down end at 2610, which leaves 90 below.
    Boxdebug->setGeometry(0, 0, DatoDebug[0]->x() + DatoDebug[0]->width() + Twip(60), Twip(2700));
    // shown once the mapping gives it values: empty, it would only show its captions
    Boxdebug->hide();

    // The advanced box: the model's values and the mapping's three settings.
    BoxMolt = Riquadro(this, "BoxMolt");
    BoxMolt->setGeometry(0, 0, Twip(9720), Twip(4920));
    for (int i = 0; i < 6; ++i) {
        auto* l = Etichetta(BoxMolt, QStringLiteral("LabCal_%1").arg(i), 120, 120 + 300 * i, 2400, 285);
        l->setText(testo(QStringLiteral("LABCAL.%1").arg(i)));
        ColoreTesto(l, BluScuro);
        didascalieSinistra_.push_back(l);
    }
    for (int i = 0; i < 4; ++i)
        DatoCalMappa[std::size_t(i)] = Lettura(BoxMolt, QStringLiteral("DatoCalMappa_%1").arg(i), 2640, 120 + 300 * i, 1095);
    // The last two captions of the column have their own readouts: row 4 is at 120 + 300 * 4 =
    // 1320 and row 5 at 1620, right after the four of DatoCalMappa, which end with the row at
    // 1020.
    DatoCalMAP = Lettura(BoxMolt, QStringLiteral("DatoCalMAP_0"), 2640, 1320, 1095);
    DatoCalTON = Lettura(BoxMolt, QStringLiteral("DatoCalTON_0"), 2640, 1620, 1095);
    // One row for each scroll bar. The double pointers let the loop fill the page's own fields,
    // and the pointer to member tells the slot which setting to write.
    struct Barra {
        QScrollBar** barra;
        QLabel** etichetta;
        const char* nome;
        const char* nomeEtichetta;
        int minimo, massimo, passo;
        double T_TPS::*impostazione;
    };
    const Barra barre[] = {
        {&ErrMax, &DatoErrMax, "ErrMax", "DatoErrMax", 2, 20, 5, &T_TPS::ErroreMassimo},
        {&CorrezIniziale, &PortataIni, "CorrezIniziale", "PortataIni", -100, 400, 10, &T_TPS::CorrezioneIniziale},
        {&PercErr, &LabPerc, "PercErr", "LabPerc", -100, 100, 10, &T_TPS::PercentualeErrore},
    };
    // Running height of the left column. The last readout above ends at 1620 + 285 = 1905; three
    // bars, 360 apart, bring this to 3120, where the input boxes start.
    int y = 2040;
    for (int i = 0; i < 3; ++i) {
        const Barra& b = barre[i];
        auto* l = Etichetta(BoxMolt, QStringLiteral("LabTT_%1").arg(i), 120, y, 2500, 285);
        l->setText(testo(QStringLiteral("LABTT.%1").arg(i)));
        ColoreTesto(l, BluScuro);
        didascalieSinistra_.push_back(l);
        auto* s = new QScrollBar(Qt::Horizontal, BoxMolt);
        s->setObjectName(QString::fromLatin1(b.nome));
        s->setRange(b.minimo, b.massimo);
        s->setPageStep(b.passo);
        s->setGeometry(Twip(2640), Twip(y), Twip(1800), Twip(255));
        *b.barra = s;
        *b.etichetta = Etichetta(BoxMolt, QString::fromLatin1(b.nomeEtichetta), 4500, y, 600, 285);
        (*b.etichetta)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label and the member pointer are copied, because the row they come from is a local
        // table that is gone by the time the bar moves.
        QLabel* et = *b.etichetta;
        const auto campo = b.impostazione;
        // A drag writes the setting at once, not on OK, which is why avanzate keeps a copy for
        // Cancel. While impostando_ is set only the label follows: the bar holds whole numbers,
        // and loading it must not replace the setting with its rounded value.
        connect(s, &QScrollBar::valueChanged, this, [this, et, campo](int v) {
            et->setText(formato(v, QStringLiteral("#0")));
            if (!impostando_)
                this->*campo = v;
        });
        y += 360;
    }
    // Caption numbers in the order of the boxes, which is Kd, Tb0, MAP0. okErr and
    // VisualizzoParametriTPS count on the same order, so a box can be moved only if all of these
    // change together.
    const int idTT[3] = {11, 13, 12};
    for (int i = 0; i < 3; ++i) {
        auto* l = Etichetta(BoxMolt, QStringLiteral("LabTT_%1").arg(idTT[i]), 120, y + 330 * i, 2400, 285);
        l->setText(testo(QStringLiteral("LABTT.%1").arg(idTT[i])));
        ColoreTesto(l, BluScuro);
        didascalieSinistra_.push_back(l);
        didascalieModello_.push_back(l);
        auto* e = new QLineEdit(BoxMolt);
        e->setObjectName(QStringLiteral("DatoCal_%1").arg(i));
        e->setAlignment(Qt::AlignRight);
        LimiteBattitura::imposto(e, 8);
        e->setGeometry(Twip(2640), Twip(y + 330 * i), Twip(1095), Twip(285));
        // Digits, one decimal separator (not for M.A.P. 0); no sign.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(i == 2 ? QStringLiteral("\\d*") : QStringLiteral("\\d*[.,]?\\d*")), e));
        // Brings the box's focus and key events to eventFilter, which recognises it by its place
        // in DatoCal.
        e->installEventFilter(this);
        // Tidies the text once typing ends, so 0.5 becomes a number with three decimals and the
        // third box one with none. Text that is not a number is left as it stands for okErr to
        // refuse.
        connect(e, &QLineEdit::editingFinished, this, [e, i] {
            if (TestoNumerico(e->text()))
                e->setText(formato(ConvertoTestoInNumero(e->text()), i == 2 ? QStringLiteral("#0") : QStringLiteral("#0.000")));
        });
        DatoCal[std::size_t(i)] = e;
    }
    // The live conditions, in a second column: captions LABTT.3 to LABTT.9.
    // (the pressure difference and the gas temperature with their channels' units)
    // (the wait after ignition as the share of it gone, the coolant as its temperature)
    const int unitaRiga[7] = {can::DELTAPRESSIONE, -1, -1, can::TEMPGAS, -1, -1, can::TEMPERATURAH2O};
    // Rows 0 to 4 are plain readouts. Rows 5 and 6 get a bar instead and are counted again from 0
    // as k, so k = 0 is the wait after ignition and k = 1 the coolant.
    for (int i = 0; i < 7; ++i) {
        const int riga = 120 + 360 * i;
        auto* l = Etichetta(BoxMolt, QStringLiteral("LabTT_%1").arg(3 + i), 5160, riga, 2820, 285);
        l->setText(TitoloConUnita(testo(QStringLiteral("LABTT.%1").arg(3 + i)),
                                  i == 5              ? LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_1"))
                                  : unitaRiga[i] < 0 ? QString()
                                                      : UnitaCanale(unitaRiga[i])));
        ColoreTesto(l, BluScuro);
        if (i < 5) {
            DatoTT2[std::size_t(i)] = Lettura(BoxMolt, QStringLiteral("DatoTT2_%1").arg(i), 8040, riga, 1560);
            continue;
        }
        const std::size_t k = std::size_t(i - 5);
        auto* b = new QProgressBar(BoxMolt);
        b->setObjectName(QStringLiteral("BarraTT2_%1").arg(k));
        b->setRange(0, 100);
        b->setAlignment(Qt::AlignCenter);
        // the coolant's bar reads its temperature, none before the first reading
        b->setFormat(k == 0 ? QStringLiteral("%p") : TestoMancante);
        b->setGeometry(Twip(8040), Twip(riga), Twip(1560), Twip(285));
        BarraTT2[k] = b;
        // Lies exactly over the bar of the same row. mostroCondizioniGas shows one of the two: the
        // bar while it fills, this green box once it is full.
        TT2Color[k] = Lettura(BoxMolt, QStringLiteral("TT2Color_%1").arg(k), 8040, riga, 1560);
        Sfondo(TT2Color[k], Qt::green);
        TT2Color[k]->hide();
    }
    OKErr = pulsante(BoxMolt, "OKErr", tasto("OK"), &T_TPS::okErr);
    OKErr->move(Twip(1200), Twip(4320));
    AnnullaErr = pulsante(BoxMolt, "AnnullaErr", tasto("ANNULLA"), &T_TPS::annullaErr);
    AnnullaErr->move(Twip(3000), Twip(4320));
    // the left column's captions as wide as their words: what stands right of them moves along
    {
        // Done last, when the second column and the buttons are already there, because
        // findChildren moves only what exists.
        int largo = Twip(2400);
        const std::vector<QLabel*>& didascalie = didascalieSinistra_;
        for (QLabel* l : didascalie)
            largo = std::max(largo, l->sizeHint().width());
        // A widest caption 300 over the 2400 allowed moves everything from 2500 on by 300 and
        // widens the box by as much. The limit falls between the captions, which start at 120, and
        // the values, which start at 2640. Cancel, at 3000, moves along, while OK, at 1200, stays.
        if (const int oltre = largo - Twip(2400); oltre > 0) {
            for (QWidget* w : BoxMolt->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (std::find(didascalie.begin(), didascalie.end(), w) != didascalie.end())
                    w->resize(largo, w->height());
                else if (w->x() >= Twip(2500))
                    w->move(w->x() + oltre, w->y());
            BoxMolt->resize(BoxMolt->width() + oltre, BoxMolt->height());
        }
    }
    BoxMolt->hide();
    BoxMolt->setEnabled(false);

    // The MAP question of the mapping.
    BoxMAP = Riquadro(this, "BoxMAP");
    BoxMAP->setGeometry(0, 0, Twip(6000), Twip(1800));
    SegnalazioneMAP = Etichetta(BoxMAP, QStringLiteral("SegnalazioneMAP"), 120, 120, 5760, 900);
    SegnalazioneMAP->setWordWrap(true);
    SegnalazioneMAP->setFont(grassetto);
    ColoreTesto(SegnalazioneMAP, BluScuro);
    TastoOKMAP = pulsante(BoxMAP, "TastoOKMAP", tasto("OK"), &T_TPS::tastoOKMAP);
    TastoOKMAP->move(Twip(1200), Twip(1140));
    TastoAnnullaMAP = pulsante(BoxMAP, "TastoAnnullaMAP", tasto("ANNULLA"), [this] { automappatura_.termino(true); });
    TastoAnnullaMAP->move(Twip(3120), Twip(1140));
    BoxMAP->hide();
    BoxMAP->setEnabled(false);

    Esci = pulsante(this, "Esci", tasto("ESCI"), &T_TPS::esci);
    EsciTar = pulsante(this, "EsciTar", tasto("ESCI"), &T_TPS::esciGuidata);
    AvantiTar = pulsante(this, "AvantiTar", tasto("AVANTI"), &T_TPS::avanti);
    IndietroTar = pulsante(this, "IndietroTar", tasto("INDIETRO"), &T_TPS::indietro);
    // Page Up, Page Down and Escape are the page's, whichever control has the focus.
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        // a panel's Cancel answers Escape while the panel is up: the advanced
        // values, the mapping's MAP question; then the run's own Cancel, while
        // the run greys the page's Exit
        if (e->key() == Qt::Key_Escape && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            for (auto [pannello, annulla] : {std::pair<QWidget*, QPushButton*>{BoxMolt, AnnullaErr},
                                             {BoxMAP, TastoAnnullaMAP},
                                             {BoxCal, AnnullaTPS}})
                if (pannello->isVisible() && annulla->isVisible() && annulla->isEnabled()) {
                    // The panels are tried in the order they can lie over one another, and the
                    // first whose Cancel can be pressed takes the key. click() runs the button's
                    // own slot, and returning at once keeps one Escape from closing two things.
                    annulla->click();
                    return true;
                }
        // Only a key that no panel has claimed gets here and may leave the page or change the
        // step.
        return TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata());
    });
    // Which of the four are seen depends on the guided set-up and is decided in resizeEvent.
    for (QPushButton* b : {Esci, EsciTar, AvantiTar, IndietroTar})
        b->hide();

    // Captions and colours.
    for (int i = 0; i < 8; ++i) {
        // LABDATI.2 and LABDATI.5 are set again below with their unit, so these two texts are
        // passing ones.
        LabDati[std::size_t(i)]->setText(testo(QStringLiteral("LABDATI.%1").arg(i)));
        ColoreTesto(LabDati[std::size_t(i)], BluScuro);
    }
    // the injection times' units in their captions, as the other readouts have theirs
    LabDati[2]->setText(TitoloConUnita(testo(QStringLiteral("LABDATI.2")), UnitaCanale(can::TONINJB)));
    LabDati[5]->setText(TitoloConUnita(testo(QStringLiteral("LABDATI.5")), UnitaCanale(can::TONINJG)));
    // The readouts' captions as wide as the widest of them in this language, units and all.
    int largoDati = Twip(2160);
    // Measured after the units have joined the captions, since they change the width. All six take
    // the widest, because resizeEvent reckons both columns from the width of caption 2 alone.
    for (int i = 0; i < 6; ++i)
        largoDati = std::max(largoDati, LabDati[std::size_t(i)]->sizeHint().width());
    for (int i = 0; i < 6; ++i)
        LabDati[std::size_t(i)]->resize(largoDati, LabDati[std::size_t(i)]->height());
    for (int i = 0; i < 2; ++i) {
        MisAuto[std::size_t(i)]->setText(QStringLiteral("[%1]").arg(UnitaCanale(i == 0 ? can::TONINJB : can::TONINJG)));
        ColoreTesto(MisAuto[std::size_t(i)], BluScuro);
        MisAuto[std::size_t(i)]->hide(); // the unit stands in the caption
    }
    ColoreTesto(Msg_TPS, Qt::black);
    auto* titolo = Etichetta(BoxCal, QStringLiteral("BoxCal_Caption"), 120, 60, 6000, 285);
    titolo->setText(testo(QStringLiteral("BOXCAL.CAPTION")));
    titolo->setFont(grassetto);
}

// ---- layout and keys -------------------------------------------------------------

// The calibration boxes: trimmed on focus, a space empties them.
bool T_TPS::eventFilter(QObject* o, QEvent* e)
{
    // Events of a widget that is not one of the three boxes go on to the base class untouched.
    auto* box = qobject_cast<QLineEdit*>(o);
    if (!box || std::find(DatoCal.begin(), DatoCal.end(), box) == DatoCal.end())
        return QWidget::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn && !box->isReadOnly()) {
        box->setText(box->text().trimmed());
    } else if (e->type() == QEvent::KeyPress) {
        // The cast holds because the event type has just been checked.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Space) {
            if (!box->isReadOnly())
                box->clear();
            // The space is swallowed even when the box is read-only, so it does not reach the line
            // edit as a character.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Does the whole layout from the present size, so it can be run again at any time. avviata calls
// it directly when the debug box appears and the chart has to give way. It depends on sizes fixed
// in costruiscoControlli, such as those of the captions and of Boxdebug.
void T_TPS::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const bool g = guidata();
    const bool inCorso = automappatura_.avviato();
    DispongoTastiGuidati(this, Esci, IndietroTar, EsciTar, AvantiTar); // where every step has them
    Esci->setVisible(!g);
    // a step's row reads Back, Exit, Next: Tab the same way
    QWidget::setTabOrder(IndietroTar, EsciTar);
    QWidget::setTabOrder(EsciTar, AvantiTar);
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->setVisible(g);
    // Enabled states are the mapping's: a resize leaves them as they are
    // (forward would otherwise stay locked after a finished mapping).
    if (!inCorso && avantiBloccato_)
        AvantiTar->setEnabled(false);

    // Leaves room for the three rows of readouts: the last starts at 960 and ends at 1245.
    const int top = Twip(1350);
    // the frame ends above the edition's mark where the mark reaches under its right edge
    int basso = Esci->y() - Twip(120);
    // Raises the lower edge in steps of 15 until the mark begins right of the frame's right edge,
    // which is 240 from the page's. It stops in any case once the frame is down to about 2000
    // high, so a low window cannot make it loop on.
    while (basso > top + Twip(2000) && InizioMarchio(this, top, basso) < W - Twip(240))
        basso -= Twip(15);
    BoxCal->setGeometry(Twip(240), top, W - 2 * Twip(240), std::max(Twip(2000), basso - top));
    // Taken after setGeometry: everything placed inside the box is a share of these two.
    const int bw = BoxCal->width(), bh = BoxCal->height();
    // the chart leaves the right column to the buttons and, where shown, the debug values
    const int destra = Boxdebug->isHidden() ? Twip(1800) : std::max(Twip(1800), Boxdebug->width() + Twip(120));
    // The chart and the row below share the height by fractions. With bh = 500 the chart's lower
    // edge is at 10 + 375 = 385, as the 240 added to its top is taken off its height, and the
    // injector row starts at 390. A change to one fraction needs the other looked at.
    GraficoTPS->setGeometry(Twip(120), int(0.02 * bh) + Twip(240), bw - 2 * Twip(120) - destra, int(0.75 * bh) - Twip(240));
    BoxIniettori->setGeometry(GraficoTPS->x(), int(0.78 * bh), GraficoTPS->width(), Twip(720));
    Box3A->move(GraficoTPS->x(), int(0.78 * bh));
    Informo->setGeometry(Twip(120), int(0.87 * bh), bw - Twip(2600), Informo->height());
    // the start and cancel buttons at the box's right, left of the edition's
    // mark; the message up to their column
    const int altoMsg = std::max(Twip(285), bh - int(0.91 * bh) - Twip(60));
    // Chosen so that the buttons and the message end on the same line.
    const int yTasti = int(0.91 * bh) + altoMsg - AnnullaTPS->height();
    const int xTasti = std::min(bw - int(1.1 * IniTarTPS->width()),
                                InizioMarchio(BoxCal, yTasti, yTasti + AnnullaTPS->height()) - IniTarTPS->width());
    Msg_TPS->setGeometry(Twip(120), int(0.91 * bh), xTasti - Twip(240), altoMsg);
    // Cancel and Start have the same place on purpose: avviata hides one and shows the other, and
    // ripristinata and conclusa swap them back.
    AnnullaTPS->move(xTasti, yTasti);
    IniTarTPS->move(xTasti, AnnullaTPS->y());
    OkProseguo->move(AnnullaTPS->x(), AnnullaTPS->y() - int(1.2 * AnnullaTPS->height()));
    // Stands above the OK button and is held at 0, so that in a low window its top stays in the
    // box.
    Boxdebug->move(bw - Boxdebug->width() - Twip(60), std::max(0, OkProseguo->y() - Twip(60) - Boxdebug->height()));
    Avanzate->move(bw - int(1.1 * Avanzate->width()), Twip(240));
    BoxMAP->move(W / 2 - BoxMAP->width() / 2, H / 2 - BoxMAP->height() / 2);

    // Readouts in two columns.
    const int F = DatiTPS[2]->width() + LabDati[2]->width() + Twip(105);
    const int x = std::max(0, (W - 2 * F) / 3);
    const int righe[3] = {Twip(240), Twip(600), Twip(960)};
    // Readouts 0 to 2 go down the left column and 3 to 5 down the right one, so 4 is the second
    // row on the right.
    for (int i = 0; i < 6; ++i) {
        const int col = i < 3 ? x : 2 * x + F;
        const int riga = righe[i % 3];
        LabDati[std::size_t(i)]->move(col, riga);
        DatiTPS[std::size_t(i)]->move(col + LabDati[std::size_t(i)]->width() + Twip(105), riga);
    }
    MisAuto[0]->move(DatiTPS[2]->x() + DatiTPS[2]->width() + Twip(105), DatiTPS[2]->y());
    MisAuto[1]->move(DatiTPS[5]->x() + DatiTPS[5]->width() + Twip(105), DatiTPS[5]->y());
    // The injector shapes are centred on the box's width, which has just changed, and this call is
    // what places them.
    VisualizzoParametriTPS();

    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    // The background was created first but is sent to the bottom again here, so that it covers
    // none of the controls.
    sfondo_->lower();
}

void T_TPS::keyPressEvent(QKeyEvent* e)
{
    if (TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata()))
        return;
    // Return and the keypad's Enter move on to the next control, as Tab does. The keypad's own
    // modifier is not among the three tested, so its Enter passes too.
    if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- leaving ----------------------------------------------------------------------

void T_TPS::scrivoUscita(Valori valori)
{
    // The first call only queues its block and the second starts the sending, so CC and D0 go out
    // together and in this order. Both carry the code Uscita, whose continuation closes the page;
    // that is why no caller closes it after this.
    PreparoScritturaBloccoCC(valori, 0, Invio::SoloCoda, codicetps::Uscita);
    MandoGuadagnoOffsetIniezione(valori, 1, Invio::Avvio, codicetps::Uscita);
}

// Takes one of three ways. In the guided set-up the values are saved and written without a
// question; outside it an unchanged page just closes; otherwise the user chooses to keep, drop or
// stay. Whenever something is written, the page stays open until the writes are done.
void T_TPS::esci()
{
    const QString titolo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2"));
    // True when the map image has been saved. On false the user has been told and the page must
    // stay, so each caller closes or writes only after a true.
    auto salvo = [this] {
        if (SalvoParametriTPSSuFile(PercorsoImmagineMappa()))
            return true;
        // The values stay on the page, unsaved: nothing goes to the ECU either.
        MostroMessaggio(testo(QStringLiteral("SEGNALAZIONE.2")), stile::Informazione,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
        // avanti has already moved the step on when it calls esci. Entered at step 4, the counter
        // stands at 5 here and goes back to 4, as the page is not left.
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        return false;
    };
    if (guidata()) {
        if (salvo())
            scrivoUscita(Valori::Correnti);
        return;
    }
    if (!VerificoVariazioniTPS()) {
        ChiudoPagina(Pagina::T_TPS, guidata());
        return;
    }
    switch (MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda,
                            titolo)) {
    case EsitoSi:
        SegnoPaginaModificata();
        // With no link, or in file mode, there is nothing to send and so no reply that would close
        // the page: it is closed here, right after the save.
        if (!CollegamentoAttivo() || ModoFile) {
            if (salvo())
                ChiudoPagina(Pagina::T_TPS, guidata());
            return;
        }
        if (salvo())
            scrivoUscita(Valori::Correnti);
        return;
    case EsitoNo:
        // Dropping the changes still means a write when there is a link: the values read on entry
        // are sent, so that the ECU is left with those. The map image is not saved on this way.
        if (!CollegamentoAttivo())
            ChiudoPagina(Pagina::T_TPS, guidata());
        else
            scrivoUscita(Valori::Letti);
        return;
    default:
        // Cancel leaves the page as it is, the edited values included, and undoes only the step
        // that avanti may have moved.
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        return;
    }
}

// Direction and step are set before esci, as the page may close inside it or later, after the
// writes. If esci decides to stay, it puts the step back itself.
void T_TPS::avanti()
{
    StatoProceduraGuidata.AvantiGuidato = true;
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ + 1;
    esci();
}

// Goes back without esci: nothing is asked, saved or written.
void T_TPS::indietro()
{
    StatoProceduraGuidata.AvantiGuidato = false;
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ - 1;
    ChiudoPagina(Pagina::T_TPS, guidata());
}

// Leaves the guided set-up altogether, once the user has confirmed. The values read on entry go
// back to the ECU if there is a link, and nothing is saved to the map image.
void T_TPS::esciGuidata()
{
    const QString titolo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    if (MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_54")), stile::SiNo | stile::Domanda,
                        titolo) != EsitoSi)
        return;
    if (ConfigurazioneCentralina.EOBD)
        MostroMessaggio(testo(QStringLiteral("SEGNALAZIONE.1")), stile::Informazione, titolo);
    // Cleared before the write, since the page closes only after it and must by then count as
    // unguided. A refusal above has returned already and leaves the set-up running.
    StatoProceduraGuidata.ProceduraGuidata = false;
    StatoProceduraGuidata.AvantiGuidato = false;
    if (CollegamentoAttivo())
        scrivoUscita(Valori::Letti);
    else
        ChiudoPagina(Pagina::T_TPS, false);
}

// ---- advanced box -----------------------------------------------------------------

void T_TPS::impostoTarget(QScrollBar* barra, double valore)
{
    // The bar takes whole numbers and holds them to its range: 12.6 becomes 13, and 25 in the bar
    // for the greatest error becomes 20. The labels below read the bar and not valore, so they
    // show what the bar really holds.
    barra->setValue(int(std::lround(valore)));
    // valueChanged does not come when the value is unchanged: the label anyway.
    if (barra == ErrMax)
        DatoErrMax->setText(formato(barra->value(), QStringLiteral("#0")));
    else if (barra == CorrezIniziale)
        PortataIni->setText(formato(barra->value(), QStringLiteral("#0")));
    else
        LabPerc->setText(formato(barra->value(), QStringLiteral("#0")));
}

// Opens the advanced panel, also during a run. Its two ways out are okErr, which checks and
// stores, and annullaErr, which goes back to the copy taken here; both end in chiudoAvanzate.
void T_TPS::avanzate()
{
    // The order of the three is the one annullaErr reads them back in.
    copiaImpostazioni_ = {ErroreMassimo, CorrezioneIniziale, PercentualeErrore};
    // Holds back the bars' slot while they are loaded, so that opening the panel does not by
    // itself change a setting.
    impostando_ = true;
    impostoTarget(ErrMax, ErroreMassimo);
    impostoTarget(CorrezIniziale, CorrezioneIniziale);
    impostoTarget(PercErr, PercentualeErrore);
    impostando_ = false;
    // The mapping decides whether this setting may still be changed. okErr looks at the same
    // enabled state before it stores the bar's value.
    CorrezIniziale->setEnabled(automappatura_.correzioneInizialeAperta());
    VisualizzoParametriTPS();
    // The three model values can be seen and edited in the RVM edition only, and okErr checks and
    // stores them under the same flag.
    const bool rvm = FlagEdizione.RVM;
    for (QLineEdit* e : DatoCal) {
        e->setVisible(rvm);
        e->setEnabled(rvm);
        e->setReadOnly(!rvm);
    }
    for (QLabel* l : didascalieModello_)
        l->setVisible(rvm);
    // With the model values shown the panel starts at the page's left edge, otherwise it ends
    // level with the calibration box's right edge. In both cases its lower edge is that of the
    // Exit button.
    const int x = rvm ? 0 : BoxCal->x() + BoxCal->width() - BoxMolt->width();
    BoxMolt->move(x, Esci->y() + Esci->height() - BoxMolt->height());
    BoxMolt->show();
    BoxMolt->setEnabled(true);
    BoxMolt->raise();
    // Called once the panel has its final place, because it compares geometries. The focus goes to
    // the panel's Cancel afterwards, away from anything just greyed.
    coproSottoAvanzate(true);
    AnnullaErr->setFocus();
    Avanzate->hide();
    Avanzate->setEnabled(false);
}

void T_TPS::coproSottoAvanzate(bool coperti)
{
    // What the panel covers takes neither Tab nor a click while it is up.
    if (coperti) {
        // Only the page's direct children are looked at. Greying BoxCal greys all it holds, the
        // run's Cancel included, so Escape then finds only the panel's own.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != BoxMolt && w != sfondo_ && w->isVisible() && w->isEnabled()
                && w->geometry().intersects(BoxMolt->geometry())) {
                // Only what was enabled is greyed and remembered. A button the mapping had already
                // greyed is not in the list, and closing the panel does not bring it back to life.
                w->setEnabled(false);
                coperti_.emplace_back(w);
            }
        return;
    }
    // The guarded pointer is null if the widget has been destroyed in the meantime.
    for (const QPointer<QWidget>& w : coperti_)
        if (w)
            w->setEnabled(true);
    coperti_.clear();
}

// Checks the three model values before anything is stored, so one bad box leaves settings and
// model as they were and the panel open. The limits are 4 to 14 for the first, 0 to 1.4 for the
// second, both ends included, and above 0 for the third.
void T_TPS::okErr()
{
    if (FlagEdizione.RVM) {
        for (int i = 0; i < 3; ++i) {
            QLineEdit* e = DatoCal[std::size_t(i)];
            const double v = ConvertoTestoInNumero(e->text());
            const bool ok = TestoNumerico(e->text())
                         && (i == 0 ? (v >= 4 && v <= 14) : i == 1 ? (v >= 0 && v <= 1.4) : v > 0);
            if (!ok) {
                QApplication::beep();
                // The red stays until a later OK finds the box in order and turns it white below.
                Sfondo(e, Qt::red);
                // the box's own caption, without its colon, and its range
                static constexpr int Didascalia[3] = {11, 13, 12};
                QString nome = testo(QStringLiteral("LABTT.%1").arg(Didascalia[i])).trimmed();
                // The caption goes into the middle of a sentence, where its colon would be out of
                // place.
                if (nome.endsWith(QLatin1Char(':')))
                    nome = nome.chopped(1).trimmed();
                const QString t = i == 2 ? testo(QStringLiteral("CAL_POSITIVO")).arg(nome)
                                         : testo(QStringLiteral("CAL_FUORI"))
                                               .arg(nome, formato(i == 0 ? 4 : 0, QStringLiteral("#0")),
                                                    i == 0 ? formato(14, QStringLiteral("#0"))
                                                           : formato(1.4, QStringLiteral("#0.0")));
                MostroMessaggio(t, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
                e->setFocus();
                return;
            }
            Sfondo(e, Qt::white);
        }
    }
    ErroreMassimo = ErrMax->value();
    PercentualeErrore = PercErr->value();
    // A greyed bar is passed over, and the setting keeps its exact value instead of the rounded
    // one the bar shows.
    if (CorrezIniziale->isEnabled())
        CorrezioneIniziale = CorrezIniziale->value();
    if (FlagEdizione.RVM) {
        Kd().Valore = ConvertoTestoInNumero(DatoCal[0]->text());
        Tb0().Valore = ConvertoTestoInNumero(DatoCal[1]->text());
        MAP0().Valore = ConvertoTestoInNumero(DatoCal[2]->text());
    }
    chiudoAvanzate();
}

void T_TPS::annullaErr()
{
    // The bars may have written the settings already, so they are put back from the copy. The
    // model values need nothing: they change only in okErr, and avanzate fills their boxes again
    // at the next opening.
    ErroreMassimo = copiaImpostazioni_[0];
    CorrezioneIniziale = copiaImpostazioni_[1];
    PercentualeErrore = copiaImpostazioni_[2];
    chiudoAvanzate();
}

void T_TPS::chiudoAvanzate()
{
    Avanzate->show();
    Avanzate->setEnabled(true);
    BoxMolt->hide();
    BoxMolt->setEnabled(false);
    // Comes before the focus is set: Avanzate sits in BoxCal, and a control in a greyed box cannot
    // take the keys.
    coproSottoAvanzate(false);
    // The panel's button had the keys: they go back to the one that opened it,
    // so that Escape and the page's keys answer at once.
    Avanzate->setFocus(Qt::OtherFocusReason);
}

void T_TPS::iniTarTPS()
{
    // A button hidden, or covered by the advanced panel, starts nothing.
    if (!IniTarTPS->isVisible() || !IniTarTPS->isEnabled() || BoxMolt->isVisible())
        return;
    automappatura_.avvio();
}

void T_TPS::okProseguo()
{
    automappatura_.proseguo();
    OkProseguo->hide();
    OkProseguo->setEnabled(false);
}

void T_TPS::tastoOKMAP()
{
    // The question is closed before the answer is handed on. Should rispostaMAP ask another one
    // through domandaMAP, that one is then not hidden by these lines.
    BoxMAP->hide();
    BoxMAP->setEnabled(false);
    automappatura_.rispostaMAP();
}

// ---- display ----------------------------------------------------------------------

void T_TPS::VisualizzoParametriTPS()
{
    // In file mode neither the values nor the places of the injector shapes are refreshed.
    if (ModoFile)
        return;
    DatoCalMAP->setText(formato(MAPMax()));
    DatoCalTON->setText(formato(TONMax()));
    // The order of the four readouts, which mostroValore follows when it refreshes just one.
    Parametro* mappa[4] = {&M(), &Q(), &C1(), &C2()};
    for (int i = 0; i < 4; ++i)
        DatoCalMappa[std::size_t(i)]->setText(formato(*mappa[i]));
    Parametro* cal[3] = {&Kd(), &Tb0(), &MAP0()};
    for (int i = 0; i < 3; ++i)
        DatoCal[std::size_t(i)]->setText(formato(*cal[i]));
    // Injector shapes from the right, 405 units apart.
    const int n = Cilindri();
    for (int i = 0; i < 8; ++i) {
        Cilindro[std::size_t(i)]->setVisible(i + 1 <= n);
        LabCil[std::size_t(i)]->setVisible(i + 1 <= n);
    }
    // The middle of the calibration box, measured from the injector box's left edge, as the shapes
    // are placed inside the latter. With a box 800 wide and the injector box at 8 this is 392.
    const int c = BoxCal->width() / 2 - BoxIniettori->x();
    DatiTPS[6]->move(c + Esci->width() / 2 - DatiTPS[6]->width() / 2, DatiTPS[6]->y());
    LabDati[6]->move(DatiTPS[6]->x(), LabDati[6]->y());
    // Half an Exit button left of the middle, as the error readout is centred half a button right
    // of it. The loop goes from the last injector to the first: with four, number 4 is centred
    // here, 3 is 405 further left and 1 is 1215 further left. The shapes are 330 wide, which
    // leaves 75 between them.
    int x = c - Esci->width() / 2;
    for (int i = n - 1; i >= 0; --i) {
        QFrame* s = Cilindro[std::size_t(i)];
        s->move(x - s->width() / 2, s->y());
        LabCil[std::size_t(i)]->move(x - LabCil[std::size_t(i)]->width() / 2, LabCil[std::size_t(i)]->y());
        x -= Twip(405);
    }
    // Placed after the loop, since it stands to the left of the first shape; with many injectors
    // it is held at the box's edge.
    LabDati[7]->move(std::max(0, Cilindro[0]->x() - Twip(60) - LabDati[7]->width()), LabDati[7]->y());
    LabDati[7]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GraficoTPS->replot();
}

// Shows or hides the whole injector row and in both cases empties the error readout, so an error
// from an earlier run does not come back with it. The shapes' own visibility is set again, but
// counts only while the box is shown.
void T_TPS::VisualizzoIniettoriTPS(bool mostra)
{
    LabDati[6]->setVisible(mostra);
    DatiTPS[6]->setVisible(mostra);
    BoxIniettori->setVisible(mostra);
    Sfondo(DatiTPS[6], Qt::white);
    DatiTPS[6]->setText(QString());
    const int n = Cilindri();
    for (int i = 0; i < 8; ++i) {
        Cilindro[std::size_t(i)]->setVisible(i + 1 <= n);
        LabCil[std::size_t(i)]->setVisible(i + 1 <= n);
    }
}

QString T_TPS::FormattoRapportoOffsetGuadagno() { return TestoRapportoOffsetGuadagno(); }

// ---- live blocks ------------------------------------------------------------------

namespace {

// A reading that brings no colours changes the text only: the label keeps those it was last given.
void Mostro(QLabel* l, const LetturaCella& c)
{
    l->setText(c.testo);
    if (!c.colori)
        return;
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ColoreQt(c.colori->sfondo));
    p.setColor(QPalette::WindowText, ColoreQt(c.colori->testo));
    l->setPalette(p);
}

} // namespace

// Reads from the channel table, so the block must have been interpreted first. A channel with no
// value yet shows the missing-value text.
void T_TPS::mostroLettureVive()
{
    const int canali[6] = {can::GIRI, can::MAP, can::TONINJB, can::MAPMASSIMA, can::TONINJBMASSIMO, can::TONINJG};
    for (int i = 0; i < 6; ++i)
        DatiTPS[std::size_t(i)]->setText(ValoreCanale(canali[i]).value_or(TestoMancante).trimmed());
    Mostro(DatoTT2[2], LetturaStatoAutomappatura());
    Mostro(DatoTT2[4], LetturaStatoAlimentazione());
    // Injector shapes: green when the state bit says the injector runs on gas.
    const int stato = int(NumeroCanale(can::STATOINIETTORI));
    // Bit 0 belongs to injector 1. A state of 5, binary 101, with four injectors makes 1 and 3
    // green and 2 and 4 red. The limit of 8 is the number of shapes there are.
    const int n = std::clamp(Cilindri(), 0, 8);
    for (int i = 0; i < n; ++i)
        Sfondo(Cilindro[std::size_t(i)], (stato >> i) & 1 ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void T_TPS::mostroCondizioniGas()
{
    // When there is no reading of the switch the last text stays.
    if (const auto c = LetturaCommutatore())
        Mostro(DatoTT2[1], *c);
    // Time since ignition (44) and water temperature (42, its text the tooltip).
    const int quote[2] = {can::QUOTATEMPOACCENSIONE, can::QUOTATEMPACQUA};
    for (std::size_t k = 0; k < 2; ++k) {
        const LetturaQuota q = LetturaQuotaCanale(quote[k]);
        if (k == 1) {
            const ScalaAcqua s = ScalaTemperaturaAcqua();
            // The range goes first, because a progress bar ignores a value outside the range it
            // has at that moment.
            BarraTT2[k]->setRange(s.minimo, s.massimo);
            BarraTT2[k]->setValue(s.valore);
        } else {
            BarraTT2[k]->setValue(q.valore);
        }
        // The two tests are opposites, so bar and green box are never both seen on one row.
        BarraTT2[k]->setVisible(!q.piena);
        TT2Color[k]->setVisible(q.piena);
    }
    // the wait's share reads as its number, the coolant as its temperature
    TT2Color[0]->setText(formato(100, "#0"));
    const QString acqua = ValoreCanale(can::TEMPERATURAH2O).value_or(QString()).trimmed();
    BarraTT2[1]->setFormat(acqua);
    BarraTT2[1]->setToolTip(acqua);
    TT2Color[1]->setText(acqua);
    TT2Color[1]->setToolTip(acqua);
    Mostro(DatoTT2[0], LetturaDeltaPressione());
    Mostro(DatoTT2[3], LetturaTemperaturaGas());
}

// Sends a live reply to its block by local identifier. One that is neither of the two cyclic
// blocks is left alone and holds nothing up.
Seguito T_TPS::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    switch (localId) {
    case idlocale::Acquisizione:
        return bloccoAcquisizione(r);
    case idlocale::Temperature:
        return bloccoTemperature(r);
    default:
        return Seguito::Libero();
    }
}

// Interpreting comes first: the readouts and the chart take their numbers from the channel table
// it fills. Points are added only while the mapping is under way.
Seguito T_TPS::bloccoAcquisizione(const Bytes& r)
{
    InterpretoBloccoAcquisizione(r);
    mostroLettureVive();
    if (automappatura_.inCorso())
        aggiungoPuntiGrafico();
    return Seguito::Libero();
}

// The mapping's idle step runs after the block has been interpreted, so it works on fresh
// channels. What it asks to follow goes first, then the line is left free.
Seguito T_TPS::bloccoTemperature(const Bytes& r)
{
    InterpretoBloccoAcquisizioneTemperature(r);
    mostroCondizioniGas();
    return automappatura_.bloccoMinimo().poi(Seguito::Libero());
}

// ---- chart ------------------------------------------------------------------------

void T_TPS::InizializzoGraficoTPS()
{
    QCustomPlot* g = GraficoTPS;
    // Called at opening and again by avviata, so the old traces and layout are removed first. Each
    // run thus starts with graphs numbered from 0, an empty chart and the first 100 s in view.
    g->clearGraphs();
    g->plotLayout()->clear();
    g->setBackground(QColor(192, 192, 192));
    auto* sopra = new QCPAxisRect(g);
    auto* sotto = new QCPAxisRect(g);
    g->plotLayout()->addElement(0, 0, sopra);
    g->plotLayout()->addElement(1, 0, sotto);
    for (QCPAxisRect* a : {sopra, sotto}) {
        a->setBackground(Qt::white);
        a->axis(QCPAxis::atRight)->setVisible(true);
        a->axis(QCPAxis::atBottom)->setRange(0, 100);
    }
    for (QCPAxisRect* a : {sopra, sotto})
        a->axis(QCPAxis::atBottom)->setLabel(TitoloConUnita(NomeCanale(can::CAMPIONI), UnitaCanale(can::CAMPIONI)));
    auto colore = [](int canale) {
        // The colour is packed with red in the lowest byte, then green, then blue: 0x0000FF is
        // red. ColoreSuBianco then adapts it to the white chart.
        const auto c = std::uint32_t(TabellaCanali[std::size_t(canale)].Colore);
        return ColoreSuBianco(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    };
    struct Scala {
        QCPAxis* asse;
        int canale;
        bool fissa;
    };
    // The petrol and the gas time are both in ms: one scale, so that they
    // are read to one measure (the right-hand one of the lower chart is not used).
    const Scala scale[4] = {{sopra->axis(QCPAxis::atLeft), can::MAP, false},
                            {sopra->axis(QCPAxis::atRight), can::Lambda1, false},
                            {sotto->axis(QCPAxis::atLeft), can::TONINJB, true},
                            {sotto->axis(QCPAxis::atLeft), can::TONINJG, true}};
    sotto->axis(QCPAxis::atRight)->setVisible(false);
    for (const Scala& s : scale) {
        // Shares the petrol time's axis, which gets one title for both and its range in the petrol
        // time's turn.
        if (s.canale == can::TONINJG)
            continue;
        const bool tempi = s.canale == can::TONINJB;
        // each scale by the name its trace has in the legend
        s.asse->setLabel(tempi ? TitoloScala({NomeCanale(can::TONINJB), NomeCanale(can::TONINJG)}, UnitaCanale(can::TONINJB))
                               : TitoloConUnita(NomeCanale(s.canale), UnitaCanale(s.canale)));
        s.asse->setLabelColor(tempi ? QColor(Qt::black) : colore(s.canale));
        if (s.fissa) {
            s.asse->setRange(-0.5, 25); // a time of 0 (not on gas) clear of the axis line
            s.asse->ticker()->setTickCount(5);
        } else {
            // The channel's own range, so that its trace is in view from the start;
            // a probe's signal on the 0 to 1 V a narrow-band probe gives, widened
            // as a higher value comes, so that it does not lie along the pressure
            const Canale& c = TabellaCanali[std::size_t(s.canale)];
            // A channel without a proper range keeps the axis's default one. The probe starts no
            // higher than ScalaSondaMv, and aggiungoPuntiGrafico widens it later if need be.
            if (c.Massimo > c.Minimo)
                s.asse->setRange(c.Minimo, s.canale == can::Lambda1 ? std::min(c.Massimo, ScalaSondaMv) : c.Massimo);
        }
    }
    // Traces 1..10: channel, scale, pen.
    const int canaleTraccia[10] = {can::MAP, can::MAP, can::MAP, can::MAP, can::Lambda1,
                                   can::TONINJB, can::TONINJB, can::TONINJB, can::TONINJB, can::TONINJG};
    // The index of each trace is its name for the other methods: 0 pressure, 4 probe, 5 petrol
    // time and 9 gas time are the live ones, 1 and 2 with 6 and 7 are the thresholds, 3 and 8 the
    // peaks. A trace put in between would shift them all. Scales 2 and 3 are the same axis.
    const int scalaTraccia[10] = {0, 0, 0, 0, 1, 2, 2, 2, 2, 3};
    QList<QCPAbstractPlottable*> legenda[2];
    // the mapping's reference lines and peaks lie under the live traces, which they may meet
    if (!g->layer(QStringLiteral("riferimenti")))
        g->addLayer(QStringLiteral("riferimenti"), g->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    for (int t = 0; t < 10; ++t) {
        QCPAxisRect* rett = scalaTraccia[t] < 2 ? sopra : sotto;
        QCPGraph* gr = g->addGraph(rett->axis(QCPAxis::atBottom), scale[scalaTraccia[t]].asse);
        gr->setPen(QPen(colore(canaleTraccia[t])));
        if (t != 0 && t != 4 && t != 5 && t != 9)
            gr->setLayer(QStringLiteral("riferimenti"));
        // The peaks are single points, which a joining line would turn into a curve that was not
        // measured.
        if (t == 3 || t == 8) {
            gr->setLineStyle(QCPGraph::lsNone);
            gr->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colore(canaleTraccia[t]), 7));
        } else if (t == 1 || t == 2 || t == 6 || t == 7) {
            gr->setPen(QPen(colore(canaleTraccia[t]), 1, Qt::DashLine));
        } else {
            // the channels' own lines: named in the legend above their chart;
            // the gas time over the petrol time dashed, the petrol one shows under it
            gr->setName(TitoloConUnita(NomeCanale(canaleTraccia[t]), UnitaCanale(canaleTraccia[t])));
            if (t == 9)
                gr->setPen(PennaTraccia(colore(canaleTraccia[t]), 1, 1));
            legenda[rett == sopra ? 0 : 1] << gr;
        }
    }
    LegendaSopra(g, sopra, legenda[0]);
    LegendaSopra(g, sotto, legenda[1]);
    // the pressure's scale takes the room its title needs, the times' short one less
    for (int r = 0; r < g->plotLayout()->rowCount(); ++r) {
        // The rows are looked up by what they hold, since the legends are in place by now and the
        // charts need not be in rows 0 and 1 any more.
        if (g->plotLayout()->element(r, 0) == sopra)
            g->plotLayout()->setRowStretchFactor(r, 1.15);
        if (g->plotLayout()->element(r, 0) == sotto)
            g->plotLayout()->setRowStretchFactor(r, 0.85);
    }
    // the traces are drawn while the automatic mapping runs
    for (QCPAxisRect* a : {sopra, sotto})
        MotivoSenzaTracce(g, a, testo(QStringLiteral("GRAFICO_VUOTO")));
    g->replot();
}

// Adds one point to each live trace for each acquisition block of a run and widens the scales
// before drawing, so that a new high is in view at once.
void T_TPS::aggiungoPuntiGrafico()
{
    QCustomPlot* g = GraficoTPS;
    if (g->graphCount() < 10)
        return;
    // The cyclic list has two blocks and only one is an acquisition, so two intervals pass between
    // points. With an interval of 100 ms each point lies 0.2 s after the last.
    TempoGrafico = TempoGrafico < 0 ? 0 : TempoGrafico + 2.0 * IntervalloCiclico() / 1000.0;
    const QCPRange tempo = g->graph(0)->keyAxis()->range();
    // The upper and lower charts have separate time axes, and both must move or the traces no
    // longer line up. From 0 to 100 s the view goes to 20 to 120 s.
    if (TempoGrafico > tempo.upper) {
        // Both graphs share the time scale: moved once, by 20 s.
        g->graph(0)->keyAxis()->setRange(tempo.lower + 20, tempo.upper + 20);
        g->graph(5)->keyAxis()->setRange(tempo.lower + 20, tempo.upper + 20);
    }
    const double b = NumeroCanale(can::TONINJB), gas = NumeroCanale(can::TONINJG);
    QCPAxis* asseB = g->graph(5)->valueAxis();
    QCPAxis* asseG = g->graph(9)->valueAxis();
    const double massimo = std::max(b, gas);
    // The next whole number above the value: 25.4 gives 26, and 26 itself gives 27, so the highest
    // point keeps clear of the edge. The scale does not come down again during a run.
    if (massimo > asseB->range().upper || massimo > asseG->range().upper) {
        asseB->setRangeUpper(std::floor(massimo) + 1);
        asseG->setRangeUpper(std::floor(massimo) + 1);
    }
    g->graph(0)->addData(TempoGrafico, NumeroCanale(can::MAP));
    // The bit worth 16 in this configuration value decides whether the probe is drawn; without it
    // trace 4 stays empty.
    if (int(Config163().Valore) & 16) {
        const double sonda = NumeroCanale(can::Lambda1);
        QCPAxis* asseL = g->graph(4)->valueAxis();
        const double alto = TabellaCanali[can::Lambda1].Massimo;
        // Grows in whole multiples of ScalaSondaMv, up to the channel's maximum: a signal of 1.3
        // times that step takes the scale to twice the step, if the maximum allows it.
        if (sonda > asseL->range().upper && asseL->range().upper < alto)
            asseL->setRangeUpper(std::min(alto, (std::floor(sonda / ScalaSondaMv) + 1) * ScalaSondaMv));
        g->graph(4)->addData(TempoGrafico, sonda);
    }
    g->graph(5)->addData(TempoGrafico, b);
    g->graph(9)->addData(TempoGrafico, gas);
    // Keeps the last 10000 points of each trace. With 10001 the key taken is that of the second
    // point, and removeBefore drops the first.
    for (int i : {0, 4, 5, 9})
        if (g->graph(i)->dataCount() > 10000)
            g->graph(i)->data()->removeBefore(g->graph(i)->data()->at(g->graph(i)->dataCount() - 10000)->key);
    // A queued replot joins several requests made in one turn of the event loop into a single
    // drawing.
    g->replot(QCustomPlot::rpQueuedReplot);
}

// Draws the two limits of the pressure and the two of the injection time as level lines. setData
// replaces the old pair of points, so a new call moves the lines.
void T_TPS::disegnoSoglie(double mapBassa, double mapAlta, double tempoBassa, double tempoAlta)
{
    QCustomPlot* g = GraficoTPS;
    if (g->graphCount() < 10)
        return;
    const auto linea = [&](int traccia, double valore) {
        // The lines reach 1000 s past the view, because the time axis moves on during the run
        // while they stay as drawn. From a view of 0 to 100 s they end at 1100, which is 50 moves
        // of 20 s.
        const QCPRange r = g->graph(traccia)->keyAxis()->range();
        g->graph(traccia)->setData({r.lower, r.upper + 1000}, {valore, valore});
    };
    linea(1, mapBassa);
    linea(2, mapAlta);
    linea(6, tempoBassa);
    linea(7, tempoAlta);
    QCPAxis* asseB = g->graph(5)->valueAxis();
    // A limit above the present scale widens it, by the rule used for the live points.
    if (tempoAlta > asseB->range().upper) {
        asseB->setRangeUpper(std::floor(tempoAlta) + 1);
        g->graph(9)->valueAxis()->setRangeUpper(std::floor(tempoAlta) + 1);
    }
    g->replot(QCustomPlot::rpQueuedReplot);
}

// ---- ports ------------------------------------------------------------------------

void T_TPS::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void T_TPS::abilito() { AbilitoConservandoFuoco(this, true); }

void T_TPS::lettureFinite()
{
    // The ECU's own configuration byte, read with D0, decides, not the map
    // image's record 161 taken on entry (a programmed map may say otherwise).
    CorrezioneIniziale = StatoCarburazione.CorrezioneInizialeAutomappatura;
    VisualizzoParametriTPS();
    // Ends the lock the constructor put on the page when it started the reads.
    AbilitoConservandoFuoco(this, true);
}

// Only the end of the restore is passed on to the mapping; other codes need nothing from the page
// here.
void T_TPS::scritturaFinita(int codice)
{
    if (codice == StatoAutomappatura::Ripristino)
        automappatura_.ripristinoConcluso();
}

void T_TPS::fineFaseOBD() { automappatura_.fineFaseOBD(); }

bool T_TPS::dopoTimeout(int codice)
{
    // avviata had greyed Exit. After a failed exchange it works again outside the guided set-up,
    // so the user can leave whatever the mapping then does. The result tells the caller whether
    // the mapping has taken the recovery on itself.
    Esci->setEnabled(!guidata());
    return automappatura_.recupero(codice);
}

bool T_TPS::dopoRifiuto(int codice, bool)
{
    Esci->setEnabled(!guidata());
    return automappatura_.recupero(codice);
}

// ---- what the mapping shows -------------------------------------------------------

ImpostazioniAutomappatura T_TPS::impostazioni() const
{
    return {ErroreMassimo, CorrezioneIniziale, PercentualeErrore};
}

// Puts the page in its running state: fresh chart, way out greyed, Cancel in the place of Start.
// ripristinata and conclusa are the two ways back from it.
void T_TPS::avviata()
{
    for (QLabel* d : DatoDebug)
        d->setText(QString());
    // the RVM edition's mapping readouts show once a mapping runs
    if (FlagEdizione.RVM && Boxdebug->isHidden()) {
        Boxdebug->show();
        // The page's size has not changed, so Qt would send no event of its own. The layout is
        // called by hand, as the chart's width depends on whether the debug box is shown.
        QResizeEvent e(size(), size());
        resizeEvent(&e); // the chart leaves it its column
    }
    InizializzoGraficoTPS();
    TempoGrafico = -1;
    for (QPushButton* b : {Esci, EsciTar, AvantiTar, IndietroTar, IniTarTPS})
        b->setEnabled(false);
    IniTarTPS->hide();
    AnnullaTPS->show();
    AnnullaTPS->setEnabled(true);
    // Start, which had the keys, has just been hidden. Advanced may be used during a run, so it
    // gets them, unless it is greyed because its panel is open.
    if (Avanzate->isEnabled())
        Avanzate->setFocus();
}

// Takes away what belongs to a run: notice, acceleration box, MAP question and injector row. It
// leaves the page's buttons to ripristinata and conclusa.
void T_TPS::chiusa()
{
    Informo->setText(QString());
    Informo->hide();
    Box3A->hide();
    Lab3Accelerate->setText(QString());
    BoxMAP->setEnabled(false);
    BoxMAP->hide();
    VisualizzoIniettoriTPS(false);
}

// Gives back the buttons as they were before the run. Forward follows avantiBloccato_, so it stays
// locked if no mapping has been concluded on this page yet.
void T_TPS::ripristinata()
{
    const bool g = guidata();
    Esci->setEnabled(!g);
    EsciTar->setEnabled(g);
    AvantiTar->setEnabled(!avantiBloccato_);
    IndietroTar->setEnabled(g);
    IniTarTPS->setEnabled(true);
    IniTarTPS->show();
    AnnullaTPS->setEnabled(false);
    AnnullaTPS->hide();
    OkProseguo->setEnabled(false);
    OkProseguo->hide();
    // the run held the keys on Advanced or Cancel: they go back to the button
    // that started it (Exit, greyed through the run, only had them handed on)
    if (!g)
        DoFuocoAlPasso(IniTarTPS, {Avanzate, AnnullaTPS, OkProseguo, Esci});
}

// The mapping has ended, and from here on forward is open, later resizes and runs included. In the
// guided set-up Exit comes back only if the run was interrupted; after a full one back and forward
// remain.
void T_TPS::conclusa(bool interrotta)
{
    const bool g = guidata();
    avantiBloccato_ = false;
    IniTarTPS->show();
    IniTarTPS->setEnabled(true);
    AnnullaTPS->setEnabled(false);
    AnnullaTPS->hide();
    OkProseguo->setEnabled(false);
    OkProseguo->hide();
    Esci->setEnabled(!g);
    EsciTar->setEnabled(g && interrotta);
    AvantiTar->setEnabled(true);
    IndietroTar->setEnabled(g);
    // in the guided set-up the step is done: the keys move on to forward
    if (g)
        DoFuocoAlPasso(AvantiTar, {Avanzate, IniTarTPS});
    else
        DoFuocoAlPasso(IniTarTPS, {Avanzate, AnnullaTPS, OkProseguo});
}

void T_TPS::messaggio(const QString& t) { Msg_TPS->setText(t); }

void T_TPS::avviso(const QString& t)
{
    // An empty text hides the line, so no separate call is needed to take a notice away.
    Informo->setText(t);
    Informo->setVisible(!t.isEmpty());
}

void T_TPS::datoDebug(int riga, const QString& t)
{
    // A row outside the ten there are is ignored, so the mapping need not know how many the box
    // has.
    if (riga >= 0 && riga < int(DatoDebug.size()))
        DatoDebug[std::size_t(riga)]->setText(t);
}

void T_TPS::mostroValore(ValoreModello v)
{
    switch (v) {
    case ValoreModello::M:
        DatoCalMappa[0]->setText(formato(M()));
        break;
    case ValoreModello::Q:
        DatoCalMappa[1]->setText(formato(Q()));
        break;
    case ValoreModello::C1:
        DatoCalMappa[2]->setText(formato(C1()));
        break;
    case ValoreModello::C2:
        DatoCalMappa[3]->setText(formato(C2()));
        break;
    }
}

// Without a percentage the readout is white and empty, and entro does not count. With one it is
// green when the error is within the limit and red when it is not.
void T_TPS::errore(std::optional<double> percento, bool entro)
{
    QPalette pal = DatiTPS[6]->palette();
    pal.setColor(QPalette::Window, !percento ? QColor(Qt::white) : entro ? QColor(Qt::green) : QColor(Qt::red));
    DatiTPS[6]->setPalette(pal);
    DatiTPS[6]->setText(percento ? formato(*percento, QStringLiteral("#0.0")) : QString());
}

// Yellow asks for the accelerations, accelerata then shows the count after each one,
// accelerateFatte turns the box green and fineAccelerate removes it.
void T_TPS::accelerateChieste()
{
    QPalette pal = TreAccelerate->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 128));
    TreAccelerate->setPalette(pal);
    Box3A->show();
    Lab3Accelerate->setText(QString());
}

// The peaks are set at the time of the last plotted point, so they stand over the live traces
// where they arose. The count is shown even if the chart has no traces.
void T_TPS::accelerata(int conteggio, double piccoMAP, double piccoTempo)
{
    Lab3Accelerate->setText(formato(conteggio, QStringLiteral("#0")));
    if (GraficoTPS->graphCount() >= 10) {
        GraficoTPS->graph(3)->addData(TempoGrafico, piccoMAP);
        GraficoTPS->graph(8)->addData(TempoGrafico, piccoTempo);
    }
}

void T_TPS::accelerateFatte()
{
    QPalette pal = TreAccelerate->palette();
    pal.setColor(QPalette::Window, QColor(128, 255, 128));
    TreAccelerate->setPalette(pal);
}

void T_TPS::fineAccelerate()
{
    Lab3Accelerate->setText(QString());
    Box3A->hide();
}

// Asks the user about the MAP, with the first text when accensione is set and the second when it
// is not. OK goes by tastoOKMAP to rispostaMAP, and Cancel ends the run.
void T_TPS::domandaMAP(bool accensione)
{
    SegnalazioneMAP->setText(testo(accensione ? QStringLiteral("SEGNALAZIONEMAP.0") : QStringLiteral("SEGNALAZIONEMAP.1")));
    BoxMAP->setEnabled(true);
    BoxMAP->show();
    BoxMAP->raise();
    // the question takes the keys: Return answers it, not the button left under it
    if (accensione)
        DoFuocoAlPasso(TastoOKMAP, {Avanzate, AnnullaTPS, IniTarTPS});
    else
        DoFuocoAlPasso(TastoOKMAP, {Avanzate, AnnullaTPS, OkProseguo});
}

// Shows the button okProseguo answers. It stays until pressed, or until ripristinata or conclusa
// removes it at the end of the run.
void T_TPS::chiedoProseguo()
{
    OkProseguo->setEnabled(true);
    OkProseguo->show();
    // the mapping waits for this OK: it takes the keys from the panel's other buttons
    DoFuocoAlPasso(OkProseguo, {Avanzate, AnnullaTPS});
}

} // namespace gasecu
