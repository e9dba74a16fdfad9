/*
 * Builds and runs the page that corrects the gas model by hand, by an idle calibration or by an
 * assisted refinement. The constructor creates the widgets, loads the map image and queues the
 * entry reads; the bars wait until those end. Each live block then enters through bloccoVivo,
 * which refreshes the values and hands the block to the calibration, the refinement or the live
 * charts, in that order. Moves of the bars change the shared D0 fields first and write them to the
 * ECU after. Leaving goes through esci, which queues a closing write whose acknowledgement closes
 * the page.
 */
#include "pages/finetuning/finetuning_page.h"
#include "pages/finetuning/finetuning_recovery.h"

#include "ident/configuration.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/acquisition_blocks.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/live_blocks.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "obd/channels.h"
#include "obd/obd_state.h"
#include "pages/finetuning/finetuning_records.h"
#include "pages/finetuning/gas_model.h"
#include "pages/finetuning/idle_calibration.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "params/builders.h"
#include "params/carburation_model.h"
#include "params/changeover_switch.h"
#include "params/codec.h"
#include "params/flow.h"
#include "params/write_queue.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/files.h"
#include "shell/page_centre.h"
#include "shell/field_write.h"
#include "shell/focus_order.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

// Serves both as the section of the language texts and as the object name of the page.
const QString Sezione = QStringLiteral("ModiLight");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

const QColor BluScuro(0, 0, 128);
const QColor GrigioGrafici(0xC0, 0xC0, 0xC0);
// Index of this page in StatoMenu.PagineModificate, which esci sets or clears.
constexpr int OpzioneMenu = 2;

void ColoreTesto(QWidget* w, const QColor& c)
{
    // Both roles are set because the function serves labels and a check box alike. The palette is
    // copied first, so the other colours stay as they were.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void Coloro(QLabel* l, const QColor& sfondo, const QColor& testo)
{
    // A label does not paint its own background unless told to; without this the red and green
    // states would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, sfondo);
    p.setColor(QPalette::WindowText, testo);
    l->setPalette(p);
}
void Coloro(QLabel* l, gasecu::Colori c) { Coloro(l, ColoreQt(c.sfondo), ColoreQt(c.testo)); }

QFrame* Riquadro(QWidget* genitore, const QString& nome, const QString& titolo, QRect g)
{
    auto* f = new QFrame(genitore);
    f->setObjectName(nome);
    f->setFrameShape(QFrame::StyledPanel);
    ImpostoColoreSfondo(f);
    f->setGeometry(g);
    // The title is a child label of the frame, not part of its border, so fields placed inside
    // must leave room for it at the top.
    auto* t = CreoEtichetta(f, nome + QStringLiteral("_Caption"));
    QFont font = t->font();
    font.setBold(true);
    t->setFont(font);
    t->setText(titolo);
    t->setGeometry(Twip(120), Twip(30), g.width() - Twip(240), Twip(255));
    ColoreTesto(t, Qt::black);
    t->setVisible(!titolo.isEmpty()); // a box without a title leaves its top row to its fields
    return f;
}

// With blu false the label keeps the colour of its palette, as the message lines do.
QLabel* Etichetta(QWidget* genitore, const QString& nome, const QString& t, QRect g, bool blu = true)
{
    auto* l = CreoEtichetta(genitore, nome);
    l->setText(t);
    l->setGeometry(g);
    if (blu)
        ColoreTesto(l, BluScuro);
    return l;
}

QLabel* Valore(QWidget* genitore, const QString& nome, QRect g)
{
    auto* l = CreoEtichetta(genitore, nome);
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(g);
    Coloro(l, Qt::white, Qt::black);
    return l;
}

QPushButton* Pulsante(QWidget* genitore, const QString& nome, const QString& t, QRect g)
{
    auto* b = new QPushButton(genitore);
    b->setObjectName(nome);
    b->setText(t);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setGeometry(g);
    return b;
}

QCustomPlot* Grafico(QWidget* genitore, const QString& nome, QRect g)
{
    auto* c = new QCustomPlot(genitore);
    c->setObjectName(nome);
    c->setGeometry(g);
    c->setBackground(GrigioGrafici);
    c->axisRect()->setBackground(Qt::white);
    return c;
}

// A chart's first profile drawn as channel k of the channel table.
void ImpostoProfilo(QCustomPlot* c, int canale, const QString& formatoAsse)
{
    (void)formatoAsse; // the marks take the decimals of their step
    // The table is indexed directly, so canale must be a valid channel number.
    const Canale& ch = TabellaCanali[std::size_t(canale)];
    c->xAxis->setLabel(TitoloConUnita(NomeCanale(can::CAMPIONI), UnitaCanale(can::CAMPIONI)));
    // the channel's own scale in its unit, a probe's as on every chart
    const bool sonda = canale == can::Lambda1 || canale == can::Lambda2;
    ImpostoTracceGrafico(c, {{NomeCanale(canale), UnitaCanale(canale), ColoreQt(ch.Colore), 1, ch.Minimo, ch.Massimo, sonda}});
    // The charts start with a window of 30; the inset of the refinement panel sets its own 60
    // after this call.
    c->xAxis->setRange(0, 30);
}

// A value above the Y scale raises it to the next hundred, up to the channel's maximum.
void AllargoScala(QCustomPlot* c, int canale, double v)
{
    // The scale grows and does not shrink. With the top at 200 and a maximum of 1000, 250 raises
    // it to 300 and a value of exactly 300 to 400. NaN is turned away first, as comparisons with
    // it are false and it would end up in the range.
    const double massimo = TabellaCanali[std::size_t(canale)].Massimo;
    if (std::isnan(v) || v <= c->yAxis->range().upper || c->yAxis->range().upper >= massimo)
        return;
    c->yAxis->setRange(c->yAxis->range().lower, std::min((std::floor(v / 100) + 1) * 100, massimo));
}

QString Formato(int campo, double v) { return params::TestoFormato(v, CampoD0(campo).Formato); }
QString Intero(double v) { return params::TestoFormato(v, QStringLiteral("#0")); }

// On failure *v is left alone, so callers preset it with the value that is to stand for no
// reading, such as 0 or ValoreMancante.
bool Numero(int canale, double* v = nullptr)
{
    const auto t = ValoreCanale(canale);
    if (!t || !TestoNumerico(*t))
        return false;
    if (v)
        *v = ConvertoTestoInNumero(*t);
    return true;
}

QString TestoOBD(int k)
{
    // A negative position means that this ECU list has no place for the value; it then reads as an
    // empty text.
    const int s = MappaPosizioniOBD[std::size_t(k)];
    return s >= 0 ? Campione[0].ValoreOBD[std::size_t(s)].trimmed() : QString();
}

bool soloRVM() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::TaraturaSoloRVM); }
bool tonRidotto() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::TONMinimoRidotto); }

} // namespace

// The order matters. The three build methods come first because everything after them uses their
// widgets, the channel lists are set before their indices are prepared, and the entry reads start
// when the fields they fill have known contents.
ModiLight::ModiLight(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    CodicePagina = CodiceDi(Pagina::ModiLight);
    // The page can exist without a window around it, so the title is set only when there is one.
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION.0")));
    costruiscoPannelli();
    costruiscoMinimo();
    costruiscoAffinamento();
    resize(Twip(15000), Twip(10000));
    PosizionoFormAlDisegno(this);

    // Point files of an earlier refinement run belong to that run only.
    std::error_code ec;
    // The error code form is used so that a file that is not there raises no exception; the result
    // is not looked at.
    for (const char* f : {"PUNTIAFF.TXT", "PUNTIAFFBENZ.TXT"})
        std::filesystem::remove(CartellaProgramma / f, ec);

    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);
    Commutatore->setEnabled(true);
    barreAttive_ = true;
    // -1 means that no point is drawn yet; puntoGraficiVivi then starts its time at 0.
    tempoGrafici_ = -1;
    AzzeroRichiestaCommutazione();
    const bool calibrazioni = consentoCalibrazioni();
    Aff_Minimo->setEnabled(calibrazioni);
    Aff_Facile->setEnabled(calibrazioni);
    for (QLabel* l : {lblL1, lblL2, lblV1, lblV2})
        l->setVisible(FlagEdizione.RVM);

    // Both groups of channels must be in the list before PreparoIndiciCanali runs on it.
    carburazione::ImpostoCanaliAutomappatura(ListaCanaliRichiesti, 0);
    carburazione::ImpostoCanaliMinimo(ListaCanaliRichiesti, 23);
    PreparoIndiciCanali();
    for (ElencoPIDT* e : {&ElencoPIDLetti, &ElencoPIDInUso, &ElencoPIDNuovo})
        e->azzero();
    auto& c0 = ImmagineParametri.ParametriC0;
    // Gives the three fields 0, 255 and 0, the same bytes as the write queued by avvioLetture. A
    // C0 request built before the first C0 reply thus has defined contents.
    for (int i = 1; i <= 3; ++i)
        c0[i].Valore = c0[i].ValoreLetto = i == 2 ? 255 : 0;
    // the first live block then counts as a change and draws the switch
    ScrivoValoreCanale(can::STATOALIM, QStringLiteral("-1"), 1);
    ScrivoValoreCanale(can::STATOCOM, QStringLiteral("-1"), 1);
    AzzeroCanaliOBD();
    CaricoTestiCanaliOBD();

    caricoDaFile();
    avvioLetture();
    // caricoDaFile enables the frames when it succeeds. They are shut again here, after the reads
    // are queued, and fineIngresso opens them once the model of the ECU is in.
    BoxTar[0]->setEnabled(false);
    BoxTar[1]->setEnabled(false);
}

ModiLight::~ModiLight() = default;

// False in one case out of four: the family keeps calibration to RVM and the edition flag is not
// set. The opening keys follow this wherever they are enabled again.
bool ModiLight::consentoCalibrazioni() const { return !soloRVM() || FlagEdizione.RVM; }

// ---- building ---------------------------------------------------------------------

void ModiLight::costruiscoPannelli()
{
    SegnalazioneStrategie = Etichetta(this, QStringLiteral("SegnalazioneStrategie"),
                                      testo(QStringLiteral("SEGNALAZIONESTRATEGIE.CAPTION")),
                                      QRect(Twip(360), Twip(60), Twip(14280), Twip(495)), false);
    SegnalazioneStrategie->setWordWrap(true);
    SegnalazioneStrategie->setAlignment(Qt::AlignCenter);

    // The two correction frames with the changeover switch between them.
    for (int i = 0; i < 2; ++i) {
        // The frames start at 360 and 360 + 8400 = 8760 and are 5880 wide. That leaves 6240 to
        // 8760 free between them for the switch, which stands at 6600 to 8400.
        BoxTar[std::size_t(i)] =
            Riquadro(this, QStringLiteral("BoxTar_%1").arg(i), testo(QStringLiteral("BOXTAR.%1").arg(i)),
                     QRect(Twip(360 + 8400 * i), Twip(600), Twip(5880), Twip(1800)));
    }
    // Builds one bar with its value box and two captions. It takes caption lab and lab + 1, so the
    // two calls use 0 and 1, then 2 and 3; a third bar would need captions from 4 on.
    auto barra = [&](QFrame* f, const char* nome, int dato, int lab) {
        auto* b = new QScrollBar(Qt::Horizontal, f);
        b->setObjectName(QString::fromLatin1(nome));
        b->setRange(MinimoBarra, MassimoBarra);
        b->setSingleStep(1);
        b->setPageStep(10);
        b->setGeometry(Twip(120), Twip(720), Twip(4200), Twip(300));
        DatoDC[std::size_t(dato)] = Valore(f, QStringLiteral("DatoDC_%1").arg(dato),
                                           QRect(Twip(4440), Twip(720), Twip(1200), Twip(300)));
        LabB[std::size_t(lab)] = Etichetta(f, QStringLiteral("LabB_%1").arg(lab),
                                           testo(QStringLiteral("LABB.%1").arg(lab)),
                                           QRect(Twip(120), Twip(360), Twip(5520), Twip(300)));
        LabB[std::size_t(lab + 1)] = Etichetta(f, QStringLiteral("LabB_%1").arg(lab + 1),
                                               testo(QStringLiteral("LABB.%1").arg(lab + 1)),
                                               QRect(Twip(120), Twip(1050), Twip(4200), Twip(255)));
        LabB[std::size_t(lab + 1)]->setAlignment(Qt::AlignCenter);
        return b;
    };
    ModiQD = barra(BoxTar[0], "ModiQD", 3, 0);
    ModiM = barra(BoxTar[1], "ModiM", 0, 2);
    // Connected after the bars are built, so that setting their range cannot already start a write
    // to the ECU.
    connect(ModiQD, &QScrollBar::valueChanged, this, &ModiLight::cambioModiQD);
    connect(ModiM, &QScrollBar::valueChanged, this, &ModiLight::cambioModiM);
    Aff_Minimo = Pulsante(BoxTar[0], QStringLiteral("Aff_Minimo"), testo(QStringLiteral("AFF_MINIMO.CAPTION")),
                          QRect(Twip(120), Twip(1350), Twip(5640), Twip(360)));
    Aff_Facile = Pulsante(BoxTar[1], QStringLiteral("Aff_Facile"), testo(QStringLiteral("AFF_FACILE.CAPTION")),
                          QRect(Twip(120), Twip(1350), Twip(5640), Twip(360)));

    Commutatore = CreoEtichetta(this, QStringLiteral("Commutatore"));
    Commutatore->setGeometry(Twip(6600), Twip(600), Twip(1800), Twip(1800));
    Commutatore->setScaledContents(true);
    // A label has no click signal; eventFilter picks the mouse press up from here.
    Commutatore->installEventFilter(this);

    Segnalazione = Etichetta(this, QStringLiteral("Segnalazione"), QString(),
                             QRect(Twip(360), Twip(2460), Twip(14280), Twip(360)), false);
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);

    // Fuel trims of the petrol ECU, bank 1 and bank 2.
    for (int b = 0; b < 2; ++b) {
        Correttori[std::size_t(b)] = Riquadro(this, QStringLiteral("Correttori_%1").arg(b), QString(),
                                              QRect(Twip(360 + 8400 * b), Twip(2880), Twip(5880), Twip(1020)));
        for (int j = 0; j < 2; ++j) {
            // Bank and row give one index: bank 1, row 0 is 2. abilitoCorrettori and
            // bloccoAcquisizione use the same numbering, with OBD channel k + 3.
            const int k = 2 * b + j;
            QFrame* f = Correttori[std::size_t(b)];
            LabCorr[std::size_t(k)] = Etichetta(f, QStringLiteral("LabCorr_%1").arg(k),
                                                testo(QStringLiteral("LABCORR.%1").arg(k)),
                                                QRect(Twip(120), Twip(240 + 360 * j), Twip(3600), Twip(300)));
            DatoCorrettore[std::size_t(k)] = Valore(f, QStringLiteral("DatoCorrettore_%1").arg(k),
                                                    QRect(Twip(3840), Twip(240 + 360 * j), Twip(1200), Twip(300)));
            UMisC[std::size_t(k)] = Etichetta(f, QStringLiteral("UMisC_%1").arg(k),
                                              testo(QStringLiteral("UMISC.CAPTION")),
                                              QRect(Twip(5160), Twip(240 + 360 * j), Twip(600), Twip(300)));
        }
        // Disabled until abilitoCorrettori finds a matching PID among those in use.
        Correttori[std::size_t(b)]->setEnabled(false);
    }
    Avanzate = Pulsante(this, QStringLiteral("Avanzate"), tasto("AVANZATE"),
                        QRect(Twip(6600), Twip(3150), Twip(1800), Twip(495)));
    MisuraTastoAvanzate(Avanzate);
    connect(Avanzate, &QPushButton::clicked, this, &ModiLight::avanzate);

    // Live values in two columns: name, value, unit.
    for (int j = 0; j < 6; ++j) {
        // Index 4 stands in column 1, row 1. The order must match the channel list in
        // bloccoAcquisizione, which fills the boxes by the same index.
        const int col = j / 3, riga = j % 3;
        const int x = Twip(360 + 8400 * col), y = Twip(4020 + 360 * riga);
        Labdc[std::size_t(j)] = Etichetta(this, QStringLiteral("Labdc_%1").arg(j),
                                          testo(QStringLiteral("LABDC.%1").arg(j)),
                                          QRect(x, y, Twip(3000), Twip(300)));
        DatoM[std::size_t(j)] = Valore(this, QStringLiteral("DatoM_%1").arg(j),
                                       QRect(x + Twip(3000), y, Twip(1200), Twip(300)));
        // The units take LabTT 11 to 16; the advanced panel takes 0 to 10 and 17. The numbers must
        // stay apart, as they share one array.
        LabTT[std::size_t(j + 11)] = Etichetta(this, QStringLiteral("LabTT_%1").arg(j + 11),
                                               testo(QStringLiteral("LABTT.%1").arg(j + 11)),
                                               QRect(x + Twip(4300), y, Twip(1100), Twip(300)));
        if (riga == 2)
            for (QWidget* w : std::initializer_list<QWidget*>{Labdc[std::size_t(j)], DatoM[std::size_t(j)],
                                                              LabTT[std::size_t(j + 11)]})
                w->setVisible(FlagEdizione.RVM);
    }

    GRAFICOTON = Grafico(this, QStringLiteral("GRAFICOTON"), QRect(Twip(360), Twip(5160), Twip(6900), Twip(3600)));
    GraficoLambda =
        Grafico(this, QStringLiteral("GraficoLambda"), QRect(Twip(7740), Twip(5160), Twip(6900), Twip(3600)));
    ImpostoProfilo(GRAFICOTON, can::TONINJB, QStringLiteral("#0"));
    ImpostoProfilo(GraficoLambda, can::Lambda1, FormatoCanale(can::Lambda1));

    Esci = Pulsante(this, QStringLiteral("Esci"), tasto("ESCI"), QRect(Twip(6600), Twip(9000), Twip(1695), Twip(495)));
    Esci->setToolTip(QStringLiteral("ESC"));
    connect(Esci, &QPushButton::clicked, this, &ModiLight::esci);

    // The advanced panel: conditions for gas and the model's values.
    BoxMolt = Riquadro(this, QStringLiteral("BoxMolt"), testo(QStringLiteral("BOXMOLT.0")),
                       QRect(Twip(3000), Twip(2880), Twip(9000), Twip(3300)));
    const int righe[5] = {0, 1, 2, 3, 4};
    // the pressure difference and the gas temperature with their channels' units
    const int unitaRiga[5] = {can::DELTAPRESSIONE, -1, -1, can::TEMPGAS, -1};
    for (int i : righe) {
        LabTT[std::size_t(i)] = Etichetta(BoxMolt, QStringLiteral("LabTT_%1").arg(i),
                                          TitoloConUnita(testo(QStringLiteral("LABTT.%1").arg(i)),
                                                         unitaRiga[i] < 0 ? QString() : UnitaCanale(unitaRiga[i])),
                                          QRect(Twip(120), Twip(360 + 360 * i), Twip(2760), Twip(300)));
        DatoTT2[std::size_t(i)] = Valore(BoxMolt, QStringLiteral("DatoTT2_%1").arg(i),
                                         QRect(Twip(2880), Twip(360 + 360 * i), Twip(1500), Twip(300)));
    }
    // the wait after ignition as the share of it gone, the coolant as its
    // temperature on the way to its threshold (ScalaTemperaturaAcqua)
    const QString unitaBarra[2] = {LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_1")),
                                   UnitaCanale(can::TEMPERATURAH2O)};
    for (int i = 0; i < 2; ++i) {
        LabTT[std::size_t(5 + i)] = Etichetta(BoxMolt, QStringLiteral("LabTT_%1").arg(5 + i),
                                              TitoloConUnita(testo(QStringLiteral("LABTT.%1").arg(5 + i)), unitaBarra[i]),
                                              QRect(Twip(120), Twip(2160 + 360 * i), Twip(2700), Twip(300)));
        // The bar and the box created below it have the same place. bloccoTemperature shows the
        // bar while the condition is still being reached and the box once it is met, so just one
        // of the two is visible.
        BarraTT2[std::size_t(i)] = new QProgressBar(BoxMolt);
        BarraTT2[std::size_t(i)]->setObjectName(QStringLiteral("BarraTT2_%1").arg(i));
        BarraTT2[std::size_t(i)]->setRange(0, 100);
        BarraTT2[std::size_t(i)]->setAlignment(Qt::AlignCenter);
        // the coolant's bar reads its temperature, none before the first reading
        BarraTT2[std::size_t(i)]->setFormat(i == 0 ? QStringLiteral("%p") : TestoMancante);
        BarraTT2[std::size_t(i)]->setGeometry(Twip(2880), Twip(2160 + 360 * i), Twip(1500), Twip(300));
        TT2Color[std::size_t(i)] = Valore(BoxMolt, QStringLiteral("TT2Color_%1").arg(i),
                                          QRect(Twip(2880), Twip(2160 + 360 * i), Twip(1500), Twip(300)));
        Coloro(TT2Color[std::size_t(i)], Qt::green, Qt::black);
        TT2Color[std::size_t(i)]->hide();
    }
    // Pairs of caption index and value index. -1 marks the last row, whose value is the typed
    // field DatoTOn and not a label.
    const int modello[4][2] = {{7, 1}, {8, 4}, {9, 5}, {10, -1}};
    for (int r = 0; r < 4; ++r) {
        const int lab = modello[r][0], dato = modello[r][1];
        // the petrol time typed in its box has its unit in its caption, as the gas time above it
        LabTT[std::size_t(lab)] = Etichetta(BoxMolt, QStringLiteral("LabTT_%1").arg(lab),
                                            lab == 10 ? TitoloConUnita(testo(QStringLiteral("LABTT.10")),
                                                                       UnitaCanale(can::TONINJB))
                                                      : testo(QStringLiteral("LABTT.%1").arg(lab)),
                                            QRect(Twip(4560), Twip(360 + 360 * r), Twip(2700), Twip(300)));
        // Made without a geometry: its place depends on the widest caption, known after all four
        // exist. The loop further down sets it.
        if (dato >= 0)
            DatoDC[std::size_t(dato)] = Valore(BoxMolt, QStringLiteral("DatoDC_%1").arg(dato), QRect());
    }
    DatoTOn = new QLineEdit(BoxMolt);
    DatoTOn->setObjectName(QStringLiteral("DatoTOn"));
    // lasciatoTONMin reads this limit back to choose how many characters a number may take.
    DatoTOn->setMaxLength(5);
    DatoTOn->setAlignment(Qt::AlignRight);
    DatoTOn->setToolTip(testo(QStringLiteral("DATOTON.TOOLTIPTEXT")));
    // Focus and key events of the field pass through eventFilter, which checks the typing and
    // starts the write.
    DatoTOn->installEventFilter(this);
    // the right column's captions as wide as the longest, its values after them
    int largoModello = Twip(2700);
    for (const auto& m : modello)
        largoModello = std::max(largoModello, LabTT[std::size_t(m[0])]->sizeHint().width());
    const int xModello = Twip(4560) + largoModello + Twip(60);
    // What the captions leave of the 9000 wide box, less a margin of 120, held between 900 and
    // 1200. A long translation thus narrows the value boxes, down to 900.
    const int largoValoreModello = std::clamp(Twip(9000) - Twip(120) - xModello, Twip(900), Twip(1200));
    for (int r = 0; r < 4; ++r) {
        const int lab = modello[r][0], dato = modello[r][1];
        LabTT[std::size_t(lab)]->resize(largoModello, Twip(300));
        QWidget* valore = dato >= 0 ? static_cast<QWidget*>(DatoDC[std::size_t(dato)]) : DatoTOn;
        valore->setGeometry(xModello, Twip(360 + 360 * r), largoValoreModello, Twip(300));
    }
    LabTT[17] = Etichetta(BoxMolt, QStringLiteral("LabTT_17"), testo(QStringLiteral("LABTT.17")),
                          QRect(Twip(8550), Twip(1440), Twip(420), Twip(300)));
    LabTT[17]->hide(); // its unit stands in the caption
    OKErr = Pulsante(BoxMolt, QStringLiteral("OKErr"), tasto("OK"), QRect(Twip(6000), Twip(2640), Twip(1800), Twip(495)));
    connect(OKErr, &QPushButton::clicked, this, &ModiLight::okErr);
    BoxMolt->hide();
    // Hidden and disabled go together for each panel, because some methods ask isVisible and
    // others isEnabled to learn whether it is open.
    BoxMolt->setEnabled(false);
}

void ModiLight::costruiscoMinimo()
{
    BoxMinimo = Riquadro(this, QStringLiteral("BoxMinimo"), testo(QStringLiteral("BOXMINIMO.CAPTION")),
                         QRect(Twip(3000), Twip(600), Twip(9000), Twip(3000)));
    for (int i = 0; i < 2; ++i)
        LabIniettori[std::size_t(i)] = Etichetta(BoxMinimo, QStringLiteral("LabIniettori_%1").arg(i),
                                                 testo(QStringLiteral("LABINIETTORI.%1").arg(i)),
                                                 QRect(Twip(120), Twip(360 + 720 * i), Twip(1800), Twip(300)));
    // Eight boxes are made whatever the engine; aproMinimo shows as many as there are cylinders.
    for (int i = 0; i < 8; ++i) {
        Cilindro[std::size_t(i)] = CreoEtichetta(BoxMinimo, QStringLiteral("Cilindro_%1").arg(i));
        Cilindro[std::size_t(i)]->setFrameShape(QFrame::Box);
        Cilindro[std::size_t(i)]->setGeometry(Twip(2040 + 480 * i), Twip(360), Twip(360), Twip(300));
        Coloro(Cilindro[std::size_t(i)], Qt::red, Qt::black);
        LabCil[std::size_t(i)] = Etichetta(BoxMinimo, QStringLiteral("LabCil_%1").arg(i), QString::number(i + 1),
                                           QRect(Twip(2040 + 480 * i), Twip(690), Twip(360), Twip(255)));
        LabCil[std::size_t(i)]->setAlignment(Qt::AlignCenter);
    }
    DatoErrore = Valore(BoxMinimo, QStringLiteral("DatoErrore"), QRect(Twip(2040), Twip(1080), Twip(1200), Twip(300)));
    SegnalazioneMinimo = Etichetta(BoxMinimo, QStringLiteral("SegnalazioneMinimo"), QString(),
                                   QRect(Twip(120), Twip(1560), Twip(8760), Twip(495)), false);
    SegnalazioneMinimo->setWordWrap(true);
    SegnalazioneMinimo->setAlignment(Qt::AlignCenter);
    TastoStartM = Pulsante(BoxMinimo, QStringLiteral("TastoStartM"), tasto("TASTOSTART.0"),
                           QRect(Twip(2400), Twip(2280), Twip(1800), Twip(495)));
    // Stop has the same place as Start. statoTasti shows one and hides the other.
    TastoStopM = Pulsante(BoxMinimo, QStringLiteral("TastoStopM"), tasto("TASTOSTOP.0"),
                          QRect(Twip(2400), Twip(2280), Twip(1800), Twip(495)));
    TastoChiudiM = Pulsante(BoxMinimo, QStringLiteral("TastoChiudiM"), tasto("CHIUDI"),
                            QRect(Twip(4800), Twip(2280), Twip(1800), Twip(495)));
    TastoStopM->hide();
    TastoStopM->setEnabled(false);
    connect(Aff_Minimo, &QPushButton::clicked, this, &ModiLight::aproMinimo);
    // The buttons go straight to the calibration engine, which calls back into this page for its
    // messages and for the state of the keys.
    connect(TastoStartM, &QPushButton::clicked, this, [this] { minimo_.avvio(); });
    connect(TastoStopM, &QPushButton::clicked, this, [this] { minimo_.fermo(); });
    connect(TastoChiudiM, &QPushButton::clicked, this, &ModiLight::chiudoMinimo);
    BoxMinimo->hide();
    BoxMinimo->setEnabled(false);
}

void ModiLight::costruiscoAffinamento()
{
    BoxAffi = Riquadro(this, QStringLiteral("BoxAffi"), testo(QStringLiteral("BOXAFFI.CAPTION")),
                       QRect(Twip(360), Twip(2460), Twip(14280), Twip(7035)));
    GraficoAffinamento = Grafico(BoxAffi, QStringLiteral("GraficoAffinamento"),
                                 QRect(Twip(360), Twip(360), Twip(13560), Twip(5400)));
    // the lambda inset in the top right corner, large enough for its titles and ticks
    GraficoLambdaAff = Grafico(BoxAffi, QStringLiteral("GraficoLambdaAff"),
                               QRect(Twip(8490), Twip(480), Twip(4800), Twip(2400)));
    ImpostoProfilo(GraficoLambdaAff, can::Lambda1, FormatoCanale(can::Lambda1));
    GraficoLambdaAff->xAxis->setRange(0, 60);
    // The rest of the code addresses the graphs by number, so the chart is emptied and then given
    // exactly three: 0 for petrol points, 1 for gas points, 2 for the vertical line at the latest
    // point.
    GraficoAffinamento->clearGraphs();
    const Canale& ton = TabellaCanali[std::size_t(can::TONINJB)];
    for (int p = 0; p < 3; ++p) {
        QCPGraph* g = GraficoAffinamento->addGraph();
        g->setLineStyle(p == 2 ? QCPGraph::lsLine : QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
        g->setPen(QPen(p == 0 ? ColoreQt(ton.Colore) : p == 1 ? QColor(Qt::blue) : QColor(Qt::black)));
    }
    GraficoAffinamento->graph(2)->setVisible(false);
    // The upper end is provisional; caricoDaFile replaces it with the maximum that comes with the
    // map image.
    GraficoAffinamento->xAxis->setRange(100, 1000);
    // the petrol points read and the gas points as the model redraws them, both in ms
    const QString ms = UnitaCanale(can::TONINJB);
    GraficoAffinamento->graph(0)->setName(TitoloConUnita(NomeCanale(can::TONINJB), ms));
    GraficoAffinamento->graph(1)->setName(TitoloConUnita(NomeCanale(can::TONINJG), ms));
    GraficoAffinamento->yAxis->setLabel(TitoloConUnita(NomeCanale(can::TONINJB), ms));
    GraficoAffinamento->xAxis->setLabel(TitoloConUnita(NomeCanale(can::MAP), UnitaCanale(can::MAP)));
    ImpostoTacchetteTonde(GraficoAffinamento->xAxis);
    ImpostoTacchetteTonde(GraficoAffinamento->yAxis);
    // addGraph puts a graph into the chart's own legend by default. They are taken out here, as
    // LegendaSopra is given the two kinds of points and the cursor is not to be listed.
    for (int p = 0; p < 3; ++p)
        GraficoAffinamento->graph(p)->removeFromLegend();
    QCPLegend* legenda = LegendaSopra(GraficoAffinamento, GraficoAffinamento->axisRect(),
                                      {GraficoAffinamento->graph(0), GraficoAffinamento->graph(1)});
    // both charts draw while the refinement acquires
    MotivoSenzaTracce(GraficoAffinamento, GraficoAffinamento->axisRect(), testo(QStringLiteral("GRAFICO_VUOTO_AFF")));
    MotivoSenzaTracce(GraficoLambdaAff, GraficoLambdaAff->axisRect(), testo(QStringLiteral("GRAFICO_VUOTO_AFF")));
    // the inset stands under the main chart's legend, never over it, however
    // many rows the legend takes
    if (legenda)
        connect(GraficoAffinamento, &QCustomPlot::afterLayout, GraficoLambdaAff, [this, legenda, alto = GraficoLambdaAff->y()] {
            // alto holds the place given at construction, so the inset moves down for a tall
            // legend and comes back up to that place, but no higher.
            GraficoLambdaAff->move(GraficoLambdaAff->x(),
                                   std::max(alto, GraficoAffinamento->y() + legenda->outerRect().bottom() + Twip(60)));
        });
    const int y = Twip(6300);
    StartAcq = Pulsante(BoxAffi, QStringLiteral("StartAcq"), tasto("TASTOSTART.0"),
                        QRect(Twip(6240), y, Twip(1800), Twip(495)));
    StopAcq = Pulsante(BoxAffi, QStringLiteral("StopAcq"), tasto("TASTOSTOP.0"),
                       QRect(Twip(6240), y, Twip(1800), Twip(495)));
    Chiudi = Pulsante(BoxAffi, QStringLiteral("Chiudi"), tasto("CHIUDI"), QRect(Twip(8490), y, Twip(1800), Twip(495)));
    CancellaG = Pulsante(BoxAffi, QStringLiteral("CancellaG"), tasto("CANCELLA"),
                         QRect(Twip(3990), y, Twip(1800), Twip(495)));
    StopAcq->hide();
    StopAcq->setEnabled(false);
    connect(Aff_Facile, &QPushButton::clicked, this, &ModiLight::aproAffinamento);
    connect(StartAcq, &QPushButton::clicked, this, &ModiLight::startAcq);
    connect(StopAcq, &QPushButton::clicked, this, &ModiLight::stopAcq);
    connect(CancellaG, &QPushButton::clicked, this, &ModiLight::cancellaG);
    connect(Chiudi, &QPushButton::clicked, this, &ModiLight::chiudiAffinamento);
    // Without a loop service there is no timer and ridisegno_ stays null, which is why each use of
    // it is tested first.
    if (servizi().loop) {
        // The timer delays the redraw of the gas points. richiestaRidisegno restarts it and
        // ridisegnoPuntiGas switches it off as it fires, so it works as a single shot.
        ridisegno_ = servizi().loop->createTimer();
        ridisegno_->setInterval(1000);
        ridisegno_->setHandler([this] { ridisegnoPuntiGas(); });
    }
    lblL1 = Etichetta(BoxAffi, QStringLiteral("lblL1"), QString(), QRect(Twip(11000), y, Twip(1400), Twip(255)));
    lblV1 = Etichetta(BoxAffi, QStringLiteral("lblV1"), QString(), QRect(Twip(11000), y + Twip(255), Twip(1400), Twip(255)));
    lblL2 = Etichetta(BoxAffi, QStringLiteral("lblL2"), QString(), QRect(Twip(12500), y, Twip(1400), Twip(255)));
    lblV2 = Etichetta(BoxAffi, QStringLiteral("lblV2"), QString(), QRect(Twip(12500), y + Twip(255), Twip(1400), Twip(255)));
    for (int i = 0; i < 2; ++i) {
        Legenda[std::size_t(i)] = Etichetta(BoxAffi, QStringLiteral("Legenda_%1").arg(i),
                                            testo(QStringLiteral("LEGENDA.%1").arg(i)),
                                            QRect(Twip(240), y + Twip(255) * i, Twip(3600), Twip(255)));
        Legenda[std::size_t(i)]->setVisible(FlagEdizione.RVM);
    }
    MAFPresente = new QCheckBox(BoxAffi);
    MAFPresente->setObjectName(QStringLiteral("MAFPresente"));
    MAFPresente->setText(testo(QStringLiteral("MAFPRESENTE.CAPTION")));
    MAFPresente->setGeometry(Twip(240), y - Twip(420), Twip(3600), Twip(300));
    // The box reports an option of the model, set by caricoDaFile; clicks pass through it.
    MAFPresente->setAttribute(Qt::WA_TransparentForMouseEvents);
    ColoreTesto(MAFPresente, BluScuro);
    BoxAffi->hide();
    BoxAffi->setEnabled(false);
    // Tab goes round an open calibration panel: the bars beside it stay enabled
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        // The first visible panel that handles the key ends the search; with neither open, or when
        // neither takes it, the key goes on its normal way.
        for (QWidget* p : {static_cast<QWidget*>(BoxMinimo), static_cast<QWidget*>(BoxAffi)})
            if (p->isVisible() && TabDentroIlRiquadro(p, e))
                return true;
        return false;
    });
}

// ---- opening ------------------------------------------------------------------

void ModiLight::caricoDaFile()
{
    // What the page opens with is its reference, whether or not an earlier visit kept changes.
    QString errore;
    // No result means that the model was not loaded: the chart scale, the check box and the bars
    // keep their state. The cause is logged when there is a text for it.
    const std::optional<double> massimo = CaricoModiLightDaFile(PercorsoImmagineMappa(), true, &errore);
    if (!massimo) {
        if (!errore.isEmpty())
            qWarning().noquote() << "map image:" << errore;
        return;
    }
    massimoGraficoAff_ = *massimo;
    GraficoAffinamento->xAxis->setRange(GraficoAffinamento->xAxis->range().lower, massimoGraficoAff_);
    // Bits 6 and 7 form a number from 0 to 3 and the box stands for 2: 80 hex gives 128 / 64 = 2
    // and checks it, C0 hex gives 3 and does not.
    MAFPresente->setChecked(((int(CampoD0(campod0::ParolaOpzioni4).Valore) & 192) / 64) == 2);
    if (ModoFile)
        posizionoBarre(0, 0);
    visualizzoModello();
    BoxTar[0]->setEnabled(true);
    BoxTar[1]->setEnabled(true);
}

// Sets up all traffic of the page: one request repeated in the cycle, and a list of five entries
// sent once on entry. Replies to the list are handled by the continuations registered for this
// page, replies to the cycle by bloccoVivo.
void ModiLight::avvioLetture()
{
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::Acquisizione))}, TipoRichiesta::Interrogazione);
    AzzeroLista(Lista::Lettura);
    // C0's read sets the data of the write after it (its working copy).
    const Bytes letture[] = {RichiestaLettura(idlocale::BloccoD0), RichiestaLettura(idlocale::MascheraIniettori), RichiestaLettura(idlocale::BloccoC0),
                             RichiestaScrittura(idlocale::BloccoC0, {0x00, 0xFF, 0x00}), RichiestaLettura(idlocale::ElencoPIDOBD)};
    CodaRichieste coda(Lista::Lettura);
    // All five carry the same code. The continuations accept the replies by it, and it brings the
    // end of the list to fineIngresso through scritturaFinita.
    for (const Bytes& m : letture)
        coda.metto(m, codicemodilight::Lettura);
    // Emptied so that no write from before can go out on this page.
    SvuotoLista(Lista::Scrittura);
    coda.avvio();
}

// Common end of the entry, whether or not the parameter blocks came in. Without them the page and
// its bars open but Advanced is left as it is.
void ModiLight::fineIngresso(bool bloccoParametri)
{
    visualizzoModello();
    AbilitoConservandoFuoco(this, true);
    // The entry can end while a panel is open; enabling the bars then would let a move change the
    // model in the middle of a calibration or refinement.
    if (!minimo_.inCorso() && !BoxAffi->isEnabled()) {
        BoxTar[0]->setEnabled(true);
        BoxTar[1]->setEnabled(true);
    }
    if (bloccoParametri && !BoxMolt->isVisible())
        Avanzate->setEnabled(true);
}

void ModiLight::lettureFinite() { fineIngresso(true); }
void ModiLight::abilito() { fineIngresso(false); }

void ModiLight::abilitoCorrettori()
{
    // Everything is shut first, so a PID that is no longer in use does not leave its row enabled.
    for (QFrame* f : Correttori)
        f->setEnabled(false);
    for (int k = 0; k < 4; ++k)
        for (QWidget* w : std::initializer_list<QWidget*>{LabCorr[std::size_t(k)], DatoCorrettore[std::size_t(k)],
                                                          UMisC[std::size_t(k)]})
            w->setEnabled(false);
    for (int i = 0; i < ElencoPIDInUso.usati(); ++i) {
        const int canale = CanalePID(ElencoPIDInUso.PID[std::size_t(i)]);
        if (canale < 3 || canale > 6)
            continue;
        // Channels 3 to 6 become rows 0 to 3, two to a frame: channel 5 gives row 2 and frame 1.
        // One PID in use is enough to enable its frame, but the other row stays disabled.
        const int k = canale - 3;
        Correttori[std::size_t(k / 2)]->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*>{LabCorr[std::size_t(k)], DatoCorrettore[std::size_t(k)],
                                                          UMisC[std::size_t(k)]})
            w->setEnabled(true);
    }
}

void ModiLight::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

// Called by the continuations when a write or a list is through, with its request code. An
// ordinary write gives the bars back, unless a calibration runs or the refinement panel is open,
// since those keep them shut themselves.
void ModiLight::scritturaFinita(int c)
{
    if (c == codiceminimo::Arresto) {
        minimo_.arrestoConcluso();
    } else if (c == codicemodilight::Lettura) {
        fineIngresso(true);
    } else if (c == codicemodilight::Scrittura && !minimo_.inCorso() && !BoxAffi->isEnabled()) {
        BoxTar[0]->setEnabled(true);
        BoxTar[1]->setEnabled(true);
    }
}

bool ModiLight::dopoTimeout(int)
{
    // After a time-out both corrections return to 0. The result tells the caller whether the page
    // dealt with it: true when a running calibration was ended here, false otherwise.
    CorrezioneQD = 0;
    CorrezioneM = 0;
    if (!minimo_.inCorso())
        return false;
    minimo_.termino(true);
    return true;
}

bool ModiLight::dopoRifiuto(int, bool)
{
    Segnalazione->clear();
    BoxTar[0]->setEnabled(true);
    BoxTar[1]->setEnabled(true);
    // a refused write leaves the engine nothing to wait for
    return minimo_.rifiuto();
}

// ---- idle calibration frame -----------------------------------------------------

void ModiLight::aproMinimo()
{
    // On families with this capacity the calibration depends on bit 1 of the second options word:
    // 02 lets the panel open, 01 shows the message and returns.
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::MinimoConOpzione) &&
        !(int(CampoD0(campod0::ParolaOpzioni2).Valore) & 2)) {
        Segnalazione->setText(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_91")));
        return;
    }
    // A model with M at 0 gives nothing to work on, so the panel stays shut, without a message.
    if (CampoD0(campod0::M).Valore == 0)
        return;
    Segnalazione->clear();
    SegnalazioneMinimo->clear();
    BoxMinimo->move(width() / 2 - BoxMinimo->width() / 2, BoxTar[0]->y());
    // Boxes 0 to n - 1 are shown; more than eight cylinders simply show all eight.
    const int n = int(CampoD0(campod0::NumeroCilindri).Valore);
    for (int i = 0; i < 8; ++i) {
        Cilindro[std::size_t(i)]->setVisible(i < n);
        LabCil[std::size_t(i)]->setVisible(i < n);
    }
    // Clears the error left by an earlier run; without a percentage the second argument has no
    // effect.
    erroreMinimo(std::nullopt, true);
    BoxMinimo->setEnabled(true);
    BoxMinimo->show();
    BoxMinimo->raise();
    Aff_Facile->setEnabled(false);
    Aff_Minimo->setEnabled(false);
    // the panel covers Advanced: the keys stay in the panel, on its first button
    Avanzate->setEnabled(false);
    // With Exit disabled, esci returns at once, so the panel must be closed before the page.
    Esci->setEnabled(false);
    TastoStartM->setFocus(Qt::OtherFocusReason);
}

void ModiLight::chiudoMinimo()
{
    // Undoes what aproMinimo and statoTasti shut. The two calibration keys come back only where
    // consentoCalibrazioni allows them.
    BoxTar[0]->setEnabled(true);
    BoxTar[1]->setEnabled(true);
    const bool c = consentoCalibrazioni();
    Aff_Minimo->setEnabled(c);
    Aff_Facile->setEnabled(c);
    Esci->setEnabled(true);
    Avanzate->setEnabled(true);
    BoxMinimo->setEnabled(false);
    BoxMinimo->hide();
    // the keys go back to the button that opened the panel
    (c ? static_cast<QWidget*>(Aff_Minimo) : Avanzate)->setFocus(Qt::OtherFocusReason);
}

void ModiLight::segnalazioneMinimo(const QString& chiave) { SegnalazioneMinimo->setText(testo(chiave)); }

void ModiLight::erroreMinimo(std::optional<double> percento, bool entro)
{
    // No percentage means no result yet: an empty white box, unlike a result of 0, which is shown
    // and coloured.
    if (!percento) {
        DatoErrore->clear();
        Coloro(DatoErrore, Qt::white, Qt::black);
        return;
    }
    DatoErrore->setText(params::TestoFormato(*percento, QStringLiteral("#0.0")));
    Coloro(DatoErrore, entro ? Qt::green : Qt::red, Qt::black);
}

// Called to show the corrections as they now stand. Unlike visualizzoModello it does not work the
// idle point out again; it takes QDMinGas as it is and does not look at ModoFile.
void ModiLight::mostroModello()
{
    DatoDC[1]->setText(Formato(campod0::Q, CampoD0(campod0::Q).Valore));
    DatoDC[3]->setText(Intero(CorrezioneQD));
    DatoDC[0]->setText(Intero(CorrezioneM));
    posizionoBarre(CorrezioneQD, CorrezioneM);
    DatoDC[5]->setText(Formato(campod0::M, CampoD0(campod0::M).Valore));
    // QDMinGas counts in 1/1024 ms, so 2560 is shown as 2.5 ms with two decimals.
    DatoDC[4]->setText(params::TestoFormato(QDMinGas / 1024, QStringLiteral("#0.00")));
    DatoTOn->setText(Formato(campod0::TONMinGas, TONMinGasInMillisecondi(CampoD0(campod0::TONMinGas))));
}

void ModiLight::statoTasti(bool stopOfferto)
{
    // Start and Stop stand in one place: the keys on the one that goes pass to the other
    const bool passo = TieneITasti(stopOfferto ? TastoStartM : TastoStopM);
    // The focus was looked up before this line because disabling or hiding a widget takes the
    // focus away from it.
    TastoStopM->setEnabled(stopOfferto);
    TastoStopM->setVisible(stopOfferto);
    TastoStartM->setEnabled(!stopOfferto);
    TastoStartM->setVisible(!stopOfferto);
    TastoChiudiM->setEnabled(!stopOfferto);
    BoxTar[0]->setEnabled(!stopOfferto);
    BoxTar[1]->setEnabled(!stopOfferto);
    DatoTOn->setReadOnly(stopOfferto);
    // Stop takes the focus whenever a run starts. Start gets it back only if Stop had it, so a
    // user who has moved elsewhere is left there.
    if (stopOfferto)
        TastoStopM->setFocus();
    else if (passo)
        TastoStartM->setFocus(Qt::OtherFocusReason);
}

void ModiLight::mostroImmagine(int indice) { MostroImmagineComm(Commutatore, indice); }

// ---- model ----------------------------------------------------------------------

void ModiLight::posizionoBarre(int qd, int m)
{
    // setValue emits valueChanged at once when the value differs. The flag makes cambioModiQD and
    // cambioModiM return; without it, merely showing a correction would change the model and write
    // it to the ECU.
    impostoBarre_ = true;
    // A correction beyond the range of the bar is shown at its end. The shared correction itself
    // is not altered here.
    ModiQD->setValue(std::clamp(qd, MinimoBarra, MassimoBarra));
    ModiM->setValue(std::clamp(m, MinimoBarra, MassimoBarra));
    impostoBarre_ = false;
}

// Redraws all fields of the model from the shared values. In file mode the corrections count as 0,
// since the image just loaded is the reference.
void ModiLight::visualizzoModello()
{
    const bool file = ModoFile;
    DatoDC[0]->setText(Intero(file ? 0 : CorrezioneM));
    DatoDC[3]->setText(Intero(file ? 0 : CorrezioneQD));
    posizionoBarre(file ? 0 : CorrezioneQD, file ? 0 : CorrezioneM);
    // The bars must be placed first: the idle point is worked out from the position of ModiQD, and
    // the next line shows the QDMinGas that results.
    CalcoloPuntoMinimo(ModiQD->value());
    DatoDC[4]->setText(params::TestoFormato(QDMinGas / 1024, QStringLiteral("#0.00")));
    DatoDC[5]->setText(Formato(campod0::M, CampoD0(campod0::M).Valore));
    DatoDC[1]->setText(Formato(campod0::Q, CampoD0(campod0::Q).Valore));
    DatoTOn->setText(Formato(campod0::TONMinGas, TONMinGasInMillisecondi(CampoD0(campod0::TONMinGas))));
    GraficoAffinamento->xAxis->setRange(GraficoAffinamento->xAxis->range().lower, massimoGraficoAff_);
}

void ModiLight::scrivoModello()
{
    // Sends the current values, not those read. The request code brings the acknowledgement back
    // to scritturaFinita, which enables the bars.
    MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, codicemodilight::Scrittura);
}

void ModiLight::cambioModiM(int v)
{
    // A move counts only when it comes from the user on an enabled bar, with the link up and no
    // calibration running. The other moves are the program's own and must not be written.
    if (impostoBarre_ || !ModiM->isEnabled() || !CollegamentoAttivo() || !barreAttive_ ||
        minimo_.inCorso())
        return;
    DatoDC[0]->setText(Intero(v));
    // Changes M and Q together, taking the other bar into account. It has to come before the two
    // texts and the write, which read the changed fields.
    CorreggoGuadagno(v, ModiQD->value());
    DatoDC[5]->setText(Formato(campod0::M, CampoD0(campod0::M).Valore));
    DatoDC[1]->setText(Formato(campod0::Q, CampoD0(campod0::Q).Valore));
    richiestaRidisegno();
    scrivoModello();
}

void ModiLight::cambioModiQD(int v)
{
    if (impostoBarre_ || !ModiQD->isEnabled() || !CollegamentoAttivo() || !barreAttive_ ||
        minimo_.inCorso())
        return;
    DatoDC[3]->setText(Intero(v));
    // Moves the idle point and with it Q; M is not shown again here, as against cambioModiM.
    // Display and write follow because they use the new values.
    CorreggoMinimo(v);
    DatoDC[4]->setText(params::TestoFormato(QDMinGas / 1024, QStringLiteral("#0.00")));
    DatoDC[1]->setText(Formato(campod0::Q, CampoD0(campod0::Q).Valore));
    richiestaRidisegno();
    scrivoModello();
}

void ModiLight::richiestaRidisegno()
{
    // a burst of moves within a second gives one replot
    if (BoxAffi->isEnabled() && ridisegno_)
        ridisegno_->restart(1000);
}

// Tells whether a redraw of the gas points is still due; without a timer the answer is no.
bool ModiLight::ridisegnoInAttesa() const { return ridisegno_ && ridisegno_->isEnabled(); }

// ---- assisted refinement --------------------------------------------------------

namespace {
std::filesystem::path FilePunti(const char* nome) { return CartellaProgramma / nome; }
void Cancello(const char* nome)
{
    std::error_code ec;
    // A file that does not exist is as good as a deleted one, so the error is dropped.
    std::filesystem::remove(FilePunti(nome), ec);
}
// Keeps a channel without a reading apart from one that reads 0, which a plain number could not
// do.
std::optional<double> Letto(int c)
{
    double v = 0;
    if (!Numero(c, &v))
        return std::nullopt;
    return v;
}
} // namespace

void ModiLight::erroreFile(const QString& errore)
{
    // The log gets the detail, the page a general message in the user's language.
    qWarning().noquote() << "refinement points:" << errore;
    Segnalazione->setText(testo(QStringLiteral("ERRORE_PUNTI")));
}

// Writes the points still held in a list to its file. The result matters to memorizzoPuntiBenzina,
// which must not copy a file that lacks points; during acquisition it is ignored and the run goes
// on.
bool ModiLight::salvo(ListaPuntiAff& lista, const char* file)
{
    QString errore;
    if (SalvoPuntiAff(lista, FilePunti(file), &errore))
        return true;
    erroreFile(errore);
    // points that cannot be written are dropped so the lists never overflow
    lista.pendenti = -1;
    return false;
}

void ModiLight::svuotoProfilo(int profilo)
{
    GraficoAffinamento->graph(profilo)->data()->clear();
    // The replot is queued, so several changes made in a row can be drawn in one go.
    GraficoAffinamento->replot(QCustomPlot::rpQueuedReplot);
}

void ModiLight::aproAffinamento()
{
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::MinimoConOpzione) &&
        !(int(CampoD0(campod0::ParolaOpzioni2).Valore) & 2)) {
        Segnalazione->setText(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_91")));
        return;
    }
    // startAcq divides Q by M, so the panel does not open with M at 0.
    if (CampoD0(campod0::M).Valore == 0)
        return;
    Segnalazione->clear();
    // The gas points of an earlier run are dropped, in the file and in the list. The petrol points
    // stay, so that petrol can be acquired once and compared with several gas runs.
    Cancello(FilePuntiGas);
    puntiGas_.pendenti = -1;
    acquisizione_ = false;
    GraficoLambdaAff->graph(0)->data()->clear();
    GraficoLambdaAff->xAxis->setRange(0, 60);
    // -1 makes the next lambda point start at time 0, in step with the window just set back.
    orologioLambda_ = -1;
    BoxAffi->setEnabled(true);
    BoxAffi->show();
    BoxAffi->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{Aff_Facile, Aff_Minimo, Avanzate, Esci})
        w->setEnabled(false);
    StartAcq->setFocus(Qt::OtherFocusReason);
}

void ModiLight::startAcq()
{
    // A redraw still due would look for the gas file that the next lines delete.
    if (ridisegno_)
        ridisegno_->setEnabled(false);
    Cancello(FilePuntiGas);
    puntiGas_.pendenti = -1;
    GraficoLambdaAff->graph(0)->data()->clear();
    GraficoLambdaAff->xAxis->setRange(0, 60);
    orologioLambda_ = -1;
    svuotoProfilo(1);
    GraficoAffinamento->graph(2)->setVisible(false);
    // Freezes the model the run starts with. ridisegnoPuntiGas later works from these copies to
    // the current values, so they must be taken before the first point is acquired.
    for (int f : {campod0::M, campod0::Q, campod0::TONMinGas, campod0::SogliaTON})
        CampoD0(f).ValoreCopia = CampoD0(f).Valore;
    istantanea_.fattore = carburazione::CalcoloCorrezionePressione(
        int(CampoD0(campod0::ParolaOpzioni4).Valore), int(CampoD0(campod0::ParolaOpzioni3).Valore));
    // The ratio Q / M, such as 500 / 1000 = 0.5, is fixed for the run: ValoreGasAff turns the gas
    // points into chart values with it. aproAffinamento has made sure that M is not 0 when the
    // panel opens.
    istantanea_.rapporto = CampoD0(campod0::Q).Valore / CampoD0(campod0::M).Valore;
    StopAcq->setEnabled(true);
    StopAcq->show();
    // Stop takes the focus before Start is disabled, so that the focus does not jump to some other
    // control in between.
    StopAcq->setFocus();
    StartAcq->setEnabled(false);
    StartAcq->hide();
    Chiudi->setEnabled(false);
    // From the next acquisition block on, raccolgoPunto gets the data in place of the live charts.
    acquisizione_ = true;
    BoxTar[0]->setEnabled(false);
    BoxTar[1]->setEnabled(false);
}

// Handles one acquisition block during a run: a lambda point by time where the option is set, then
// at most one petrol or gas point by pressure. Lambda goes first, so its time also advances for
// blocks that give no fuel point.
void ModiLight::raccolgoPunto()
{
    if (int(CampoD0(campod0::ParolaOpzioni1).Valore) & 0x10) {
        // Seconds between two acquisition blocks. With the temperature read in the cycle as well,
        // the block comes every second turn: an interval of 250 ms counts as 0.25 s alone and as
        // 0.5 s with it.
        const double passo = IntervalloCiclico() / 1000.0 * (VoceCiclica(1).empty() ? 1 : 2);
        orologioLambda_ = orologioLambda_ < 0 ? 0 : orologioLambda_ + passo;
        const auto l = Letto(can::Lambda1);
        QCPAxis* x = GraficoLambdaAff->xAxis;
        // The window keeps its width and moves on by 20: a point at 60.5 turns 0 to 60 into 20 to
        // 80.
        if (orologioLambda_ > x->range().upper)
            x->setRange(x->range().lower + 20, x->range().upper + 20);
        if (l)
            AllargoScala(GraficoLambdaAff, can::Lambda1, *l);
        // NaN leaves a gap in the line where lambda had no reading, so the points on either side
        // are not joined.
        GraficoLambdaAff->graph(0)->addData(orologioLambda_, l ? *l : std::numeric_limits<double>::quiet_NaN());
        GraficoLambdaAff->replot(QCustomPlot::rpQueuedReplot);
    }
    const PuntoVivo p = ClassificoPunto(Letto(can::QB), Letto(can::TONINJB), Letto(can::MAP),
                                        Letto(can::STATOALIM), CampoD0(campod0::M).Valore,
                                        CampoD0(campod0::Q).Valore);
    if (p.tipo == TipoPunto::Nessuno)
        return;
    const auto [x, y] = p.punto;
    if (p.tipo == TipoPunto::Gas) {
        // On a change of fuel the points of the other list are written out first. A value of 0 or
        // more in pendenti means there are points waiting, -1 that there are none.
        if (puntiBenzina_.pendenti >= 0)
            salvo(puntiBenzina_, FilePuntiBenzina);
        puntiGas_.aggiungo(p.punto);
        if (puntiGas_.piena())
            salvo(puntiGas_, FilePuntiGas);
        // The list and the file keep the point as measured, while the chart shows it through the
        // frozen model. This lets ridisegnoPuntiGas work it out again for another model.
        GraficoAffinamento->graph(1)->addData(x, ValoreGasAff(y, istantanea_));
    } else {
        if (puntiGas_.pendenti >= 0)
            salvo(puntiGas_, FilePuntiGas);
        puntiBenzina_.aggiungo(p.punto);
        if (puntiBenzina_.piena())
            salvo(puntiBenzina_, FilePuntiBenzina);
        GraficoAffinamento->graph(0)->addData(x, y);
    }
    QCPGraph* cursore = GraficoAffinamento->graph(2);
    // The cursor is redrawn from nothing: two points with the same x, at the bottom and the top of
    // the scale, make a vertical line.
    cursore->data()->clear();
    cursore->addData(x, GraficoAffinamento->yAxis->range().lower);
    cursore->addData(x, GraficoAffinamento->yAxis->range().upper);
    cursore->setVisible(true);
    GraficoAffinamento->replot(QCustomPlot::rpQueuedReplot);
}

void ModiLight::stopAcq()
{
    // Saves what both lists still hold, as a run rarely ends just when a list is full.
    salvo(puntiBenzina_, FilePuntiBenzina);
    salvo(puntiGas_, FilePuntiGas);
    Chiudi->setEnabled(true);
    StartAcq->setEnabled(true);
    StartAcq->show();
    StartAcq->setFocus();
    StopAcq->setEnabled(false);
    StopAcq->hide();
    // The live charts stood still during the run. Clearing them and starting their time again at 0
    // avoids a line across the pause.
    tempoGrafici_ = -1;
    acquisizione_ = false;
    for (QCustomPlot* c : {GRAFICOTON, GraficoLambda}) {
        c->graph(0)->data()->clear();
        c->replot(QCustomPlot::rpQueuedReplot);
    }
    GraficoAffinamento->graph(2)->setVisible(false);
    BoxTar[0]->setEnabled(true);
    BoxTar[1]->setEnabled(true);
}

void ModiLight::cancellaG()
{
    // Stopped before the files go, so that no late redraw looks for them.
    if (ridisegno_)
        ridisegno_->setEnabled(false);
    Cancello(FilePuntiGas);
    Cancello(FilePuntiBenzina);
    puntiGas_.pendenti = -1;
    puntiBenzina_.pendenti = -1;
    // With no points left, the current model becomes the new base for redrawing the gas points.
    for (int f : {campod0::M, campod0::Q, campod0::TONMinGas, campod0::SogliaTON})
        CampoD0(f).ValoreCopia = CampoD0(f).Valore;
    for (int g = 0; g < 3; ++g)
        GraficoAffinamento->graph(g)->data()->clear();
    GraficoAffinamento->graph(2)->setVisible(false);
    GraficoAffinamento->replot(QCustomPlot::rpQueuedReplot);
}

void ModiLight::chiudiAffinamento()
{
    // A redraw still due has no chart to serve once the panel is closed.
    if (ridisegno_)
        ridisegno_->setEnabled(false);
    BoxTar[0]->setEnabled(true);
    BoxTar[1]->setEnabled(true);
    const bool c = consentoCalibrazioni();
    Aff_Minimo->setEnabled(c);
    Aff_Facile->setEnabled(c);
    Avanzate->setEnabled(true);
    // Later blocks go to the live charts again.
    acquisizione_ = false;
    Esci->setEnabled(true);
    BoxAffi->setEnabled(false);
    BoxAffi->hide();
    // the keys go back to the button that opened the panel
    (c ? static_cast<QWidget*>(Aff_Facile) : Esci)->setFocus();
}

void ModiLight::memorizzoPuntiBenzina()
{
    // The old copy goes first, so after a failed save or copy there is none, rather than an
    // outdated one.
    Cancello(FilePuntiMemorizzati);
    // Points still in memory must reach the file before it is copied, or the copy would lack the
    // latest ones.
    if (!salvo(puntiBenzina_, FilePuntiBenzina))
        return;
    QString errore;
    if (!CopioFilePunti(FilePunti(FilePuntiBenzina), FilePunti(FilePuntiMemorizzati), &errore))
        erroreFile(errore);
}

void ModiLight::ripristinoPuntiBenzina()
{
    // The stored points replace the current ones and are not added to them.
    Cancello(FilePuntiBenzina);
    QString errore;
    if (!CopioFilePunti(FilePunti(FilePuntiMemorizzati), FilePunti(FilePuntiBenzina), &errore))
        erroreFile(errore);
    RidisegnoPuntiBenz();
}

namespace {
// The points of a file, or nothing when it is missing, empty or not a point file.
std::optional<std::vector<PuntoAff>> PuntiDelFile(const char* nome, QString* errore)
{
    std::error_code ec;
    const auto file = FilePunti(nome);
    // A file that is absent or empty is a normal state: the result is empty and errore stays as it
    // was. Callers tell it from a real failure by the empty error text.
    if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0)
        return std::nullopt;
    const auto dati = readFileWhole(file, errore);
    if (!dati)
        return std::nullopt;
    auto punti = LeggoPuntiAff(*dati);
    if (!punti && errore)
        *errore = QStringLiteral("%1 is not a point file").arg(QString::fromLatin1(nome));
    return punti;
}
} // namespace

void ModiLight::ridisegnoPuntiGas()
{
    // Switches the repeating timer off first, which makes each request give one redraw.
    if (ridisegno_)
        ridisegno_->setEnabled(false);
    QString errore;
    const auto punti = PuntiDelFile(FilePuntiGas, &errore);
    if (!punti) {
        if (!errore.isEmpty())
            erroreFile(errore);
        return;
    }
    // Cleared only after the file was read, so a failure leaves the chart as it was.
    svuotoProfilo(1);
    // M and Q as they were when the run started; together with the current ones they carry each
    // stored point from the old model to the new one.
    const double m0 = CampoD0(campod0::M).ValoreCopia, q0 = CampoD0(campod0::Q).ValoreCopia;
    QCPGraph* g = GraficoAffinamento->graph(1);
    for (const auto& [x, y] : *punti) {
        // The measured y goes in, not the value on the chart, so repeated redraws do not add up
        // their corrections. Without a result the loop ends, and the points drawn so far stay.
        const auto v = ValoreGasRidisegno(y, m0, q0, istantanea_.fattore, CampoD0(campod0::M).Valore,
                                          CampoD0(campod0::Q).Valore);
        if (!v)
            break;
        g->addData(x, *v);
    }
    GraficoAffinamento->replot(QCustomPlot::rpQueuedReplot);
}

void ModiLight::RidisegnoPuntiBenz()
{
    QString errore;
    const auto punti = PuntiDelFile(FilePuntiBenzina, &errore);
    if (!punti) {
        if (!errore.isEmpty())
            erroreFile(errore);
        return;
    }
    // The plot runs without yielding: Esci keeps its state, nothing can act meanwhile.
    QCPGraph* g = GraficoAffinamento->graph(0);
    // Petrol points do not depend on the gas model, so they are drawn as stored.
    g->data()->clear();
    for (const auto& [x, y] : *punti)
        g->addData(x, y);
    GraficoAffinamento->replot(QCustomPlot::rpQueuedReplot);
}

void ModiLight::fuocoTONMin()
{
    // With an edit still to be written, the text remembered earlier stays the reference; taking
    // the present text would make the change look like none.
    if (DatoTOn->isReadOnly() || CampoDaScrivere(DatoTOn))
        return;
    testoTONPrecedente_ = DatoTOn->text();
    DatoTOn->setText(DatoTOn->text().trimmed());
}

void ModiLight::lasciatoTONMin()
{
    // Runs when the field loses the focus. It leaves by one of four ways: nothing was edited, the
    // text is no number, the number equals the old one, or the new value goes to the model and to
    // the ECU.
    if (DatoTOn->isReadOnly())
        return;
    // A field left as it was writes nothing, whatever a reply showed in it meanwhile.
    if (!CampoDaScrivere(DatoTOn)) {
        // fuocoTONMin had trimmed the text; if it is still the same, the form with its spaces is
        // put back.
        if (DatoTOn->text() == testoTONPrecedente_.trimmed())
            DatoTOn->setText(testoTONPrecedente_);
        return;
    }
    // Brings the typed number into the allowed range, which depends on the family through
    // tonRidotto. From here on *v is used, not the text as typed.
    const std::optional<double> v = LimitoTONMinGas(DatoTOn->text(), tonRidotto());
    // No number: the box shows again what it held, and nothing is written
    // (the value held may lie outside the range a typed one is brought into).
    if (!v) {
        DatoTOn->setText(testoTONPrecedente_.trimmed());
        QApplication::beep();
        Segnalazione->setText(testo(QStringLiteral("TON_NON_NUMERO")));
        return;
    }
    Segnalazione->clear();
    const QString formato = Formato(campod0::TONMinGas, *v);
    DatoTOn->setText(formato);
    // Compared as numbers, so another way of writing the same value causes no write.
    if (*v == ConvertoTestoInNumero(testoTONPrecedente_))
        return;
    const QByteArray f = CampoD0(campod0::TONMinGas).Formato.toLatin1();
    // The number is formatted again to fit the five characters the field can hold. The result
    // becomes the reference for the next edit.
    const QString nuovo = FormattoInLarghezza(*v, f.isEmpty() ? "#0" : f.constData(), DatoTOn->maxLength());
    DatoTOn->setText(nuovo);
    testoTONPrecedente_ = nuovo;
    // Sets the new minimum together with the present idle correction and must precede the display
    // of QDMinGas and the write.
    ImpostoTONMinGas(*v, ModiQD->value());
    DatoDC[4]->setText(params::TestoFormato(QDMinGas / 1024, QStringLiteral("#0.00")));
    scrivoModello();
}

// ---- live blocks ------------------------------------------------------------------

void ModiLight::mostroStati()
{
    double v = 0;
    const bool automappa = Numero(can::STATOAUTOMAPPA, &v);
    DatoTT2[2]->setText(TestoStatoAutomappatura(ValoreCanale(can::STATOAUTOMAPPA).value_or(QString())));
    // Without a numeric state the cell is white, so a colour from an earlier reading does not
    // remain.
    Coloro(DatoTT2[2], ColoreQt(automappa ? ColoroCellaStato(v) : colore::Bianco), Qt::black);
    double alim = 0;
    const bool alimNumero = Numero(can::STATOALIM, &alim);
    DatoTT2[4]->setText(TestoStatoAlimentazione(ValoreCanale(can::STATOALIM).value_or(QString())));
    // Here a reading that is no number leaves the colour as it was; the text has already changed.
    if (alimNumero)
        Coloro(DatoTT2[4], ColoroCellaValore(alim, {colore::Bianco, colore::Nero}));
    double com = 0;
    if (Numero(can::STATOCOM, &com)) {
        // Bit 0 tells gas from petrol, whatever the higher bits hold: 1 and 3 are gas, 0 and 2 are
        // not.
        const bool gas = std::int64_t(com) & 1;
        DatoTT2[1]->setText(LeggoTestoLingua(QStringLiteral("COMMUTATORE"), gas ? QStringLiteral("STATO.1")
                                                                                 : QStringLiteral("STATO.0")));
        Coloro(DatoTT2[1], gas ? Qt::green : Qt::red, Qt::black);
    }
    AggiornoCommutatore(*this);
}

// Entry point for the replies of the cycle. Both blocks finish by giving the changeover switch its
// turn; any other block is left to others with Libero.
Seguito ModiLight::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    switch (localId) {
    case idlocale::Acquisizione:
        // The acquisition may already ask for something of its own through the calibration, so the
        // step of the switch is attached to its result and does not replace it.
        return bloccoAcquisizione(r).poiDecide([] { return PassoCommutazione(codicemodilight::Scrittura); });
    case idlocale::Temperature:
        bloccoTemperature(r);
        break;
    default:
        return Seguito::Libero();
    }
    return PassoCommutazione(codicemodilight::Scrittura);
}

Seguito ModiLight::bloccoAcquisizione(const Bytes& r)
{
    // Fills the channels that everything below reads, so it has to come first.
    InterpretoBloccoAcquisizione(r);
    const int canali[6] = {can::GIRI, can::TONINJB, can::TONINJG, can::MAP, can::DCINJB, can::DCINJG};
    for (int j = 0; j < 6; ++j)
        DatoM[std::size_t(j)]->setText(ValoreCanale(canali[j]).value_or(QString()).trimmed());
    // Rows 0 to 3 take OBD channels 3 to 6, the same shift as in abilitoCorrettori.
    for (int k = 0; k < 4; ++k)
        DatoCorrettore[std::size_t(k)]->setText(TestoOBD(k + 3));
    lblL1->setText(QStringLiteral("S1: ") + TestoOBD(3));
    lblV1->setText(QStringLiteral("F1: ") + TestoOBD(4));
    lblL2->setText(QStringLiteral("S2: ") + TestoOBD(5));
    lblV2->setText(QStringLiteral("F2: ") + TestoOBD(6));
    mostroStati();
    double iniettori = 0;
    const bool statoIniettori = Numero(can::STATOINIETTORI, &iniettori);
    // Held to 0 to 8, the number of boxes, since the count comes from the model and is used as an
    // index.
    const int n = std::clamp(int(CampoD0(campod0::NumeroCilindri).Valore), 0, 8);
    for (int i = 0; i < n; ++i) {
        // Bit i stands for box i: a state of 5 is 101 in binary and turns boxes 1 and 3 green.
        // Without a reading they are all red.
        const bool acceso = statoIniettori && ((std::int64_t(iniettori) >> i) & 1);
        Coloro(Cilindro[std::size_t(i)], acceso ? Qt::green : Qt::red, Qt::black);
    }
    double alim = 0;
    Numero(can::STATOALIM, &alim);
    // No reading counts as 0, which shuts both calibration keys. They come back with a later
    // block, but not while a panel is open, since the panel itself holds them shut.
    if (alim == 0) {
        Aff_Facile->setEnabled(false);
        Aff_Minimo->setEnabled(false);
    } else if (!BoxAffi->isEnabled() && !BoxMinimo->isEnabled()) {
        const bool c = consentoCalibrazioni();
        Aff_Facile->setEnabled(c);
        Aff_Minimo->setEnabled(c);
    }
    // The calibration has precedence, and what it returns decides the next request. The refinement
    // and the live charts merely draw, so they end with Nessuno.
    if (minimo_.inCorso())
        return minimo_.eseguo();
    if (acquisizione_)
        raccolgoPunto();
    else
        puntoGraficiVivi();
    return Seguito::Nessuno();
}

void ModiLight::puntoGraficiVivi()
{
    // Same time step as in raccolgoPunto: doubled while the temperature read shares the cycle.
    const double passo = IntervalloCiclico() / 1000.0 * (VoceCiclica(1).empty() ? 1 : 2);
    const bool primo = tempoGrafici_ < 0;
    tempoGrafici_ = primo ? 0 : tempoGrafici_ + passo;
    auto punto = [&](QCustomPlot* c, int canale) {
        double v = ValoreMancante;
        Numero(canale, &v);
        const double lunghezza = c->xAxis->range().size();
        if (primo)
            c->xAxis->setRange(0, lunghezza);
        else if (tempoGrafici_ > c->xAxis->range().upper) {
            // The window ends at the next multiple of 20 and keeps its width. With a width of 30,
            // a point at 31 gives (1 + 1) * 20 = 40 and a window from 10 to 40.
            const double massimo = (std::floor(tempoGrafici_ / 20) + 1) * 20;
            c->xAxis->setRange(massimo - lunghezza, massimo);
        }
        if (v == ValoreMancante) {
            // The gap is drawn at its own time, so the line breaks but the time axis stays true.
            c->graph(0)->addData(tempoGrafici_, std::numeric_limits<double>::quiet_NaN());
        } else {
            AllargoScala(c, canale, v);
            c->graph(0)->addData(tempoGrafici_, v);
        }
        c->replot(QCustomPlot::rpQueuedReplot);
    };
    punto(GRAFICOTON, can::TONINJB);
    // The same option bit as in raccolgoPunto decides whether there is a lambda signal to draw.
    if (int(CampoD0(campod0::ParolaOpzioni1).Valore) & 0x10)
        punto(GraficoLambda, can::Lambda1);
}

void ModiLight::bloccoTemperature(const Bytes& r)
{
    InterpretoBloccoAcquisizioneTemperature(r);
    mostroStati();
    // Updates one condition of the advanced panel. canale gives the progress, full from 100 on;
    // testoCanale is a channel whose reading is shown in its place, or -1 to show the share
    // itself.
    auto barra = [&](int i, int canale, int testoCanale) {
        double v = 0;
        Numero(canale, &v);
        const bool pieno = v >= 100;
        BarraTT2[std::size_t(i)]->setVisible(!pieno);
        TT2Color[std::size_t(i)]->setVisible(pieno);
        if (testoCanale >= 0) {
            const ScalaAcqua s = ScalaTemperaturaAcqua();
            // The range is set before the value, which Qt would otherwise refuse if it lay outside
            // the old range.
            BarraTT2[std::size_t(i)]->setRange(s.minimo, s.massimo);
            BarraTT2[std::size_t(i)]->setValue(s.valore);
        } else {
            // The bar takes whole numbers from 0 to 100, so 57.8 is shown as 57.
            BarraTT2[std::size_t(i)]->setValue(std::clamp(int(v), 0, 100));
        }
        if (testoCanale >= 0) {
            // the coolant reads as its temperature, the bar or the box
            const QString t = ValoreCanale(testoCanale).value_or(QString()).trimmed();
            BarraTT2[std::size_t(i)]->setFormat(t);
            if (pieno) {
                TT2Color[std::size_t(i)]->setText(t);
                TT2Color[std::size_t(i)]->setToolTip(t);
            } else {
                BarraTT2[std::size_t(i)]->setToolTip(t);
            }
        } else {
            TT2Color[std::size_t(i)]->setText(Intero(100));
        }
    };
    barra(0, 44, -1);
    barra(1, 42, can::TEMPERATURAH2O);
    double delta = 0;
    // The colour follows this channel, while the text shown comes from DELTAPRESSIONE.
    Numero(45, &delta);
    DatoTT2[0]->setText(ValoreCanale(can::DELTAPRESSIONE).value_or(QString()).trimmed());
    Coloro(DatoTT2[0], delta > SoglieGas.SogliaDeltaPressione.Valore ? Qt::green : Qt::red, Qt::black);
    double gas = 0;
    Numero(can::TEMPGAS, &gas);
    DatoTT2[3]->setText(ValoreCanale(can::TEMPGAS).value_or(QString()).trimmed());
    // A threshold below 0 counts as 0. A gas temperature without a reading is 0 here and therefore
    // stays red.
    Coloro(DatoTT2[3], gas > std::max(0.0, SoglieGas.SogliaTemperaturaGas.Valore) ? Qt::green : Qt::red, Qt::black);
}

// ---- events ---------------------------------------------------------------------

void ModiLight::clickCommutatore()
{
    // Reached by mouse and by F5; the page itself must be enabled too, so no changeover is asked
    // for while it is shut.
    if (Commutatore->isEnabled() && isEnabled())
        ChiedoCommutazione();
}

void ModiLight::avanzate()
{
    // Adds the temperature block as second entry of the cycle, which feeds the fields of this
    // panel through bloccoTemperature. It also halves the pace of the acquisition, and the charts
    // allow for that in their time step.
    ImpostoVoceCiclica(1, CreoTrama(RichiestaLettura(idlocale::Temperature)));
    Avanzate->setEnabled(false);
    DatoTOn->setReadOnly(minimo_.inCorso());
    const int h = BoxMolt->height();
    // Looks for the first place where the panel fits: over the fuel trims, else under the switch,
    // else against the lower edge of the page.
    if (Correttori[0]->y() + h < height())
        BoxMolt->move(BoxMolt->x(), Correttori[0]->y());
    else if (Commutatore->geometry().bottom() + h < height())
        BoxMolt->move(BoxMolt->x(), Commutatore->geometry().bottom());
    else
        BoxMolt->move(BoxMolt->x(), height() - h);
    BoxMolt->move(width() / 2 - BoxMolt->width() / 2, BoxMolt->y());
    BoxMolt->setEnabled(true);
    BoxMolt->show();
    BoxMolt->raise();
    // the keys go into the panel, not to the page's Exit beside the disabled Advanced
    OKErr->setFocus(Qt::OtherFocusReason);
}

void ModiLight::okErr()
{
    // Takes the temperature read out of the cycle again, so the acquisition regains its full pace.
    ImpostoVoceCiclica(1, {});
    RiavvioCiclo();
    BoxMolt->hide();
    BoxMolt->setEnabled(false);
    Avanzate->setEnabled(true);
    Avanzate->setFocus(Qt::OtherFocusReason);
}

// Leaves the page in two stages: it queues the closing write here, and the acknowledgement of C0
// closes the page. With a changed model it asks first: Yes saves to the map image and goes on, No
// gives the old model back, and the other answer stays on the page.
void ModiLight::esci()
{
    if (!Esci->isEnabled())
        return;
    FineLista(Lista::Scrittura);
    auto& c0 = ImmagineParametri.ParametriC0;
    if (ControlloCambiamentiModello()) {
        const int esito = MostroMessaggio(
            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda,
            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")), 0);
        if (esito == EsitoSi) {
            QString errore;
            const EsitoSalvataggioAff s =
                InAttesaEsterna([&errore] { return SalvoParametriModiLightSuFile(PercorsoImmagineMappa(), &errore); });
            if (s == EsitoSalvataggioAff::Errore) {
                // Kept changes that cannot be written are not kept: stay on the page.
                qWarning().noquote() << "map image:" << errore;
                Segnalazione->setText(testo(QStringLiteral("ERRORE_SALVATAGGIO")));
                return;
            }
            // Set after the save has succeeded; control then goes on to the closing write at the
            // end of the method.
            StatoMenu.PagineModificate[OpzioneMenu] = true;
        } else if (esito == EsitoNo) {
            // Queues the model as read without starting it. C0 follows as the second entry, and
            // AvvioLista sends both once the state of the page has been put back.
            MandoGuadagnoOffsetIniezione(Valori::Letti, 0, Invio::SoloCoda, codicemodilight::Chiusura);
            PosizionoLista(Lista::Scrittura, 0);
            // Bit 3 must be clear in the byte given back: 0D goes out as 05.
            c0[1].ValoreLetto = double(int(c0[1].ValoreLetto) & ~0x08);
            CodaRichieste(Lista::Scrittura, 1).metto(RichiestaC0(Valori::Letti), codicemodilight::Chiusura).chiudo();
            CorrezioneQD = 0;
            CorrezioneM = 0;
            const bool barre = barreAttive_;
            // A second bar to the slots besides the flag in posizionoBarre; the earlier state is
            // restored after.
            barreAttive_ = false;
            posizionoBarre(0, 0);
            barreAttive_ = barre;
            // The map image keeps what it held; the model goes back to the ECU's.
            for (int f : {campod0::M, campod0::Q, campod0::TONMinGas, campod0::SogliaTON})
                CampoD0(f).Valore = CampoD0(f).ValoreLetto;
            StatoMenu.PagineModificate[OpzioneMenu] = false;
            // The prompt to save maps is dropped only if no other page holds changes; one
            // remaining mark keeps it.
            if (std::none_of(StatoMenu.PagineModificate.begin(), StatoMenu.PagineModificate.end(),
                             [](bool b) { return b; }))
                StatoMenu.MappeDaSalvare = false;
            AvvioLista();
            // Returns here because the C0 write is already in this list; going on would queue a
            // second one.
            return;
        } else {
            return;
        }
    }
    // Reached with an unchanged model or after saving: no D0 write is needed, just C0 with bit 3
    // clear.
    c0[1].ValoreLetto = double(int(c0[1].ValoreLetto) & ~0x08);
    CodaRichieste().metto(RichiestaC0(Valori::Letti), codicemodilight::Chiusura).avvio();
}

bool ModiLight::eventFilter(QObject* o, QEvent* e)
{
    // The press is consumed, so the label does not handle it further.
    if (o == Commutatore && e->type() == QEvent::MouseButtonPress) {
        clickCommutatore();
        return true;
    }
    if (o == DatoTOn) {
        if (e->type() == QEvent::FocusIn)
            fuocoTONMin();
        else if (e->type() == QEvent::FocusOut)
            lasciatoTONMin();
        else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const QString t = k->text();
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Moving the focus on triggers FocusOut, and lasciatoTONMin does the actual work;
                // Enter has no write of its own.
                focusNextChild();
                return true;
            }
            // Escape goes on to the page, which closes the panel
            if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
                k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Delete ||
                k->key() == Qt::Key_Home || k->key() == Qt::Key_End || k->key() == Qt::Key_Escape)
                return false;
            // Space empties the field for a new number, unless a calibration has made it
            // read-only.
            if (t == QLatin1String(" ")) {
                if (!DatoTOn->isReadOnly())
                    DatoTOn->clear();
                return true;
            }
            // isDigit also accepts digits of other scripts, hence the limit to codes below 128.
            if (t.size() == 1 && t[0].isDigit() && t[0].unicode() < 128)
                return false;
            if (t == QLatin1String(".") || t == QLatin1String(",")) {
                // Point and comma both enter the separator in use, and a second one is ignored:
                // with a comma in use, typing 2.5 gives 2,5.
                const QChar sep = QLatin1Char(SeparatoreDecimale);
                if (!DatoTOn->isReadOnly() && !DatoTOn->text().contains(sep))
                    DatoTOn->insert(QString(sep));
                return true;
            }
            // Other keys are swallowed here, so letters do not reach the field.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void ModiLight::keyPressEvent(QKeyEvent* e)
{
    // Combinations with Shift, Ctrl or Alt are not the page's own keys and go to the base class.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_F5:
        if (Commutatore->isEnabled())
            clickCommutatore();
        return;
    case Qt::Key_Escape:
        // an open panel closes first, as its own Close does; a run in it keeps it open
        if (BoxMinimo->isVisible()) {
            // The state of the button decides: statoTasti disables Close during a run, so Escape
            // does nothing until the run is stopped.
            if (TastoChiudiM->isEnabled())
                chiudoMinimo();
        } else if (BoxAffi->isVisible()) {
            if (Chiudi->isEnabled())
                chiudiAffinamento();
        } else if (BoxMolt->isVisible()) {
            if (OKErr->isEnabled())
                okErr();
        } else if (Esci->isEnabled()) {
            esci();
        }
        return;
    case Qt::Key_F1:
        // The key is taken in either case, but the petrol points are stored only with the RVM
        // flag.
        if (FlagEdizione.RVM)
            memorizzoPuntiBenzina();
        return;
    case Qt::Key_F2:
        if (FlagEdizione.RVM)
            ripristinoPuntiBenzina();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void ModiLight::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The background label is stretched before its picture is set, then put behind the other
    // controls so that it does not cover them.
    sfondo_->setGeometry(0, 0, width(), height());
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    // The layout never touches Esci's enabled state: a running calibration keeps it off.
    Esci->move(width() / 2 - Esci->width() / 2, height() - Esci->height() * 6 / 5);
    Esci->show();
    CentroControlliPagina(this, {Esci, BoxMolt, BoxMinimo}); // the two boxes centre themselves as they open
}

// The page's recovery rows stay with the link's shared table, which its own
// tests exercise.
void RegistroPaginaModiLight()
{
    // The page is created anew at each opening by this function. Its recovery rows and
    // continuations are registered once beside it and find the page by its identifier.
    RegistroPagine::istanza().registro(Pagina::ModiLight, [] { return new ModiLight; });
    RegistroRecuperoModiLight();
    RegistroSeguitiModiLight();
}

} // namespace gasecu
