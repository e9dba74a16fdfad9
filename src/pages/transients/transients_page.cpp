/*
 * Builds and runs the page with the return-to-petrol, cold start, transients, open-loop and
 * advance tabs. The values live in the shared parameter image: VisualizzoParametriTranRil copies
 * them to the widgets, while fuoriCasella, cambioCursore and cellaModificata bring edits back,
 * mostly check them with a ControlloDati method, and queue the block for writing. Since filling a
 * widget can raise the same signals as an edit, mostrando_ is up during a redraw and sliders are
 * disabled while the program moves them. The flags uscendo_ and chiusa_ stop edits while the page
 * is being left. Leaving with changes either saves them to the map file or sends back the values
 * found on entry.
 */
#include "pages/transients/transients_page.h"
#include "pages/transients/transients_live.h"
#include "pages/transients/transients_recovery.h"

#include "ident/configuration.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/live_blocks.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/transients/open_loop_chart.h"
#include "pages/transients/transients_params.h"
#include "pages/transients/transients_continuations.h"
#include "params/builders.h"
#include "params/changeover_switch.h"
#include "params/codec.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/field_write.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("TranRil");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString testoDi(const char* sezione, const char* chiave)
{
    return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
}

ImmagineParametriT& im() { return ImmagineParametri; }
// Fields are numbered from 1 in these helpers, but the offset differs: c9(1) is C9[3] and c9(10)
// is C9[12], while d7(1) is D7[0]. C9[1] and C9[2] lie below the helper's range and are read
// directly, as bit flags.
Parametro& c9(int f) { return im().C9[f + 2]; }
Parametro& d7(int f) { return im().D7[f - 1]; }
Parametro& d8(int f) { return im().D8[f - 1]; }
Parametro& d1(int f) { return im().D1[f - 1]; }

bool collegato() { return CollegamentoAttivo(); }

QString formato(double v, const QString& f) { return params::TestoFormato(v, f); }
double numero(const QLineEdit* c) { return ConvertoTestoInNumero(c->text().trimmed()); }
// Empty text counts as no number, so an emptied box is not mistaken for 0.
bool numerica(const QLineEdit* c)
{
    const QString t = c->text().trimmed();
    return !t.isEmpty() && TestoNumerico(t);
}
// The limits may come in either order; std::clamp is undefined when the lower bound exceeds the
// upper, hence the sorting.
double entro(double v, double a, double b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }
bool inLimiti(double v, const Parametro& p) { return v >= std::min(p.Minimo, p.Massimo) && v <= std::max(p.Minimo, p.Massimo); }
// Brings a slider position to the nearest ten: 347 becomes 34.7, then 35, then 350.
double multiplo10(double posizione) { return Arrotondo(posizione / 10, 0) * 10; }

// Red marks a box whose value is refused or out of limits; the same call with false takes the mark
// away.
void sfondo(QWidget* w, bool rosso)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, rosso ? QColor(255, 0, 0) : QColor(255, 255, 255));
    w->setPalette(p);
}

void ColoreTesto(QWidget* w, const QColor& c)
{
    // Labels draw with WindowText and buttons with ButtonText, so both roles are set.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

const QColor BluScuro(0, 0, 128);

// Fills the whole grid with items, so the display code can call item(r, c)->setText without
// testing for null. Rows added later have no items; mostroAnticipi makes those itself.
QTableWidget* griglia(QWidget* genitore, const char* nome, int righe, int colonne)
{
    auto* g = new QTableWidget(righe, colonne, genitore);
    g->setObjectName(QString::fromLatin1(nome));
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setVisible(false);
    // rows as low as their text allows: a map's rows all show
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 2);
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Tab goes on to the next control: the arrows move between cells.
    g->setTabKeyNavigation(false);
    for (int r = 0; r < righe; ++r)
        for (int c = 0; c < colonne; ++c) {
            auto* it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, it);
        }
    return g;
}

// A grid no lower than its rows.
void AltaPerLeRighe(QTableWidget* g)
{
    // The frame counts twice, above and below the rows. Two rows of 18 pixels in a frame 1 pixel
    // wide need 2 + 36 = 38.
    int h = 2 * g->frameWidth();
    for (int r = 0; r < g->rowCount(); ++r)
        h += g->rowHeight(r);
    g->setMinimumHeight(h);
}

} // namespace

// ---- construction -------------------------------------------------------------

QSlider* TranRil::cursore(QWidget* genitore, const char* nome, int minimo, int massimo, int passo, int pagina)
{
    auto* s = new QSlider(Qt::Horizontal, genitore);
    s->setObjectName(QString::fromLatin1(nome));
    // The range is set before the signals are connected: a range starting at 1 moves the slider
    // from its initial 0, which would otherwise call cambioCursore while the page is still being
    // built.
    s->setRange(minimo, massimo);
    s->setSingleStep(passo);
    s->setPageStep(pagina);
    connect(s, &QSlider::valueChanged, this, [this, s] { cambioCursore(s); });
    // A drag is one action: its block goes once, when the slider is let go.
    connect(s, &QSlider::sliderReleased, this, [this, s] { cambioCursore(s); });
    return s;
}

// The box gets no signal connections. The page's event filter sees its focus and key events, and
// the text is taken when the focus leaves. The pointer is also stored through traccia when one is
// given.
QLineEdit* TranRil::casella(QWidget* genitore, const QString& nome, QLineEdit** traccia)
{
    auto* c = new QLineEdit(genitore);
    c->setObjectName(nome);
    c->setAlignment(Qt::AlignRight);
    c->setMaximumWidth(Twip(1100));
    c->installEventFilter(this);
    if (traccia)
        *traccia = c;
    return c;
}

TranRil::TranRil(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    SfondoPagina(this);
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION")));

    auto* principale = new QVBoxLayout(this);
    Cartelle = new QTabWidget(this);
    Cartelle->setObjectName(QStringLiteral("Cartelle"));
    principale->addWidget(Cartelle);
    QWidget* schede[5];
    for (int i = 0; i < 5; ++i) {
        schede[i] = new QWidget;
        schede[i]->setObjectName(QStringLiteral("Cartelle_%1").arg(i));
        Cartelle->addTab(schede[i], testo(QStringLiteral("CARTELLE.%1").arg(i)));
    }
    costruiscoRitorno(schede[0]);
    costruiscoFreddo(schede[1]);
    costruiscoTransitori(schede[2]);
    costruiscoOpenLoop(schede[3]);
    // Needs ParamOL, which costruiscoOpenLoop has just created.
    costruiscoParametroOL();
    costruiscoAnticipi(schede[4]);
    costruiscoModifAnt();
    costruiscoModificaAssi();

    costruiscoVivi(schede, principale);
    Segnalazione1 = CreoEtichetta(this, QStringLiteral("Segnalazione1"));
    Segnalazione1->setAlignment(Qt::AlignCenter);
    principale->addWidget(Segnalazione1);
    auto* tasti = new QHBoxLayout;
    // Adds a button at the right end of the row so far, so the order of the calls below is the
    // order on screen.
    auto tasto = [&](const char* nome, const char* chiave) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(testoDi("TASTI", chiave));
        CaratterePulsantePagina(b);
        b->setMinimumSize(Twip(1695), Twip(495)); // the page buttons' size
        tasti->addWidget(b);
        return b;
    };
    // Exit first, then the page's actions, as on every page
    Esci = tasto("Esci", "ESCI");
    Esci->setToolTip(QStringLiteral("ESC"));
    SalvaConf = tasto("SalvaConf", "MEMORIZZA");
    Ripristina = tasto("Ripristina", "RIPRISTINA");
    // the row from the left: the lower right corner keeps the edition's mark clear
    tasti->addStretch();
    principale->addLayout(tasti);
    connect(Esci, &QPushButton::clicked, this, &TranRil::esci);
    // The number of the tab in sight, read at the moment of the click, selects which condition is
    // saved or restored.
    connect(SalvaConf, &QPushButton::clicked, this, [this] { SalvaCondizione(Cartelle->currentIndex()); });
    connect(Ripristina, &QPushButton::clicked, this, [this] { RipristinaCondizione(Cartelle->currentIndex()); });
    // There is nothing to go back to yet: SalvaCondizione and lettureFinite enable it.
    Ripristina->setEnabled(false);

    // The page's entry.
    CodicePagina = CodiceDi(Pagina::TranRil);
    PosizionoForm(this, 0);
    const bool rvm = FlagEdizione.RVM;
    TransAltro->setVisible(rvm);
    apriAltroTra(false);
    // In the RVM edition the panel starts open. apertoAMano_ stays unset in that case, so Escape
    // does not close the panel first but goes on to leave the page.
    apriAltroCO(rvm);
    // Without advance control the tab cannot be opened, and RipristinaCondizione and esci skip its
    // check as well.
    Cartelle->setTabEnabled(schedatr::Anticipi, TestAnticipi());
    VarInterno->setVisible(VariatoreInterno());
    VarInterno->setEnabled(VariatoreInterno());
    // In this edition the limits of the whole advance map are 0 to 255, and cellaModificata
    // accepts or refuses typed values by them.
    if (rvm)
        for (auto& riga : im().MappaAnticipo)
            for (auto& p : riga) {
                p.Minimo = 0;
                p.Massimo = 255;
            }
    // The two buttons start in opposite states, one of them shown at a time; their click handlers
    // swap them together with the grid and its caption.
    VisParametri->setVisible(!rvm);
    HideParametri->setVisible(rvm);
    ParamOL->setVisible(rvm);
    LabOL[1]->setVisible(rvm);
    AzzeroRichiestaCommutazione();
    // The channels of the page's live block, in block order.
    ImpostoCanaliRichiesti({{can::GIRI},
                            {can::MAP},
                            {can::DELTAQBRPMSTIMA},
                            {can::CORREZPERC},
                            {can::Lambda1},
                            {can::Lambda2},
                            {can::PRESSBENZINA},
                            {can::STATOTRANSITORI},
                            {can::NUMEROCILINDRI},
                            {can::STATOMODULAR},
                            {can::STATOALIM},
                            {can::STATOCOM},
                            {can::LIBERO2BYTES},
                            {can::TEMPERATURAH2O},
                            {can::TONINJB},
                            {can::TONINJG},
                            {can::NUMERATOREQIST},
                            {can::DENOMINATOREQIST},
                            {IdAriaOBD},
                            {can::PRESSIONEBAROMETRICA},
                            {can::P1},
                            {can::QIST},
                            {can::DELTAP},
                            {can::DCINJG},
                            {IdConteggioErrori},
                            {IdStatoAria},
                            {can::ANTICIPIATT},
                            {can::IX},
                            {can::IY},
                            {IdVariatore}});
    // The first block counts as a change: it draws the switch and the
    // advance cursor at once, and starts the charts' time.
    TempoCampioni = -1;
    for (int c : {can::STATOALIM, can::STATOCOM})
        ScrivoValoreCanale(c, QStringLiteral("      -1"), 1);
    for (int c : {can::IX, can::IY})
        ScrivoValoreCanale(c, QStringLiteral("  -1  -1"), 1);
    PreparoListaLetturaTransitori();
    SvuotoLista();
    Cartelle->setCurrentIndex(schedatr::OpenLoop);
    // State 0 keeps the air-temperature box off: VisualizzoParametriTranRil enables it for state 1
    // in the RVM edition, and ariaDaOBD brings in a new state later.
    statoAria_ = 0;
    AbilTAria->setEnabled(false);
    LabOL[2]->setEnabled(false);
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::Transitori)), CreoTrama(RichiestaLettura(idlocale::StatoOBD))}, TipoRichiesta::Interrogazione);
    // The image is filled from the map file and shown before the reading list starts, so the page
    // has values on it while the readings run. lettureFinite then shows the image again.
    LeggoParametriTranRilDaFile(PercorsoImmagineMappa());
    VisualizzoParametriTranRil();
    AvvioLista(Lista::Lettura);
}

TranRil::~TranRil() = default;

void TranRil::costruiscoRitorno(QWidget* scheda)
{
    auto* l = new QGridLayout(scheda);
    auto riquadro = [&](const char* nome, const char* chiave) {
        auto* g = new QGroupBox(testo(QString::fromLatin1(chiave)), scheda);
        g->setObjectName(QString::fromLatin1(nome));
        return g;
    };
    BoxRM = riquadro("BoxRM", "BOXRM.CAPTION");
    BOXMC = riquadro("BOXMC", "BOXMC.CAPTION");
    BoxSmag = riquadro("BoxSmag", "BOXSMAG.CAPTION");
    AltroCO = new QFrame(BoxSmag);
    AltroCO->setObjectName(QStringLiteral("AltroCO"));
    AltroCO->setFrameShape(QFrame::StyledPanel);
    QFormLayout* forme[3] = {new QFormLayout(BoxRM), new QFormLayout(BOXMC), new QFormLayout(AltroCO)};
    // Boxes 0 to 2 go in BoxRM, 3 and 4 in BOXMC, 5 to 7 in the AltroCO panel that can be hidden.
    // Box i shows c9(i + 1). The checks rely on the same split: an error in a box above 4 opens
    // the panel first.
    for (int i = 0; i < 8; ++i) {
        QWidget* g = i < 3 ? static_cast<QWidget*>(BoxRM) : i < 5 ? static_cast<QWidget*>(BOXMC) : AltroCO;
        casella(g, QStringLiteral("DatoRComm_%1").arg(i), &DatoRComm[i]);
        LabComm[i] = CreoEtichetta(g, QStringLiteral("LabComm_%1").arg(i));
        LabComm[i]->setText(testo(QStringLiteral("LABCOMM.%1").arg(i)));
        ColoreTesto(LabComm[i], BluScuro);
        const Parametro& p = c9(i + 1);
        DatoRComm[i]->setToolTip(formato(p.Minimo, p.Formato) + QStringLiteral("...") + formato(p.Massimo, p.Formato));
        forme[i < 3 ? 0 : i < 5 ? 1 : 2]->addRow(LabComm[i], DatoRComm[i]);
    }
    auto* smag = new QVBoxLayout(BoxSmag);
    auto* riga = new QHBoxLayout;
    X_Film_Tipin_CO = cursore(BoxSmag, "X_Film_Tipin_CO", -900, 900, 10, 100);
    // The box beside it shows the value with its sign reversed and divided by ten, so -900 reads
    // as 90. Inverting the slider puts that end on the right, and moving right raises the number
    // shown.
    X_Film_Tipin_CO->setInvertedAppearance(true);
    riga->addWidget(X_Film_Tipin_CO);
    riga->addWidget(casella(BoxSmag, QStringLiteral("DatoRC_0"), &DatoRC[0]));
    smag->addLayout(riga);
    // The slider and its box work from 1 to 25, while the image holds twice that: position 20 is
    // stored as 40.
    Tau_Film_Tipin_CO = cursore(AltroCO, "Tau_Film_Tipin_CO", 1, 25, 1, 5);
    auto* tau = new QHBoxLayout;
    tau->addWidget(Tau_Film_Tipin_CO);
    tau->addWidget(casella(AltroCO, QStringLiteral("DatoRC_1"), &DatoRC[1]));
    forme[2]->addRow(tau);
    AnnullaAltroCo = new QPushButton(testoDi("TASTI", "CHIUDI"), AltroCO);
    AnnullaAltroCo->setObjectName(QStringLiteral("AnnullaAltroCo"));
    forme[2]->addRow(AnnullaAltroCo);
    AvanzateCO = new QPushButton(testoDi("TASTI", "AVANZATE"), BoxSmag);
    AvanzateCO->setObjectName(QStringLiteral("AvanzateCO"));
    MisuraTastoAvanzate(AvanzateCO);
    smag->addWidget(AvanzateCO);
    smag->addWidget(AltroCO);
    connect(AvanzateCO, &QPushButton::clicked, this, [this] {
        // Remembers that the panel was opened by hand, so the next Escape closes it and not the
        // page. The index is the tab's number.
        apertoAMano_[0] = true;
        apriAltroCO(true);
    });
    connect(AnnullaAltroCo, &QPushButton::clicked, this, [this] { apriAltroCO(false); });
    l->addWidget(BoxRM, 0, 0);
    l->addWidget(BOXMC, 1, 0);
    l->addWidget(BoxSmag, 0, 1, 2, 1);
}

void TranRil::costruiscoFreddo(QWidget* scheda)
{
    auto* f = new QFormLayout(scheda);
    for (int i = 0; i < 3; ++i) {
        LabFreddo[i] = CreoEtichetta(scheda, QStringLiteral("LabFreddo_%1").arg(i));
        LabFreddo[i]->setText(testo(QStringLiteral("LABFREDDO.%1").arg(i)));
        ColoreTesto(LabFreddo[i], BluScuro);
        f->addRow(LabFreddo[i], casella(scheda, QStringLiteral("DatoFreddo_%1").arg(i), &DatoFreddo[i]));
    }
    X_Film_TipIN = cursore(scheda, "X_Film_TipIN", -900, 900, 10, 100);
    // This slider is inverted and the next is not, because DatoF 0 shows its value with the sign
    // reversed and DatoF 1 shows it as it is.
    X_Film_TipIN->setInvertedAppearance(true);
    X_Film_TipOUT = cursore(scheda, "X_Film_TipOUT", -900, 900, 10, 100);
    // Position in this array ties each slider to the label and DatoF box of the same index.
    QSlider* s[2] = {X_Film_TipIN, X_Film_TipOUT};
    for (int i = 0; i < 2; ++i) {
        LabDatiFreddo[i] = CreoEtichetta(scheda, QStringLiteral("LabDatiFreddo_%1").arg(i));
        LabDatiFreddo[i]->setText(testo(QStringLiteral("LABDATIFREDDO.%1").arg(i)));
        ColoreTesto(LabDatiFreddo[i], BluScuro);
        auto* riga = new QHBoxLayout;
        riga->addWidget(s[i]);
        riga->addWidget(casella(scheda, QStringLiteral("DatoF_%1").arg(i), &DatoF[i]));
        f->addRow(LabDatiFreddo[i], riga);
    }
}

void TranRil::costruiscoTransitori(QWidget* scheda)
{
    auto* v = new QVBoxLayout(scheda);
    auto* base = new QFormLayout;
    TransAltro = new QFrame(scheda);
    TransAltro->setObjectName(QStringLiteral("TransAltro"));
    TransAltro->setFrameShape(QFrame::StyledPanel);
    auto* altro = new QFormLayout(TransAltro);
    X_Film_MAP_Tra = cursore(scheda, "X_Film_MAP_Tra", -900, 900, 10, 100);
    X_Film_MAP_Tra->setInvertedAppearance(true);
    X_Film_MAP_Ril = cursore(scheda, "X_Film_MAP_Ril", -900, 900, 10, 100);
    Tau_Film_MAP_Tra = cursore(TransAltro, "Tau_Film_MAP_Tra", 1, 25, 1, 5);
    Tau_Film_MAP_Ril = cursore(TransAltro, "Tau_Film_MAP_Ril", 1, 25, 1, 5);
    // Twelve steps cover 0 to 75 in the box, 6.25 each: position 4 reads 25.
    PercWinDP = cursore(TransAltro, "PercWinDP", 0, 12, 1, 3);
    // 125 positions make one unit in the box, so 250 reads 2.0 and the end of the range 5.0.
    DelayGasInj = cursore(TransAltro, "DelayGasInj", 0, 625, 5, 125);
    // Box i beside its slider (DatoTR 6 has none).
    QSlider* accanto[7] = {X_Film_MAP_Tra, Tau_Film_MAP_Tra, PercWinDP, DelayGasInj, X_Film_MAP_Ril, Tau_Film_MAP_Ril, nullptr};
    // The order on screen only. The indexes themselves tie a box to its label text, its slider and
    // its field, so rows can be moved here without touching the rest.
    const int ordine[7] = {0, 4, 1, 5, 2, 3, 6};
    for (int k : ordine) {
        // Boxes 0 and 4 stay in sight; the other five go in the TransAltro panel.
        // ControlloDatiTransitori depends on this split when it opens the panel to show an error.
        const bool inAltro = k != 0 && k != 4;
        QWidget* g = inAltro ? TransAltro : scheda;
        LabDatoTR[k] = CreoEtichetta(g, QStringLiteral("LabDatoTR_%1").arg(k));
        LabDatoTR[k]->setText(testo(QStringLiteral("LABDATOTR.%1").arg(k)));
        ColoreTesto(LabDatoTR[k], BluScuro);
        auto* riga = new QHBoxLayout;
        if (accanto[k])
            riga->addWidget(accanto[k]);
        riga->addWidget(casella(g, QStringLiteral("DatoTR_%1").arg(k), &DatoTR[k]));
        (inAltro ? altro : base)->addRow(LabDatoTR[k], riga);
    }
    AnnullaAltro = new QPushButton(testoDi("TASTI", "CHIUDI"), TransAltro);
    AnnullaAltro->setObjectName(QStringLiteral("AnnullaAltro"));
    altro->addRow(AnnullaAltro);
    AvanzateTra = new QPushButton(testoDi("TASTI", "AVANZATE"), scheda);
    AvanzateTra->setObjectName(QStringLiteral("AvanzateTra"));
    MisuraTastoAvanzate(AvanzateTra);
    v->addLayout(base);
    v->addWidget(AvanzateTra);
    v->addWidget(TransAltro);
    v->addStretch();
    connect(AvanzateTra, &QPushButton::clicked, this, [this] {
        apertoAMano_[2] = true;
        apriAltroTra(true);
    });
    connect(AnnullaAltro, &QPushButton::clicked, this, [this] { apriAltroTra(false); });
}

void TranRil::costruiscoOpenLoop(QWidget* scheda)
{
    auto* v = new QVBoxLayout(scheda);
    for (int i = 0; i < 3; ++i) {
        LabOL[i] = CreoEtichetta(scheda, QStringLiteral("LabOL_%1").arg(i));
        LabOL[i]->setText(testo(QStringLiteral("LABOL.%1").arg(i)));
        ColoreTesto(LabOL[i], BluScuro);
    }
    AbilStrOL = new QCheckBox(scheda);
    AbilStrOL->setObjectName(QStringLiteral("AbilStrOL"));
    // The label is kept hidden and serves as the source of the check box's text.
    AbilStrOL->setText(LabOL[0]->text());
    LabOL[0]->hide();
    AbilTAria = new QCheckBox(scheda);
    AbilTAria->setObjectName(QStringLiteral("AbilTAria"));
    auto* riga = new QHBoxLayout;
    riga->addWidget(AbilStrOL);
    riga->addStretch();
    riga->addWidget(AbilTAria);
    riga->addWidget(LabOL[2]);
    SegnalaTAria = CreoEtichetta(scheda, QStringLiteral("SegnalaTAria"));
    riga->addWidget(SegnalaTAria);
    v->addLayout(riga);
    // Row 0 shows the engine speeds, row 1 the corrections. The code that reads or edits this grid
    // counts on that order.
    ParamOL = griglia(scheda, "ParamOL", 2, 16);
    // as high as its two rows: the chart below needs the room on a 1024 x 768 screen
    AltaPerLeRighe(ParamOL);
    // Equal minimum and maximum fix the height, so the layout cannot stretch the grid.
    ParamOL->setMaximumHeight(ParamOL->minimumHeight());
    // Without the selectable and editable flags the speeds can be read but neither selected nor
    // typed over.
    for (int c = 0; c < 16; ++c)
        ParamOL->item(0, c)->setFlags(Qt::ItemIsEnabled);
    // the caption names both rows: the engine speeds over the corrections
    LabOL[1]->setText(testo(QStringLiteral("RIGHEOL"))
                          .arg(TitoloConUnita(NomeCanale(can::GIRI), UnitaCanale(can::GIRI)), testo(QStringLiteral("LABOL.1"))));
    v->addWidget(LabOL[1]);
    v->addWidget(ParamOL);
    auto* basso = new QHBoxLayout;
    VisParametri = new QPushButton(testoDi("TASTI", "AVANZATE"), scheda);
    VisParametri->setObjectName(QStringLiteral("VisParametri"));
    MisuraTastoAvanzate(VisParametri);
    HideParametri = new QPushButton(testoDi("TASTI", "NASCONDI"), scheda);
    HideParametri->setObjectName(QStringLiteral("HideParametri"));
    // it stands where Advanced stood: the same button, the other way
    MisuraTastoAvanzate(HideParametri);
    basso->addWidget(VisParametri);
    basso->addWidget(HideParametri);
    basso->addStretch();
    auto* lab = CreoEtichetta(scheda, QStringLiteral("LabDatoOL"));
    lab->setText(testo(QStringLiteral("LABOL.3")));
    ColoreTesto(lab, BluScuro);
    basso->addWidget(lab);
    basso->addWidget(casella(scheda, QStringLiteral("DatoOL_0"), &DatoOL[0]));
    v->addLayout(basso);
    GraficoLambda = new GraficoOpenLoop(scheda);
    GraficoLambda->xAxis->setLabel(testo(QStringLiteral("GRAFICOLAMBDA.X")));
    GraficoLambda->yAxis2->setLabel(testo(QStringLiteral("GRAFICOLAMBDA.P2")));
    GraficoLambda->setMinimumHeight(Twip(2880));
    v->addWidget(GraficoLambda, 1);
    CancellaGraf = new QPushButton(testo(QStringLiteral("CANCELLAGRAF.CAPTION")), scheda);
    CancellaGraf->setObjectName(QStringLiteral("CancellaGraf"));
    CaratterePulsantePagina(CancellaGraf);
    CancellaGraf->setToolTip(testo(QStringLiteral("CANCELLAGRAF.TOOLTIPTEXT")));
    basso->insertWidget(0, CancellaGraf);
    connect(CancellaGraf, &QPushButton::clicked, this, [this] {
        if (AbilStrOL->isChecked())
            GraficoLambda->cancello();
    });
    // The chart asks the page through this callback whether open loop is ticked, so the state is
    // kept in one place.
    GraficoLambda->attivo = [this] { return AbilStrOL->isChecked(); };
    GraficoLambda->puntoScelto = [this](int n) {
        // The cell is forgotten before the edit box is closed. With CellaOL at -1, a focus loss
        // caused by the closing makes fuoriParametroOL return without writing.
        TolgoSelezioneCelle();
        chiudoParametroOL();
        ParamOL->setCurrentCell(1, n);
        ParamOL->item(1, n)->setBackground(QColor(0, 0, 255));
        ParamOL->item(1, n)->setForeground(QColor(255, 255, 255));
    };
    // Takes point n where it was dropped: the value goes to the cell, from there to the image,
    // then the block is queued. A value that is not a number or lies outside the limits changes
    // nothing, and reloading the curves puts the point back.
    GraficoLambda->puntoRilasciato = [this](int n, double v) {
        QTableWidgetItem* cella = ParamOL->item(1, n);
        // Changing an item's colours raises itemChanged just as its text does; with the flag up
        // cellaModificata does not take it for an edit.
        mostrando_ = true;
        cella->setBackground(QColor(255, 255, 255));
        cella->setForeground(QColor(0, 0, 0));
        mostrando_ = false;
        Parametro& p = im().CurvaOL[n];
        if (std::isnan(v) || !inLimiti(v, p)) {
            GraficoLambda->caricoCurve();
            return;
        }
        mostrando_ = true;
        cella->setText(formato(v, p.Formato));
        mostrando_ = false;
        // Read back from the cell, so the image holds the value as rounded by the format and not
        // the exact height of the drop.
        p.Valore = ConvertoTestoInNumero(cella->text());
        GraficoLambda->caricoCurve();
        PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    };
    // Advanced and Hide share one place: the keys on the one pressed go to the
    // one standing there after it, not along the chain to the box that follows.
    connect(VisParametri, &QPushButton::clicked, this, [this] {
        const bool tasti = TieneITasti(VisParametri);
        apertoAMano_[3] = true;
        // No cell is being edited when the grid reappears, so the edit box has nothing to write
        // until a cell is clicked.
        CellaOL[0] = CellaOL[1] = -1;
        ParamOL->setVisible(true);
        LabOL[1]->show();
        // Showing the grid does not unlock it: it can be edited only while open loop is ticked.
        ParamOL->setEnabled(AbilStrOL->isChecked());
        HideParametri->show();
        VisParametri->hide();
        if (tasti)
            HideParametri->setFocus(Qt::OtherFocusReason);
    });
    connect(HideParametri, &QPushButton::clicked, this, [this] {
        const bool tasti = TieneITasti(HideParametri);
        // As when a chart point is chosen, the cell is forgotten first, so closing the edit box
        // writes nothing.
        TolgoSelezioneCelle();
        chiudoParametroOL();
        FrecciaOL->hide();
        ParamOL->hide();
        LabOL[1]->hide();
        VisParametri->show();
        HideParametri->hide();
        if (tasti)
            VisParametri->setFocus(Qt::OtherFocusReason);
    });
    // Connected to clicked and not toggled: setChecked does not raise clicked, so showing the
    // image's value does not come back here as a user's choice.
    connect(AbilStrOL, &QCheckBox::clicked, this, [this](bool spuntato) {
        if (!AbilStrOL->isEnabled())
            return;
        // The ECU's configuration says whether open loop may run at all.
        if (spuntato && !(int(im().C9[2].Valore) & 2)) {
            mostrando_ = true;
            AbilStrOL->setChecked(false);
            mostrando_ = false;
            MostroMessaggio(testoDi("SEGNALAZIONI", "SEGNALAZIONE_91"), stile::OK, testoDi("SEGNALAZIONI", "TITOLO_2"));
            return;
        }
        im().StrategiaOL.Valore = spuntato ? 1 : 0;
        TolgoSelezioneCelle();
        ParamOL->setEnabled(spuntato);
        for (QPushButton* b : AddPerc)
            b->setEnabled(spuntato);
        CancellaGraf->setEnabled(spuntato);
        // ControlloDatiOL looks at the grid only while the strategy is 1, so a wrong cell does not
        // prevent switching open loop off. The DatoOL box is checked in both cases.
        if (ControlloDatiOL())
            PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    });
    connect(AbilTAria, &QCheckBox::clicked, this, [this](bool spuntato) {
        // This is a reference to the parameter changed on the next line, so the comparison below
        // already sees the new value.
        const Parametro& aria = im().TempAriaOL;
        im().TempAriaOL.Valore = spuntato ? 1 : 0;
        // Says the air-temperature correction differs from what the ECU had.
        SegnalaTAria->setText(aria.Valore != aria.ValoreLetto
                                  ? testo(QStringLiteral("SEGNALATARIA.%1").arg(int(aria.Valore)))
                                  : QString());
        if (!AbilTAria->isEnabled() || mostrando_)
            return;
        if (ControlloDatiOL())
            PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    });
    // itemChanged comes for changes made by the program too; cellaModificata tells them apart by
    // mostrando_.
    connect(ParamOL, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* it) { cellaModificata(ParamOL, it->row(), it->column()); });
}

void TranRil::costruiscoAnticipi(QWidget* scheda)
{
    auto* v = new QVBoxLayout(scheda);
    auto* f = new QFormLayout;
    for (int i = 0; i < 2; ++i) {
        LabAnticipi[i] = CreoEtichetta(scheda, QStringLiteral("LabAnticipi_%1").arg(i));
        LabAnticipi[i]->setText(testo(QStringLiteral("LABANTICIPI.%1").arg(i)));
        ColoreTesto(LabAnticipi[i], BluScuro);
        f->addRow(LabAnticipi[i], casella(scheda, QStringLiteral("DatoAnticipi_%1").arg(i), &DatoAnticipi[i]));
    }
    v->addLayout(f);
    VarInterno = new QGroupBox(testo(QStringLiteral("VARINTERNO.CAPTION")), scheda);
    VarInterno->setObjectName(QStringLiteral("VarInterno"));
    auto* vi = new QGridLayout(VarInterno);
    AttivaVar = new QCheckBox(testo(QStringLiteral("LABANTICIPI.2")), VarInterno);
    AttivaVar->setObjectName(QStringLiteral("AttivaVar"));
    TipoMappa = new QCheckBox(testo(QStringLiteral("LABANTICIPI.3")), VarInterno);
    TipoMappa->setObjectName(QStringLiteral("TipoMappa"));
    // Both axes come from D2: this grid shows entries 0 to 15, and VettoreMAP shows entries 16 to
    // 23.
    VettoreGiri = griglia(VarInterno, "VettoreGiri", 1, 16);
    VettoreGiri->setMaximumHeight(Twip(500));
    VettoreMAP = griglia(VarInterno, "VettoreMAP", 8, 1);
    VettoreMAP->setMaximumWidth(Twip(1000));
    TabAnticipi = griglia(VarInterno, "TabAnticipi", 8, 16);
    vi->addWidget(AttivaVar, 0, 0, 1, 2);
    vi->addWidget(TipoMappa, 1, 0, 1, 2);
    vi->addWidget(VettoreGiri, 2, 1);
    vi->addWidget(VettoreMAP, 3, 0);
    vi->addWidget(TabAnticipi, 3, 1);
    v->addWidget(VarInterno);
    connect(AttivaVar, &QCheckBox::clicked, this, [this] { attivaVar(); });
    connect(TipoMappa, &QCheckBox::clicked, this, [this](bool spuntato) {
        if (!TipoMappa->isEnabled() || mostrando_)
            return;
        int flag = int(d1(5).Valore);
        // Bit 1 selects the map of eight rows and bit 0, kept by attivaVar, switches the whole
        // function on. The other bits stay untouched: ticking turns 1 into 3, unticking turns 3
        // back into 1.
        flag = spuntato ? (flag | 2) : (flag & ~2);
        d1(5).Valore = flag;
        mostroAnticipi();
        if (ControlloDatiAnticipi(true, false, false))
            PreparoBloccoD1(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    });
    // The three grids share one handler, which receives the grid itself to tell them apart.
    for (QTableWidget* g : {VettoreGiri, VettoreMAP, TabAnticipi})
        connect(g, &QTableWidget::itemChanged, this, [this, g](QTableWidgetItem* it) { cellaModificata(g, it->row(), it->column()); });
}

// ---- display ------------------------------------------------------------------

void TranRil::impostoCursore(QSlider* s, int posizione)
{
    // setValue calls cambioCursore at once, and a disabled slider tells it that no user moved it:
    // the display may follow, but nothing is written. The position is clamped to the slider's
    // range first.
    s->setEnabled(false);
    s->setValue(std::clamp(posizione, s->minimum(), s->maximum()));
    s->setEnabled(true);
}

// Copies the image to all the tabs. It holds mostrando_ up throughout, so filled boxes and cells
// are not taken for edits, and lowers it at the end whatever it was before.
void TranRil::VisualizzoParametriTranRil()
{
    mostrando_ = true;
    // The notice is shown while bit 4 of C9[1] is clear and emptied when it is set.
    SegnaLambda->setText(int(im().C9[1].Valore) & 0x10 ? QString() : testo(QStringLiteral("SEGNALAMBDA.1")));
    SegnaLambda->adjustSize();
    // Shows a field in its own format, with a red background when it is out of limits. When asked
    // to, it treats -1 as a missing value: the box is then blank and not red.
    auto mostro = [](QLineEdit* c, const Parametro& p, bool vuotoSeMancante = false) {
        c->setText(vuotoSeMancante && p.Valore == -1 ? QString() : formato(p.Valore, p.Formato));
        sfondo(c, !inLimiti(p.Valore, p) && !(vuotoSeMancante && p.Valore == -1));
    };
    for (int i = 0; i < 8; ++i)
        mostro(DatoRComm[i], c9(i + 1), true);
    impostoCursore(X_Film_Tipin_CO, int(c9(9).Valore));
    // The image holds twice the slider's position, so 40 puts it at 20.
    impostoCursore(Tau_Film_Tipin_CO, int(c9(10).Valore / 2));
    // The sign is reversed and the value divided by ten: -350 reads 35.
    DatoRC[0]->setText(formato(-c9(9).Valore / 10, QStringLiteral("#0")));
    DatoRC[1]->setText(formato(c9(10).Valore / 2, QStringLiteral("#0")));

    for (int i = 0; i < 3; ++i)
        mostro(DatoFreddo[i], d7(i + 1));
    impostoCursore(X_Film_TipIN, int(d7(4).Valore));
    impostoCursore(X_Film_TipOUT, int(d7(5).Valore));
    mostroPercentualiFreddo();

    impostoCursore(X_Film_MAP_Tra, int(d8(1).Valore));
    impostoCursore(Tau_Film_MAP_Tra, int(d8(2).Valore / 2));
    impostoCursore(X_Film_MAP_Ril, int(d8(3).Valore));
    impostoCursore(Tau_Film_MAP_Ril, int(d8(4).Valore / 2));
    impostoCursore(PercWinDP, int(d8(5).Valore));
    impostoCursore(DelayGasInj, int(d8(6).Valore));
    const QString f0 = QStringLiteral("#0");
    // Turns the fields into what the boxes show, in box order. For example d8(1) = -200 reads 20,
    // d8(2) = 40 reads 20, d8(5) = 4 reads 25 and d8(6) = 250 reads 2.0.
    const double tr[7] = {-d8(1).Valore / 10, d8(2).Valore / 2, d8(5).Valore * 75 / 12, d8(6).Valore / 125,
                          d8(3).Valore / 10,  d8(4).Valore / 2, d8(8).Valore};
    // Boxes and fields are numbered differently, so box k takes its limits from field campo[k].
    // They are tested on the stored value, not on the converted one shown.
    const int campo[7] = {1, 2, 5, 6, 3, 4, 8};
    for (int k = 0; k < 7; ++k) {
        DatoTR[k]->setText(formato(tr[k], k == 3 ? QStringLiteral("#0.0") : f0));
        sfondo(DatoTR[k], !inLimiti(d8(campo[k]).Valore, d8(campo[k])));
    }

    auto& m = im();
    AbilStrOL->setEnabled(false);
    AbilStrOL->setChecked(m.StrategiaOL.Valore == 1);
    // The box is locked only where the ECU's family has TaraturaSoloRVM and the edition is not
    // RVM.
    AbilStrOL->setEnabled(!(ConfigurazioneCentralina.ha(CapacitaFamiglia::TaraturaSoloRVM) && !FlagEdizione.RVM));
    AbilTAria->setEnabled(false);
    AbilTAria->setChecked(m.TempAriaOL.Valore == 1);
    AbilTAria->setEnabled(statoAria_ == 1 && FlagEdizione.RVM);
    LabOL[2]->setEnabled(AbilTAria->isEnabled());
    mostroGrigliaOL();
    mostro(DatoOL[0], m.PercentualeOL);

    for (int i = 0; i < 2; ++i)
        mostro(DatoAnticipi[i], d1(i + 2));
    mostroAnticipi();
    mostrando_ = false;
}

// Writes both cold start boxes from the image: the first with its sign reversed, the second as
// stored, each divided by ten. cambioCursore calls it as well, so the boxes follow a slider being
// dragged.
void TranRil::mostroPercentualiFreddo()
{
    DatoF[0]->setText(formato(-d7(4).Valore / 10, QStringLiteral("#0")));
    DatoF[1]->setText(formato(d7(5).Valore / 10, QStringLiteral("#0")));
    sfondo(DatoF[0], !inLimiti(d7(4).Valore, d7(4)));
    sfondo(DatoF[1], !inLimiti(d7(5).Valore, d7(5)));
}

void TranRil::mostroGrigliaOL()
{
    // The former state is put back at the end instead of false: VisualizzoParametriTranRil calls
    // this with the flag up and still has boxes to fill afterwards.
    const bool prima = mostrando_;
    mostrando_ = true;
    auto& m = im();
    for (int c = 0; c < 16; ++c) {
        ParamOL->item(0, c)->setText(formato(m.PuntiMediGiri[c].Valore, QStringLiteral("#0")));
        const Parametro& p = m.CurvaOL[c];
        // A value of -1 stands for none and leaves the cell blank.
        ParamOL->item(1, c)->setText(p.Valore == -1 ? QString() : formato(p.Valore, p.Formato));
    }
    ParamOL->setEnabled(m.StrategiaOL.Valore == 1);
    // Without the engine-speed breakpoints there is no chart to draw on.
    const bool asse = m.AsseGiri[0].Valore != -1 || m.AsseGiri[16].Valore != -1;
    // One end of the axis other than -1 is enough for the chart. Otherwise the chart is hidden and
    // the notice appears in the label below the tabs.
    Segnalazione1->setText(asse ? QString() : testo(QStringLiteral("SEGNALAZIONE1.0")));
    Segnalazione1->setVisible(!asse);
    GraficoLambda->setVisible(asse);
    const bool passi = m.StrategiaOL.Valore == 1 && asse;
    for (QPushButton* b : AddPerc)
        b->setEnabled(passi);
    CancellaGraf->setEnabled(passi);
    GraficoLambda->caricoCurve();
    mostrando_ = prima;
}

void TranRil::mostroAnticipi()
{
    const bool prima = mostrando_;
    mostrando_ = true;
    auto& m = im();
    const int flag = int(d1(5).Valore);
    AttivaVar->setEnabled(false);
    AttivaVar->setChecked(flag & 1);
    AttivaVar->setEnabled(true);
    TipoMappa->setEnabled(false);
    TipoMappa->setChecked(flag & 2);
    // The choice of map makes sense only with the function on, and only the RVM edition may change
    // it.
    TipoMappa->setEnabled((flag & 1) && FlagEdizione.RVM);
    const bool attivo = flag & 1;
    // Flag 1 gives a map of one row without the MAP axis, flag 3 all eight rows with it. With bit
    // 0 clear all three grids are hidden, whatever bit 1 says.
    const bool mappa8 = attivo && (flag & 2);
    for (QTableWidget* g : {VettoreGiri, TabAnticipi}) {
        g->setVisible(attivo);
        g->setEnabled(attivo);
    }
    VettoreMAP->setVisible(mappa8);
    VettoreMAP->setEnabled(mappa8);
    // Reducing the row count deletes the items of the rows that go, so going back to eight rows
    // leaves them without items; the loop below creates those it finds missing.
    TabAnticipi->setRowCount(mappa8 ? 8 : 1);
    AltaPerLeRighe(TabAnticipi);
    AltaPerLeRighe(VettoreMAP);
    for (int c = 0; c < 16; ++c)
        VettoreGiri->item(0, c)->setText(formato(m.D2[c].Valore, m.D2[c].Formato));
    for (int r = 0; r < 8; ++r)
        VettoreMAP->item(r, 0)->setText(formato(m.D2[16 + r].Valore, m.D2[16 + r].Formato));
    for (int r = 0; r < TabAnticipi->rowCount(); ++r)
        for (int c = 0; c < 16; ++c) {
            if (!TabAnticipi->item(r, c)) {
                auto* it = new QTableWidgetItem;
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                TabAnticipi->setItem(r, c, it);
            }
            TabAnticipi->item(r, c)->setText(formato(m.MappaAnticipo[r][c].Valore, m.MappaAnticipo[r][c].Formato));
        }
    mostrando_ = prima;
}

// The panel and the button that opens it are kept in opposite states, so one of the two is always
// there to press.
void TranRil::apriAltroCO(bool apri)
{
    AltroCO->setVisible(apri);
    AltroCO->setEnabled(apri);
    AvanzateCO->setVisible(!apri);
    AvanzateCO->setEnabled(!apri);
}

// Outside the RVM edition both the panel and its button stay hidden, whatever is asked.
void TranRil::apriAltroTra(bool apri)
{
    const bool rvm = FlagEdizione.RVM;
    TransAltro->setVisible(apri && rvm);
    TransAltro->setEnabled(apri && rvm);
    AvanzateTra->setVisible(!apri && rvm);
    AvanzateTra->setEnabled(!apri && rvm);
}

// ---- sliders ------------------------------------------------------------------

void TranRil::cambioCursore(QSlider* s)
{
    // Runs on every change of value and once more on release. During a drag the correction sliders
    // update the image and their box but write nothing; the call at the release, with the slider
    // no longer down, does the write.
    const int pos = s->value();
    // Without a connection a moved slider leaves both the image and the boxes as they are.
    if (!collegato())
        return;
    // While the slider is dragged only the display follows it.
    const bool utente = s->isEnabled() && !s->isSliderDown();
    const QString f0 = QStringLiteral("#0");
    auto scrivoRitorno = [this] {
        if (ControlloDatiRitorno())
            PreparoScritturaTranRil(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    };
    auto scrivoFreddo = [this] {
        // Bit 0 marks that cold start now has corrections of its own. From here on, moving a
        // transient slider no longer drags the cold start ones along.
        d7(6).Valore = int(d7(6).Valore) | 1;
        if (ControlloDatiFreddo())
            MandoParametriFreddo(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    };
    auto scrivoTransitori = [] { MandoParametriTransitorio(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio); };
    if (s == X_Film_Tipin_CO) {
        c9(9).Valore = multiplo10(pos);
        DatoRC[0]->setText(formato(-c9(9).Valore / 10, f0));
        sfondo(DatoRC[0], false);
        if (utente)
            scrivoRitorno();
    } else if (s == Tau_Film_Tipin_CO) {
        // These sliders ignore a drag altogether: the box and the image change when the slider is
        // let go.
        if (!utente)
            return;
        c9(10).Valore = 2 * pos;
        DatoRC[1]->setText(formato(pos, f0));
        scrivoRitorno();
    } else if (s == X_Film_TipIN || s == X_Film_TipOUT) {
        d7(s == X_Film_TipIN ? 4 : 5).Valore = multiplo10(pos);
        mostroPercentualiFreddo();
        if (utente)
            scrivoFreddo();
    } else if (s == X_Film_MAP_Tra || s == X_Film_MAP_Ril) {
        // One branch serves both corrections. Field 1 goes with box 0 and a reversed sign, field 3
        // with box 4 and the sign as stored.
        const bool tra = s == X_Film_MAP_Tra;
        Parametro& p = d8(tra ? 1 : 3);
        p.Valore = multiplo10(pos);
        DatoTR[tra ? 0 : 4]->setText(formato(tra ? -p.Valore / 10 : p.Valore / 10, f0));
        sfondo(DatoTR[tra ? 0 : 4], false);
        if (!utente)
            return;
        // Until cold start has its own tip corrections they follow the transients.
        if (!(int(d7(6).Valore) & 1)) {
            Cartelle->setEnabled(false);
            // Cold start takes the second correction as it is and the first raised by 100, within
            // -900 to 900: 200 gives 300, and 850 gives 900 instead of 950. Moving the slider
            // calls cambioCursore again, which stores the value in d7 without writing the cold
            // start block.
            impostoCursore(tra ? X_Film_TipIN : X_Film_TipOUT, int(entro(tra ? p.Valore + 100 : p.Valore, -900, 900)));
            Cartelle->setEnabled(true);
        }
        scrivoTransitori();
    } else {
        if (!utente)
            return;
        if (s == Tau_Film_MAP_Tra) {
            d8(2).Valore = 2 * pos;
            DatoTR[1]->setText(formato(pos, f0));
        } else if (s == Tau_Film_MAP_Ril) {
            d8(4).Valore = 2 * pos;
            DatoTR[5]->setText(formato(pos, f0));
        } else if (s == PercWinDP) {
            d8(5).Valore = pos;
            // The box shows the position as a share of 75: 4 reads 25, 12 reads 75.
            DatoTR[2]->setText(formato(pos * 75.0 / 12, f0));
        } else if (s == DelayGasInj) {
            d8(6).Valore = pos;
            DatoTR[3]->setText(formato(pos / 125.0, QStringLiteral("#0.0")));
        }
        scrivoTransitori();
    }
}

// ---- text boxes ---------------------------------------------------------------

bool TranRil::eventFilter(QObject* o, QEvent* e)
{
    // The floating edit boxes come first because they have key and focus rules of their own;
    // further down they would be treated like an ordinary box of the page.
    if (o == ParametroOL)
        return filtroParametroOL(e);
    if (o == ModifAnt)
        return filtroModifAnt(e);
    if (o == ModifGiri || o == ModifMAP)
        return filtroModificaAsse(o == ModifGiri ? 0 : 1, e);
    if (o == Commutatore && e->type() == QEvent::MouseButtonPress) {
        clickCommutatore();
        return true;
    }
    // The page only watches the chart being moved or resized, and passes the event on in any case.
    if (o == Grafico) {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            graficiFuoriMarchio();
        return QWidget::eventFilter(o, e);
    }
    auto* c = qobject_cast<QLineEdit*>(o);
    if (!c)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::FocusIn:
        dentroCasella(c);
        break;
    case QEvent::FocusOut:
        fuoriCasella(c, static_cast<QFocusEvent*>(e)->reason());
        break;
    case QEvent::KeyPress:
        // The result goes straight back: true drops the key, false lets the box type it.
        return tastoCasella(c, static_cast<QKeyEvent*>(e));
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

bool TranRil::tastoCasella(QLineEdit* c, QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // Enter writes nothing itself. Moving the focus on makes the box lose it, and fuoriCasella
        // then takes the value.
        focusNextChild();
        return true;
    }
    // Editing, movement and function keys are left to the box or the page. Escape must get through
    // here for keyPressEvent to see it.
    if (k == Qt::Key_Escape || k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Backspace || k == Qt::Key_Delete
        || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End || (k >= Qt::Key_F1 && k <= Qt::Key_F12))
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString t = e->text();
    // The space bar empties the box instead of typing a space.
    if (t == QStringLiteral(" ")) {
        c->clear();
        return true;
    }
    if (t.size() != 1)
        return true;
    const QChar ch = t[0];
    if (ch.isDigit())
        return false;
    // Only whole positive numbers in the return-to-petrol, DatoTR and advance boxes.
    const bool soloCifre = std::find(std::begin(DatoRComm), std::end(DatoRComm), c) != std::end(DatoRComm)
        || std::find(std::begin(DatoAnticipi), std::end(DatoAnticipi), c) != std::end(DatoAnticipi);
    if (soloCifre)
        return true;
    // A sign or separator is let through once and dropped if the box already has it. Its place is
    // not checked here: fuoriCasella refuses text that is no number.
    if (ch == QLatin1Char('-') || ch == QLatin1Char(SeparatoreDecimale) || ch == QLatin1Char('.'))
        return c->text().contains(ch);
    return true;
}

void TranRil::dentroCasella(QLineEdit* c)
{
    // An edit left pending by a disabled page is still an edit.
    const bool modificata = c->isModified();
    c->setText(c->text().trimmed());
    // setText clears the modified flag, so it is saved before and set again here; otherwise
    // fuoriCasella could miss the edit.
    c->setModified(modificata);
    // Several boxes compare with this value on leaving, so that passing through without a change
    // writes nothing.
    valoreAlFuoco_ = numero(c);
    testoAlFuoco_ = c->text();
}

// Finds the field whose value a box shows directly. Boxes with a converted value, such as those
// beside the sliders, give nullptr, since the field's own number would be wrong in them.
const Parametro* TranRil::parametroDi(const QLineEdit* c) const
{
    for (int i = 0; i < 8; ++i)
        if (c == DatoRComm[i])
            return &c9(i + 1);
    for (int i = 0; i < 3; ++i)
        if (c == DatoFreddo[i])
            return &d7(i + 1);
    for (int i = 0; i < 2; ++i)
        if (c == DatoAnticipi[i])
            return &d1(i + 2);
    if (c == DatoTR[6])
        return &d8(8);
    if (c == DatoOL[0])
        return &im().PercentualeOL;
    return nullptr;
}

void TranRil::fuoriCasella(QLineEdit* c, Qt::FocusReason perche)
{
    // No edit is taken while the page is filling its boxes, after it has closed, or while the exit
    // question is up.
    if (mostrando_ || chiusa_ || uscendo_)
        return;
    // Only a box the fitter edited since it was last written, refused or shown
    // is taken: never because the page was disabled or a reply refreshed it.
    // Exit clicked takes the focus for its own question, which checks the
    // boxes itself; Exit reached by Tab or Return, as the next stop after the
    // page's last box, leaves the box entered like any other stop.
    const bool esciCliccato = perche == Qt::MouseFocusReason || perche == Qt::ShortcutFocusReason;
    if (!c->isEnabled() || !CampoDaScrivere(c) || (QApplication::focusWidget() == Esci && esciCliccato))
        return;
    CampoScritto(c);
    // An emptied box or pasted text is no number: it is refused, never taken
    // as 0, and the box shows again the value kept (not a value refused before).
    if (!numerica(c)) {
        if (avvisando_)
            return;
        // The kept value comes from the image where the box has a field of its own; the other
        // boxes get back the text they had on entry.
        if (const Parametro* p = parametroDi(c)) {
            c->setText(formato(p->Valore, p->Formato));
            sfondo(c, false);
        } else {
            c->setText(testoAlFuoco_);
        }
        CampoScritto(c);
        // The message box takes the focus, which can make a box lose it again; the flag keeps that
        // from opening a second message.
        avvisando_ = true;
        MostroMessaggio(testo(QStringLiteral("NON_NUMERO")), stile::Avviso, testoDi("SEGNALAZIONI", "TITOLO_1"));
        avvisando_ = false;
        return;
    }
    const QString f0 = QStringLiteral("#0");
    // Looks for the box among the eight return-to-petrol ones, which have their own rules; any
    // other box passes through the loop to the code below.
    for (int i = 0; i < 8; ++i) {
        if (c != DatoRComm[i])
            continue;
        Parametro& p = c9(i + 1);
        // A value out of range is neither stored nor dragged into the other threshold.
        if (!inLimiti(numero(c), p)) {
            // The box the message takes the focus from is left again: told once.
            if (avvisando_)
                return;
            const QString t = c->text().trimmed();
            // segnaloErrore can focus only a visible box, and boxes 5 to 7 are in the panel, so it
            // is opened first.
            if (i > 4)
                apriAltroCO(true);
            segnaloErrore(c, schedatr::Ritorno);
            avvisando_ = true;
            MostroMessaggio(testo(QStringLiteral("FUORI_LIMITI"))
                                .arg(t, formato(std::min(p.Minimo, p.Massimo), p.Formato),
                                     formato(std::max(p.Minimo, p.Massimo), p.Formato)),
                            stile::Avviso, testoDi("SEGNALAZIONI", "TITOLO_1"));
            avvisando_ = false;
            return;
        }
        sfondo(c, false);
        // Kept for the case where the question below is answered no: both the image and the box
        // then return to it.
        const double prima = p.Valore;
        c->setText(formato(numero(c), p.Formato));
        p.Valore = numero(c);
        // The gas-to-petrol threshold never exceeds the petrol-to-gas one; the
        // other box follows only once the fitter has read that it does.
        const bool alzoAltra = i == 0 && c9(1).Valore > c9(2).Valore;
        // With thresholds of 1200 and 1500, typing 1600 in the first box offers to raise the
        // second to 1600, and typing 1000 in the second offers to lower the first to 1000. Values
        // that keep the order ask nothing.
        if (alzoAltra || (i == 1 && c9(2).Valore < c9(1).Valore)) {
            Parametro& altra = alzoAltra ? c9(2) : c9(1);
            QLineEdit* casellaAltra = DatoRComm[alzoAltra ? 1 : 0];
            bool si = false;
            // If a message is already up no question is put, and the edit is undone as if the
            // answer were no.
            if (!avvisando_) {
                avvisando_ = true;
                si = MostroMessaggio(testo(QStringLiteral("TRASCINO_RITORNO.") + QString::number(i))
                                         .arg(formato(altra.Valore, altra.Formato), formato(p.Valore, altra.Formato)),
                                     stile::SiNo | stile::Domanda, testoDi("SEGNALAZIONI", "TITOLO_2"), 1)
                    == EsitoSi;
                avvisando_ = false;
            }
            if (!si) {
                p.Valore = prima;
                c->setText(formato(prima, p.Formato));
                return;
            }
            altra.Valore = p.Valore;
            casellaAltra->setText(formato(altra.Valore, altra.Formato));
        }
        // ValoreCopia is the value compared against; a box left with that same value causes no
        // write.
        if (p.Valore != p.ValoreCopia && ControlloDatiRitorno())
            PreparoScritturaTranRil(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return;
    }
    // Takes a box that stands beside a slider. The value is brought within lo and hi and shown,
    // then the slider is moved, and its signal makes cambioCursore store and write it, so the box
    // needs no write of its own.
    auto cursoreDa = [&](QSlider* s, double v, double lo, double hi, double posizione) {
        v = entro(v, lo, hi);
        c->setText(formato(v, f0));
        sfondo(c, false);
        if (v == valoreAlFuoco_)
            return;
        const int pos = int(entro(Arrotondo(posizione, 0), s->minimum(), s->maximum()));
        // An unchanged position would raise no signal, so setValue is called only for a real move.
        if (pos != s->value())
            s->setValue(pos);
    };
    const double v = numero(c);
    if (c == DatoRC[0]) {
        // The same conversion as the display, the other way round: 35 typed becomes position -350.
        cursoreDa(X_Film_Tipin_CO, v, -90, 90, -10 * entro(v, -90, 90));
    } else if (c == DatoRC[1]) {
        cursoreDa(Tau_Film_Tipin_CO, v, 1, 25, entro(v, 1, 25));
    } else if (c == DatoF[0]) {
        cursoreDa(X_Film_TipIN, v, -90, 90, -10 * entro(v, -90, 90));
    } else if (c == DatoF[1]) {
        cursoreDa(X_Film_TipOUT, v, -90, 90, 10 * entro(v, -90, 90));
    } else if (c == DatoTR[0]) {
        cursoreDa(X_Film_MAP_Tra, v, -90, 90, -10 * entro(v, -90, 90));
    } else if (c == DatoTR[4]) {
        cursoreDa(X_Film_MAP_Ril, v, -90, 90, 10 * entro(v, -90, 90));
    } else if (c == DatoTR[1] || c == DatoTR[5]) {
        cursoreDa(c == DatoTR[1] ? Tau_Film_MAP_Tra : Tau_Film_MAP_Ril, v, 1, 25, entro(v, 1, 25));
    } else if (c == DatoTR[2]) {
        // The slider has whole positions only, so the text may settle on a near value: 30 gives
        // 4.8, rounded to 5, and the box then reads 31.
        cursoreDa(PercWinDP, v, 0, 75, entro(v, 0, 75) * 12 / 75);
    } else if (c == DatoTR[3]) {
        const double t = entro(v, 0, 5);
        c->setText(formato(t, QStringLiteral("#0.0")));
        sfondo(c, false);
        // The comparison uses the text already rounded to one decimal, because the value at entry
        // was read from such a text.
        if (ConvertoTestoInNumero(c->text()) != valoreAlFuoco_) {
            // Halves go to the even number by default: 1.5 gives 187.5, hence 188, which still
            // reads 1.5.
            const int pos = int(std::nearbyint(entro(t * 125, 0, 625)));
            if (pos != DelayGasInj->value())
                DelayGasInj->setValue(pos);
        }
    } else if (c == DatoTR[6]) {
        // This box has no slider to do the work, so it limits, stores and writes its value itself.
        Parametro& p = d8(8);
        const double t = entro(v, p.Minimo, p.Massimo);
        c->setText(formato(t, p.Formato));
        sfondo(c, false);
        if (t != valoreAlFuoco_) {
            p.Valore = t;
            MandoParametriTransitorio(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            if (c != DatoFreddo[i])
                continue;
            Parametro& p = d7(i + 1);
            sfondo(c, false);
            c->setText(formato(v, p.Formato));
            p.Valore = numero(c);
            // The check covers all three boxes and the rest of the cold start values, so an error
            // in another box stops this write as well.
            if (p.Valore != p.ValoreCopia && ControlloDatiFreddo())
                MandoParametriFreddo(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
            return;
        }
        if (c == DatoOL[0]) {
            Parametro& p = im().PercentualeOL;
            sfondo(c, false);
            c->setText(formato(v, p.Formato));
            p.Valore = numero(c);
            if (p.Valore != p.ValoreCopia && ControlloDatiOL())
                PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (c != DatoAnticipi[i])
                continue;
            Parametro& p = d1(i + 2);
            if (!inLimiti(v, p))
                return;
            c->setText(formato(v, p.Formato));
            p.Valore = numero(c);
            sfondo(c, false);
            if (p.Valore != valoreAlFuoco_)
                PreparoBloccoD1(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
        }
    }
}

// ---- grids and check boxes --------------------------------------------------------

void TranRil::attivaVar()
{
    if (!AttivaVar->isEnabled() || mostrando_)
        return;
    int flag = int(d1(5).Valore);
    // Only bit 0 changes, so the choice of map in bit 1 survives switching off and on: 3 becomes
    // 2, then 3 again.
    flag = AttivaVar->isChecked() ? (flag | 1) : (flag & ~1);
    d1(5).Valore = flag;
    // Shows or hides the grids for the new flag before the check and the write.
    mostroAnticipi();
    if (ControlloDatiAnticipi(true, false, false))
        PreparoBloccoD1(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
}

void TranRil::cellaModificata(QTableWidget* g, int riga, int colonna)
{
    // The display functions raise mostrando_ before filling cells, which keeps their own changes
    // from being handled as edits.
    if (mostrando_ || chiusa_)
        return;
    auto& m = im();
    QTableWidgetItem* it = g->item(riga, colonna);
    if (!it)
        return;
    const QString t = it->text().trimmed();
    const bool valido = !t.isEmpty() && TestoNumerico(t);
    const double v = ConvertoTestoInNumero(t);
    if (g == ParamOL) {
        if (riga != 1)
            return;
        Parametro& p = m.CurvaOL[colonna];
        // An open-loop correction out of range is brought to the nearest limit and rounded to a
        // whole number, not refused as on the axes.
        if (valido)
            p.Valore = Arrotondo(entro(v, p.Minimo, p.Massimo), 0);
        // Redrawing from the image replaces what was typed: by the adjusted value if it was a
        // number, by the old one if it was not.
        mostroGrigliaOL();
        if (valido && p.Valore != p.ValoreCopia && ControlloDatiOL())
            PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return;
    }
    if (g == VettoreGiri || g == VettoreMAP) {
        // Position in D2: a column of the speed axis keeps its number, a row of the MAP axis is
        // counted from 16, so row 3 is entry 19.
        const int k = g == VettoreGiri ? colonna : 16 + riga;
        Parametro& p = m.D2[k];
        const int primo = g == VettoreGiri ? 0 : 16, ultimo = g == VettoreGiri ? 15 : 23;
        // Axes stay strictly increasing.
        const bool ordinato = (k == primo || v > m.D2[k - 1].Valore) && (k == ultimo || v < m.D2[k + 1].Valore);
        // Between neighbours of 1000 and 2000, 1500 is taken and 2000 is refused with a beep. The
        // first and last entries of an axis have one neighbour to respect; without primo and
        // ultimo the two axes would be compared with each other.
        if (valido && inLimiti(v, p) && ordinato)
            p.Valore = Arrotondo(v, 0);
        else
            QApplication::beep();
        mostroAnticipi();
        if (p.Valore != p.ValoreCopia && ControlloDatiAnticipi(false, true, false))
            PreparoBloccoD2(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return;
    }
    if (g != TabAnticipi || riga > 7)
        return;
    // The value typed goes to every cell of the selection it belongs to.
    int r0 = riga, r1 = riga, c0 = colonna, c1 = colonna;
    for (const QTableWidgetSelectionRange& s : g->selectedRanges())
        if (s.topRow() <= riga && riga <= s.bottomRow() && s.leftColumn() <= colonna && colonna <= s.rightColumn()) {
            r0 = s.topRow();
            // The map in the image is used up to row 7, so the selection is cut there.
            r1 = std::min(s.bottomRow(), 7);
            c0 = s.leftColumn();
            c1 = s.rightColumn();
        }
    bool cambiato = false;
    // The limits of the cell typed in decide for the whole selection: if it refuses the value, no
    // cell changes.
    if (valido && inLimiti(v, m.MappaAnticipo[riga][colonna])) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                Parametro& p = m.MappaAnticipo[r][c];
                p.Valore = ConvertoTestoInNumero(formato(v, p.Formato));
                cambiato = cambiato || p.Valore != p.ValoreCopia;
            }
    }
    // Redrawn also when nothing was stored, so a refused text gives way to the old value.
    mostroAnticipi();
    // Only the rows of the selection are sent: editing rows 2 to 4 writes those three.
    if (cambiato && ControlloDatiAnticipi(false, false, true))
        PreparoRigheB5Transitori(codicetr::Scrittura, Valori::Correnti, 0, r0, r1, Invio::Avvio);
}

// ---- checks ------------------------------------------------------------------

void TranRil::segnaloErrore(QWidget* w, int scheda)
{
    QApplication::beep();
    // The tab comes to the front before the visibility test below, since a widget on a hidden tab
    // is not visible and would not get the focus.
    Cartelle->setCurrentIndex(scheda);
    // Text boxes alone turn red; sliders and grids just take the focus.
    if (auto* c = qobject_cast<QLineEdit*>(w))
        sfondo(c, true);
    if (w->isVisible())
        w->setFocus();
}

bool TranRil::controlloCasella(QLineEdit* c, const Parametro& p, int scheda)
{
    if (numerica(c) && inLimiti(numero(c), p))
        return true;
    segnaloErrore(c, scheda);
    return false;
}

// Checks the boxes first, then the values in the image. The first error is shown on its widget and
// ends the check, and callers do not write when it returns false.
bool TranRil::ControlloDatiRitorno()
{
    for (int i = 0; i < 8; ++i) {
        bool ok = numerica(DatoRComm[i]) && inLimiti(numero(DatoRComm[i]), c9(i + 1));
        // The two thresholds may be equal but not reversed; a wrong order is reported on the
        // second box.
        if (i == 1)
            ok = ok && numero(DatoRComm[0]) <= numero(DatoRComm[1]);
        if (!ok) {
            if (i > 4)
                apriAltroCO(true);
            segnaloErrore(DatoRComm[i], schedatr::Ritorno);
            return false;
        }
    }
    // The code counts fields from 0, so 8 is c9(9) and 9 is c9(10), both set by sliders and not
    // covered by the loop above; -1 means no error.
    switch (ControlloValoriRitorno()) {
    case 8:
        segnaloErrore(X_Film_Tipin_CO, schedatr::Ritorno);
        return false;
    case 9:
        apriAltroCO(true);
        segnaloErrore(Tau_Film_Tipin_CO, schedatr::Ritorno);
        return false;
    case -1:
        return true;
    default:
        // A value the boxes show differently: the box itself is wrong.
        segnaloErrore(DatoRComm[0], schedatr::Ritorno);
        return false;
    }
}

bool TranRil::ControlloDatiFreddo()
{
    for (int i = 0; i < 3; ++i) {
        bool ok = numerica(DatoFreddo[i]) && inLimiti(numero(DatoFreddo[i]), d7(i + 1));
        // The second threshold must be strictly below the third: 20 and 30 pass, 30 and 30 do not.
        // The test already runs for box 1, so that is where a wrong order shows.
        if (i >= 1)
            ok = ok && numero(DatoFreddo[1]) < numero(DatoFreddo[2]);
        if (!ok) {
            segnaloErrore(DatoFreddo[i], schedatr::Freddo);
            return false;
        }
        sfondo(DatoFreddo[i], false);
    }
    const int e = ControlloValoriFreddo();
    // Codes 3 and 4 are the two slider values, d7(4) and d7(5), and are shown on their sliders.
    // Any other code except -1 refuses without pointing at a widget.
    if (e == 3 || e == 4) {
        segnaloErrore(e == 3 ? X_Film_TipIN : X_Film_TipOUT, schedatr::Freddo);
        return false;
    }
    return e == -1;
}

bool TranRil::ControlloDatiTransitori()
{
    const int e = ControlloValoriTransitori();
    if (e < 0)
        return true;
    // Ordered by the code ControlloValoriTransitori returns, which is neither the order of the
    // boxes nor that of the fields: both corrections first, then both Tau sliders.
    QWidget* controlli[7] = {X_Film_MAP_Tra, X_Film_MAP_Ril, Tau_Film_MAP_Tra, Tau_Film_MAP_Ril, PercWinDP, DelayGasInj, DatoTR[6]};
    Cartelle->setCurrentIndex(schedatr::Transitori);
    // Codes from 2 up belong to controls in the panel. The two corrections are outside it, so for
    // them it is closed.
    apriAltroTra(e >= 2);
    if (controlli[e]->isVisible())
        controlli[e]->setFocus();
    return false;
}

bool TranRil::ControlloDatiOL()
{
    auto& m = im();
    // With open loop off the corrections are not checked, and blank cells do not stop a write.
    if (m.StrategiaOL.Valore == 1)
        for (int c = 0; c < 16; ++c) {
            const QString t = ParamOL->item(1, c)->text().trimmed();
            if (t.isEmpty() || !TestoNumerico(t) || !inLimiti(ConvertoTestoInNumero(t), m.CurvaOL[c])) {
                QApplication::beep();
                Cartelle->setCurrentIndex(schedatr::OpenLoop);
                ParamOL->setCurrentCell(1, c);
                if (ParamOL->isVisible())
                    ParamOL->setFocus();
                return false;
            }
        }
    // The grid has passed; now the DatoOL box, and last the values in the image.
    if (!controlloCasella(DatoOL[0], m.PercentualeOL, schedatr::OpenLoop))
        return false;
    return ControlloValoriOL() == -1;
}

// The three flags choose what is checked, so an edit of one block is not held up by the others.
// Restoring and leaving ask for all three.
bool TranRil::ControlloDatiAnticipi(bool controlloD1, bool controlloD2, bool mappa)
{
    const int e = ControlloValoriAnticipi(controlloD1, controlloD2, mappa);
    if (e < 0)
        return true;
    // The error code is the index here, so the order must match the codes ControlloValoriAnticipi
    // returns.
    QWidget* controlli[5] = {DatoAnticipi[0], DatoAnticipi[1], VettoreGiri, VettoreMAP, TabAnticipi};
    segnaloErrore(controlli[e], schedatr::Anticipi);
    return false;
}

// ---- memorised conditions -------------------------------------------------------

void TranRil::SalvaCondizione(int scheda)
{
    SalvoCondizione(scheda);
    Ripristina->setEnabled(true);
}

void TranRil::RipristinaCondizione(int scheda)
{
    // Any number that is neither one of the five tabs nor Tutte is ignored.
    const bool valida = (scheda >= 0 && scheda <= 4) || scheda == schedatr::Tutte;
    if (!valida)
        return;
    RipristinoValoriCondizione(scheda);
    // The boxes must be filled before the checks below, because these read the text in the boxes
    // and not only the image.
    VisualizzoParametriTranRil();
    // The correction sliders keep multiples of ten, as when the user moves them.
    if (collegato()) {
        // Taken from the sliders just positioned, so a memorised 347 goes on as 350 and a value
        // past the slider's end as that end.
        c9(9).Valore = multiplo10(X_Film_Tipin_CO->value());
        d7(4).Valore = multiplo10(X_Film_TipIN->value());
        d7(5).Valore = multiplo10(X_Film_TipOUT->value());
        d8(1).Valore = multiplo10(X_Film_MAP_Tra->value());
        d8(3).Valore = multiplo10(X_Film_MAP_Ril->value());
    }
    // A memorised value the ECU must not get is not written: the tab's check
    // shows it, as for an edit.
    auto valido = [this](int s) {
        switch (s) {
        case schedatr::Ritorno:
            return ControlloDatiRitorno();
        case schedatr::Freddo:
            return ControlloDatiFreddo();
        case schedatr::Transitori:
            return ControlloDatiTransitori();
        case schedatr::OpenLoop:
            return ControlloDatiOL();
        case schedatr::Anticipi:
            // Where advance control is not available the tab counts as valid, so it does not block
            // restoring all of them.
            return !TestAnticipi() || ControlloDatiAnticipi(true, true, true);
        default:
            return false;
        }
    };
    // All five tabs are checked before anything is queued: one wrong value and none of them is
    // written.
    if (scheda == schedatr::Tutte) {
        for (int s = 0; s <= 4; ++s)
            if (!valido(s))
                return;
    } else if (!valido(scheda)) {
        return;
    }
    PreparoScrittureCondizione(scheda);
}

// ---- exit and keys -----------------------------------------------------------------

bool TranRil::uscitaAnticipi() const { return TestAnticipi(); }

void TranRil::esci()
{
    if (!Esci->isEnabled() || chiusa_)
        return;
    // With nothing changed the page closes without a question.
    if (!ControlloModificheTransitorio()) {
        chiusa_ = true;
        ChiudoPagina(Pagina::TranRil, false);
        return;
    }
    const QString titolo = testoDi("SEGNALAZIONI", "TITOLO_2");
    // The question's box takes the focus: a box left for it is not checked now.
    uscendo_ = true;
    const int r = MostroMessaggio(testoDi("SEGNALAZIONI", "SEGNALAZIONE_55"), stile::SiNoAnnulla | stile::Domanda, titolo);
    uscendo_ = false;
    // Cancel matches neither branch, so the page stays open with its edits.
    if (r == EsitoSi) {
        // The checks stop at the first failure, which has already brought its tab to the front;
        // the page then stays open and nothing is saved.
        if (!ControlloDatiTransitori() || !ControlloDatiOL() || !ControlloDatiRitorno() || !ControlloDatiFreddo())
            return;
        if (uscitaAnticipi() && !ControlloDatiAnticipi(true, true, true))
            return;
        QString errore;
        const bool salvato = InAttesaEsterna([&errore] { return SalvoParametriTranRilSuFile(PercorsoImmagineMappa(), &errore); });
        if (!salvato) {
            // The page stays, with its changes, so the user can try again or write them back.
            MostroMessaggio(testo(QStringLiteral("SALVATAGGIOFALLITO")), stile::OK, titolo);
            return;
        }
        SegnoPaginaModificata();
        // Set before closing, so a focus loss or a repeated exit during the closing does nothing.
        chiusa_ = true;
        ChiudoPagina(Pagina::TranRil, false);
    } else if (r == EsitoNo) {
        // The entry values go back: what the boxes hold now is dropped.
        uscendo_ = true;
        // When the restore is under way the page is not closed here. uscendo_ stays up, so a box
        // losing the focus meanwhile cannot write an edit over the values going back.
        if (!PreparoRipristinoUscita()) {
            // The edits were written as they were made: the ECU keeps them.
            MostroMessaggio(testo(QStringLiteral("RIPRISTINOFALLITO")), stile::OK, titolo);
            chiusa_ = true;
            ChiudoPagina(Pagina::TranRil, false);
        }
    }
}

void TranRil::keyPressEvent(QKeyEvent* e)
{
    // Combinations with Shift, Ctrl or Alt are not handled here: Shift with Escape does not leave
    // the page.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // one Escape closes the Advanced panel open on the tab in sight; the next, the page
        QPushButton* chiudo = nullptr;
        const int scheda = Cartelle->currentIndex();
        switch (scheda) {
        case 0: chiudo = AltroCO->isVisible() ? AnnullaAltroCo : nullptr; break;
        case 2: chiudo = TransAltro->isVisible() ? AnnullaAltro : nullptr; break;
        case 3: chiudo = ParamOL->isVisible() ? HideParametri : nullptr; break;
        default: break;
        }
        // A panel that was open from the start has no mark in apertoAMano_, so Escape skips it and
        // leaves the page. Clicking the panel's own button reuses its handler, focus handling
        // included.
        if (chiudo && apertoAMano_[scheda] && chiudo->isVisible() && chiudo->isEnabled()) {
            apertoAMano_[scheda] = false;
            chiudo->click();
            return;
        }
        if (Esci->isEnabled())
            esci();
        return;
    }
    if (e->key() == Qt::Key_F5) {
        // The same action as a click on the changeover switch.
        clickCommutatore();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- ports ----------------------------------------------------------------------

void TranRil::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void TranRil::lettureFinite()
{
    // After the readings there are values to go back to, so restoring is allowed even if no
    // condition was saved by hand.
    Ripristina->setEnabled(true);
    VisualizzoParametriTranRil();
}

bool TranRil::dopoTimeout(int codiceRichiesta)
{
    // Concerns the restore started on leaving. chiusa_ is raised before the message, so the
    // failure is told once and the focus lost to the message box starts no write.
    if (codiceRichiesta == codicetr::Ripristino && !chiusa_) {
        chiusa_ = true;
        MostroMessaggio(testo(QStringLiteral("RIPRISTINOFALLITO")), stile::OK, testoDi("SEGNALAZIONI", "TITOLO_2"));
    }
    return false;
}

// A refused request is handled like one that got no answer.
bool TranRil::dopoRifiuto(int codiceRichiesta, bool) { return dopoTimeout(codiceRichiesta); }

void RegistroPaginaTranRil()
{
    RegistroRecuperoTranRil();
    RegistroSeguitiTranRil();
    RegistroPagine::istanza().registro(Pagina::TranRil, [] { return new TranRil; });
}

void TranRil::ariaDaOBD(int stato, bool controlliAbilitati)
{
    // Kept because VisualizzoParametriTranRil works out the box's enabled state again from it at
    // the next redraw.
    statoAria_ = stato;
    AbilTAria->setEnabled(controlliAbilitati);
    LabOL[2]->setEnabled(controlliAbilitati);
}

} // namespace gasecu
