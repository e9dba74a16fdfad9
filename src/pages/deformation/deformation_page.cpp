/*
 * Builds and runs the page on which the two probes' 16 x 16 maps are edited. The constructor
 * queues reads of the axes, the probe settings and the map rows, and lettureFinite redraws the
 * grids from ImmagineParametri. Choosing a probe sets StatoDeformazione.SondaSelezionata, without
 * which no edit is confirmed. Keys reach tastoMappa through the event filter and change only cell
 * text; confermoBlocco then checks that text, moves it into the image and queues whole rows for
 * the ECU. Live data colours the operating cell without moving the user's selection, and
 * impostando_ keeps programmatic changes from being taken for the user's.
 */
#include "pages/deformation/deformation_page.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/deformation/deformation_maps.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/codec.h"
#include "params/records.h"
#include "params/lambda_write.h"
#include "params/write_queue.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <qcustomplot.h>

#include <algorithm>

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>

namespace gasecu {

using params::TestoFormato;

namespace {

// Serves both as the section key of the page's texts and as its object name, so a change here also
// affects every lookup made through testo.
const QString Sezione = QStringLiteral("Deformazione");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }

const QColor BluScuro(0, 0, 128);

// A reading at or above this is drawn as a gap by puntoGrafico. It lies just under the largest
// finite double, about 1.797e308, so ordinary readings stay far below it.
constexpr double Nascosto = 1.79e308;
// In twips, for the axis column as well as the map columns. Griglia and resizeEvent both use it,
// which keeps the pressure axis aligned with the map under it.
constexpr int LarghezzaColonna = 675;

void ColoreTesto(QWidget* w, const QColor& c)
{
    // Labels and check boxes take their text colour from WindowText, push buttons from ButtonText
    // and entry widgets from Text; setting all three lets one function serve different kinds of
    // widget.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

void Sfondo(QLabel* l, const QColor& c)
{
    // A QLabel does not paint its own background by default, so without this the Window colour set
    // below would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
}

QTableWidget* Griglia(QWidget* genitore, const char* nome, int righe, int colonne)
{
    auto* g = new QTableWidget(righe, colonne, genitore);
    g->setObjectName(QString::fromLatin1(nome));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    // There is no cell editor: typing in the maps is caught by the page's event filter and handled
    // by tastoMappa.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // rows as low as the page lays them out: the style's taller minimum would
    // push the last rows out of a grid that has no scroll bar
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(Twip(240));
    g->horizontalHeader()->setMinimumSectionSize(1);
    g->horizontalHeader()->setDefaultSectionSize(Twip(LarghezzaColonna));
    for (int r = 0; r < righe; ++r)
        for (int c = 0; c < colonne; ++c) {
            // QTableWidget starts with no items at all. Each cell gets one here because
            // ScrivoCella silently drops text for a cell without an item, and evidenzioCellaMappa
            // could not colour it.
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
    g->resize(Twip(LarghezzaColonna) * colonne + 2, Twip(240) * righe + 2);
    return g;
}

QString Cella(const QTableWidget* g, int r, int c)
{
    const QTableWidgetItem* i = g->item(r, c);
    return i ? i->text() : QString();
}

void ScrivoCella(QTableWidget* g, int r, int c, const QString& t)
{
    if (QTableWidgetItem* i = g->item(r, c))
        i->setText(t);
}

// Steps from a towards b, both included.
std::vector<int> Passi(int a, int b)
{
    std::vector<int> v;
    const int passo = b >= a ? 1 : -1;
    // The test comes after the push so that b itself is included: Passi(5, 3) gives 5, 4, 3 and
    // Passi(4, 4) gives just 4. The downward step is needed because a selection may be stretched
    // up or left from its anchor.
    for (int x = a;; x += passo) {
        v.push_back(x);
        if (x == b)
            break;
    }
    return v;
}

// One configuration word serves both probes: bit 0x10 stands for probe 0 and bit 0x20 for probe 1.
// With 0x20 alone, Presente(0) is false and Presente(1) true; any other index gives false, which
// keeps the third radio button disabled.
bool Presente(int sonda)
{
    const int config = int(ImmagineParametri.ParametriBA[0][2].Valore);
    return (sonda == 0 && (config & 0x10)) || (sonda == 1 && (config & 0x20));
}

void ImpostoGrafico(QCustomPlot* g, int canaleIngresso)
{
    g->setBackground(Qt::white);
    g->axisRect()->setBackground(Qt::white);
    // Starting window only: puntoGrafico moves it on by 20 when a point passes its right edge.
    g->xAxis->setRange(0, 60);
    g->xAxis->setLabel(TitoloConUnita(NomeCanale(can::CAMPIONI), UnitaCanale(can::CAMPIONI)));
    std::vector<TracciaGrafico> tracce;
    // The order matters: puntoGrafico reaches the traces by position, profilo 1 being the probe's
    // input and profilo 2 LAMBDAOUT.
    for (int id : {canaleIngresso, int(can::LAMBDAOUT)}) {
        const Canale& c = TabellaCanali[std::size_t(id)];
        tracce.push_back({NomeCanale(id), UnitaCanale(id), ColoreQt(std::uint32_t(c.Colore)), c.SpessoreTraccia,
                          c.Minimo, c.Massimo, id == can::Lambda1 || id == can::Lambda2});
    }
    ImpostoTracceGrafico(g, tracce);
}

} // namespace

// Creates the widgets, sets up the live polling and the read queue, then fills the grids from the
// map file while the ECU has still to answer. No probe is selected at the end, so the maps are
// blank and locked until sceltaSonda runs.
Deformazione::Deformazione(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    CodicePagina = std::uint8_t(CodiceDi(Pagina::Deformazione));
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION")));
    QFont grassetto = font();
    grassetto.setBold(true);

    Cartelle = new QTabWidget(this);
    Cartelle->setObjectName(QStringLiteral("Cartelle"));
    Cartelle->setGeometry(Twip(120), Twip(480), Twip(12000), Twip(4900));
    QTableWidget* giri[2];
    QTableWidget* map[2];
    QTableWidget* mappe[2];
    // The first index is the tab: 0 holds MappaAnt and 1 MappaRit. mostroCartelle relies on this
    // order when it locks tab 0.
    const char* nomi[2][3] = {{"VettGiriA", "VettMAPA", "MappaAnt"}, {"VettGiriR", "VettMAPR", "MappaRit"}};
    for (int t = 0; t < 2; ++t) {
        auto* scheda = new QWidget;
        ImpostoColoreSfondo(scheda);
        // Engine speed runs down and pressure across, so a map cell is addressed as [speed
        // row][pressure column] throughout the page.
        giri[t] = Griglia(scheda, nomi[t][0], 16, 1);
        map[t] = Griglia(scheda, nomi[t][1], 1, 16);
        mappe[t] = Griglia(scheda, nomi[t][2], 16, 16);
        giri[t]->move(0, Twip(300));
        map[t]->move(Twip(LarghezzaColonna + 45), 0);
        mappe[t]->move(Twip(LarghezzaColonna + 45), Twip(300));
        // Contiguous selection keeps the choice to one rectangle, which blocco needs to describe
        // it by two opposite corners.
        mappe[t]->setSelectionMode(QAbstractItemView::ContiguousSelection);
        mappe[t]->installEventFilter(this);
        Cartelle->addTab(scheda, testo(QStringLiteral("CARTELLE.%1").arg(t)));
    }
    Assi = CreoEtichetta(this, QStringLiteral("Assi"));
    Assi->setText(testo(QStringLiteral("ASSI"))
                      .arg(NomeCanale(can::GIRI).trimmed(), UnitaCanale(can::GIRI).trimmed(),
                           NomeCanale(can::MAP).trimmed(), UnitaCanale(can::MAP).trimmed()));
    Assi->setAlignment(Qt::AlignCenter);
    ColoreTesto(Assi, BluScuro);
    VettGiriA = giri[0];
    VettGiriR = giri[1];
    VettMAPA = map[0];
    VettMAPR = map[1];
    MappaAnt = mappe[0];
    MappaRit = mappe[1];
    // These two ranges repeat the limits that confermoBlocco enforces; a change to either must be
    // made in both places.
    MappaAnt->setToolTip(QStringLiteral("0...5000"));
    MappaRit->setToolTip(QStringLiteral("-32000...32000"));
    for (QTableWidget* m : {MappaAnt, MappaRit}) {
        // Both signals are needed: current cell and selection change at different moments, and
        // cambioBlocco acts only on the call that finds them in agreement.
        connect(m, &QTableWidget::itemSelectionChanged, this, [this, m] { cambioBlocco(m); });
        connect(m, &QTableWidget::currentCellChanged, this, [this, m] { cambioBlocco(m); });
    }
    // The axis grids only show the operating cell: any choice snaps back to it.
    agganciAssi(VettGiriA, true);
    agganciAssi(VettMAPA, false);
    for (QTableWidget* a : {VettGiriR, VettMAPR})
        a->setFocusPolicy(Qt::NoFocus);

    for (int n = 0; n < 3; ++n) {
        LabAnt[n] = CreoEtichetta(this, QStringLiteral("LabAnt_%1").arg(n));
        LabAnt[n]->setText(TitoloConUnita(testo(QStringLiteral("LABANT.%1").arg(n)),
                                          UnitaCanale(std::array<int, 3>{can::GIRI, can::MAP, can::TONINJB}[std::size_t(n)])));
        LabAnt[n]->setGeometry(Twip(120 + 4000 * n), Twip(120), Twip(1200), Twip(285));
        ColoreTesto(LabAnt[n], BluScuro);
    }
    // Slots 0, 2 and 4 are the visible values beside the three captions; slots 1 and 3 are hidden
    // and hold indices that agganciAssi reads back.
    for (int n = 0; n < 5; ++n) {
        DatoAnt[n] = CreoEtichetta(this, QStringLiteral("DatoAnt_%1").arg(n));
        DatoAnt[n]->setFrameShape(QFrame::Box);
        DatoAnt[n]->setAlignment(Qt::AlignCenter);
        DatoAnt[n]->setGeometry(Twip(1320 + 2000 * n), Twip(120), Twip(1000), Twip(285));
        Sfondo(DatoAnt[n], Qt::white);
    }
    // Map row and column of the operating cell, kept for the axis grids.
    DatoAnt[1]->hide();
    DatoAnt[3]->hide();
    // These stay hidden; datiPuntoLavoro still writes the input and output of both probes into
    // them.
    for (int n = 0; n < 4; ++n) {
        Etichetta[n] = CreoEtichetta(this, QStringLiteral("Label%1").arg(n + 1));
        Etichetta[n]->hide();
    }
    StatoRicCiclo = CreoEtichetta(this, QStringLiteral("StatoRicCiclo"));
    StatoRicCiclo->setFrameShape(QFrame::Box);
    StatoRicCiclo->setAlignment(Qt::AlignCenter);
    StatoRicCiclo->resize(Twip(600), Twip(285));
    Sfondo(StatoRicCiclo, Qt::white);
    // the ECU's state byte: named beside it, its colour told in the tooltip
    LabStatoRicCiclo = CreoEtichetta(this, QStringLiteral("LabStatoRicCiclo"));
    LabStatoRicCiclo->setText(testo(QStringLiteral("STATORICCICLO")));
    ColoreTesto(LabStatoRicCiclo, BluScuro);
    LabStatoRicCiclo->adjustSize();
    for (QWidget* w : {static_cast<QWidget*>(StatoRicCiclo), static_cast<QWidget*>(LabStatoRicCiclo)})
        w->setToolTip(testo(QStringLiteral("STATORICCICLO.TOOLTIPTEXT")));

    for (int g = 0; g < 2; ++g) {
        Grafico[g] = new QCustomPlot(this);
        Grafico[g]->setObjectName(g == 0 ? QStringLiteral("Grafico") : QStringLiteral("Grafico1"));
        Grafico[g]->resize(Twip(4500), Twip(2600));
        ImpostoGrafico(Grafico[g], g == 0 ? can::Lambda1 : can::Lambda2);
        Grafico[g]->hide();
    }

    AbilDef = new QCheckBox(this);
    AbilDef->setObjectName(QStringLiteral("AbilDef"));
    AbilDef->setText(testo(QStringLiteral("ABILDEF.CAPTION")));
    AbilDef->resize(Twip(3400), Twip(315));
    ColoreTesto(AbilDef, BluScuro);
    // Stays closed until visualizzoParametri is called for a chosen probe, since the box shows a
    // bit of that probe's flag word.
    AbilDef->setEnabled(false);
    // clicked is emitted for the user's action but not for setChecked, so filling the box from the
    // image does not send a write to the ECU. The radio buttons below use the same signal for the
    // same reason.
    connect(AbilDef, &QCheckBox::clicked, this, [this] { clickAbilDef(); });
    for (int n = 0; n < 3; ++n) {
        SondaInMem[n] = new QRadioButton(this);
        SondaInMem[n]->setObjectName(QStringLiteral("SondaInMem_%1").arg(n));
        SondaInMem[n]->setText(testo(QStringLiteral("SONDAINMEM.%1").arg(n)));
        SondaInMem[n]->resize(Twip(3400), Twip(315));
        ColoreTesto(SondaInMem[n], BluScuro);
        connect(SondaInMem[n], &QRadioButton::clicked, this, [this, n] { sceltaSonda(n); });
    }
    // the ECU keeps maps for two probes: the third choice is never open, so not shown
    SondaInMem[2]->hide();

    Commutatore = CreoEtichetta(this, QStringLiteral("Commutatore"));
    Commutatore->setToolTip(QStringLiteral("F5"));
    Commutatore->resize(Twip(1500), Twip(1000));
    // A label has no click signal, so its mouse presses are taken in eventFilter.
    Commutatore->installEventFilter(this);
    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);

    Esci = new QPushButton(this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")));
    Esci->setToolTip(QStringLiteral("ESC"));
    Esci->setFont(grassetto);
    Esci->resize(Twip(1695), Twip(495));
    connect(Esci, &QPushButton::clicked, this, [this] { esci(); });

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setFont(grassetto);
    Segnalazione->resize(Twip(10000), Twip(285));
    ColoreTesto(Segnalazione, Qt::black);

    // Live channels of the changeover switch; "-1" until the first block.
    for (auto& voce : ListaCanaliRichiesti)
        voce.IdCanale = -1;
    ListaCanaliRichiesti[0].IdCanale = can::STATOALIM;
    ListaCanaliRichiesti[1].IdCanale = can::STATOCOM;
    PreparoIndiciCanali();
    // clickCommutatore does nothing while either channel reads "-1", so a click or F5 has no
    // effect until real values have replaced both.
    for (int c : {can::STATOALIM, can::STATOCOM})
        for (int campione : {0, 1})
            ScrivoValoreCanale(c, QStringLiteral("-1"), campione);

    AzzeroRichiestaCommutazione();
    cambiata_ = false;
    // No probe chosen: clickAbilDef, lascioCella and confermoBlocco all return on a negative
    // index, which keeps them from indexing the banks with it.
    StatoDeformazione.SondaSelezionata = -1;
    Cartelle->setCurrentIndex(0);
    StatoDeformazione.TempoGrafico = -1;

    SvuotoLista();
    // The live request must stay at index 0, because sceltaSonda replaces that entry with one for
    // the chosen probe. Until then sub-identifier 0x00 is polled.
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::DeformazioneVivo, {0x00}))}, TipoRichiesta::Interrogazione);

    // The list is emptied, filled, closed and then set back to entry 0. It holds 68 requests: 2
    // axes, and for each of the two probes 1 settings record and 32 map rows.
    AzzeroLista(Lista::Lettura);
    CodaRichieste letture(Lista::Lettura);
    letture.metto(RichiestaLettura(idlocale::AsseDeformazioneB8), codicedeformazione::Assi);
    letture.metto(RichiestaLettura(idlocale::AsseDeformazioneB9), codicedeformazione::Assi);
    for (int p = 0; p < 2; ++p) {
        letture.metto(RichiestaLettura(idlocale::SondaLambda, {std::uint8_t(p)}), codicedeformazione::Lettura);
        // MappaAnt rows come before MappaRit rows for each probe. The sub-identifier adds 0x40 for
        // probe 1 and 0x10 for MappaRit, so the last 16 rows queued start at 0x50.
        for (bool a : {true, false})
            for (int r = 0; r < 16; ++r)
                letture.metto(RichiestaLettura(idlocale::MappaDeformazione, {std::uint8_t(SottoIdDeformazione(p, a, r))}), codicedeformazione::Lettura);
    }
    letture.chiudo();
    PosizionoLista(Lista::Lettura, 0);

    // Gives the page values to show before the ECU's answers arrive. If the file cannot be read
    // nothing is changed, and the page goes on with what the image already holds.
    LeggoParametriDeformazioneDaFile(PercorsoImmagineMappa());
    visualizzoParametri(-1);

    // Sizing comes after all widgets exist, because resizeEvent uses their pointers without
    // checking them.
    resize(Twip(12500), Twip(9630));
    PosizionoFormAlDisegno(this);
    ImpostoIntervalloInvio(TipoRichiesta::Richiesta);
}

// ---- filling ----------------------------------------------------------------

void Deformazione::mostroCartelle(int flag)
{
    // Bit 4 of the flag opens the tabs and bit 1 restricts them to MappaRit. So 4 opens both, 5
    // opens MappaRit alone, and 1 locks everything because bit 4 is tested first.
    if (!(flag & 4)) {
        Cartelle->setEnabled(false);
        return;
    }
    Cartelle->setEnabled(true);
    if (flag & 1) {
        // Moves to tab 1 before closing tab 0, so the user is not left on a tab that can no longer
        // be used.
        Cartelle->setCurrentIndex(1);
        Cartelle->setTabEnabled(0, false);
    } else {
        Cartelle->setTabEnabled(0, true);
    }
}

// Redraws the page from ImmagineParametri for one probe, or blanks the maps when sonda is
// negative. The index is used on the banks and radio buttons unchecked, so it must be negative, 0
// or 1. The axes are filled in either case.
void Deformazione::visualizzoParametri(int sonda)
{
    // While this is set, cambioBlocco, sceltaSonda, clickAbilDef and the axis handlers return at
    // once, so signals raised by the redraw are not treated as edits.
    impostando_ = true;
    auto& im = ImmagineParametri;
    // typing belongs to the probe it was typed for
    if (sonda != sondaMostrata_ || sonda < 0)
        digitato_[0] = digitato_[1] = {};
    sondaMostrata_ = sonda;
    AbilDef->setEnabled(false);
    if (sonda < 0) {
        for (int n = 0; n < 3; ++n) {
            SondaInMem[n]->setEnabled(false);
            // An auto-exclusive group does not let its checked button be cleared, so exclusivity
            // is lifted for the moment it takes to uncheck it and then restored.
            SondaInMem[n]->setAutoExclusive(false);
            SondaInMem[n]->setChecked(false);
            SondaInMem[n]->setAutoExclusive(true);
            SondaInMem[n]->setEnabled(Presente(n));
        }
        Grafico[0]->setVisible(Presente(0));
        Grafico[1]->setVisible(Presente(1));
        Cartelle->setEnabled(false);
        // the maps stay blank and locked until a probe is chosen: say so
        Segnalazione->setText(testo(QStringLiteral("SCEGLI_SONDA")));
        for (QTableWidget* m : {MappaAnt, MappaRit})
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c)
                    ScrivoCella(m, r, c, QString());
    } else {
        // Removes only the prompt to choose a probe; another message, such as the one about a
        // refused cell, survives the redraw.
        if (Segnalazione->text() == testo(QStringLiteral("SCEGLI_SONDA")))
            Segnalazione->clear();
        const int flag = int(im.Banchi[sonda].Flag.Valore);
        AbilDef->setChecked(flag & 4);
        AbilDef->setEnabled(true);
        SondaInMem[sonda]->setEnabled(false);
        SondaInMem[sonda]->setChecked(true);
        SondaInMem[sonda]->setEnabled(Presente(sonda));
        mostroCartelle(flag);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                ScrivoCella(MappaAnt, r, c,
                            TestoFormato(im.Banchi[sonda].MappaAnt[r][c].Valore, im.DescrittoreMappaAnt.Formato));
                ScrivoCella(MappaRit, r, c,
                            TestoFormato(im.Banchi[sonda].MappaRit[r][c].Valore, im.DescrittoreMappaRit.Formato));
            }
        // Text typed but not yet confirmed goes back over the image values, so a redraw by
        // lettureFinite for the same probe does not wipe out an entry in progress. A change of
        // probe has already cleared digitato_ above.
        for (int i = 0; i < 2; ++i)
            if (const Digitato& d = digitato_[i]; d.attivo)
                for (int r : Passi(d.blocco.riga, d.blocco.rigaFine))
                    for (int c : Passi(d.blocco.colonna, d.blocco.colonnaFine))
                        ScrivoCella(i == 0 ? MappaAnt : MappaRit, r, c, d.testo);
    }
    // There is one set of axes for both probes and both maps, so each breakpoint is written to the
    // grids of both tabs.
    for (int i = 0; i < 16; ++i) {
        const Parametro& m = im.AsseMAPDeformazione[i];
        const Parametro& g = im.AsseGiriDeformazione[i];
        for (QTableWidget* a : {VettMAPA, VettMAPR})
            ScrivoCella(a, 0, i, TestoFormato(m.Valore, m.Formato));
        for (QTableWidget* a : {VettGiriA, VettGiriR})
            ScrivoCella(a, i, 0, TestoFormato(g.Valore, g.Formato));
    }
    // Records the present blocks as the starting point, so the next cambioBlocco compares against
    // what is selected now and not against a block from before the redraw.
    ultimoBlocco_[0] = blocco(MappaAnt);
    ultimoBlocco_[1] = blocco(MappaRit);
    impostando_ = false;
}

// Makes n the probe that edits apply to, points the live request at it and redraws. n may be 2
// from the third button, but only banks 0 and 1 exist, hence the test.
void Deformazione::sceltaSonda(int n)
{
    if (impostando_ || !SondaInMem[n]->isEnabled() || n > 1)
        return;
    StatoDeformazione.SondaSelezionata = n;
    ImpostoVoceCiclica(0, CreoTrama(RichiestaLettura(idlocale::DeformazioneVivo, {std::uint8_t(n)})));
    visualizzoParametri(n);
}

void Deformazione::clickAbilDef()
{
    const int p = StatoDeformazione.SondaSelezionata;
    if (impostando_ || !AbilDef->isEnabled() || p < 0 || p > 1)
        return;
    // The flag word is held twice, among the probe's parameters and in its bank. Both copies must
    // change together, because visualizzoParametri and the tabs go by the bank's copy.
    Parametro& flag = ImmagineParametri.ParametriBA[p][5];
    // Only bit 4 changes and the others are kept: a flag of 5 becomes 1 when unticked, and 1
    // becomes 5 when ticked.
    flag.Valore = (int(flag.Valore) & ~4) | (AbilDef->isChecked() ? 4 : 0);
    ImmagineParametri.Banchi[p].Flag.Valore = flag.Valore;
    // Without a link the change stays in the image, where esci still finds it as a modification.
    if (!CollegamentoAttivo())
        return;
    PreparoScritturaLambda(Valori::Correnti, 0, Invio::Avvio, codicedeformazione::Sonde);
}

// ---- exit and keys ------------------------------------------------------------

void Deformazione::esci()
{
    // Unchanged maps close the page at once. Otherwise Yes saves to the map file and closes, No
    // puts the values as read back into the ECU, and Cancel falls through both branches and leaves
    // the page as it is.
    if (!Esci->isEnabled())
        return;
    const bool cambiato = ControlloModificheDeformazione();
    cambiata_ = cambiato;
    if (!cambiato) {
        ChiudoPagina(Pagina::Deformazione, false);
        return;
    }
    const QString s = QStringLiteral("SEGNALAZIONI");
    const int r = MostroMessaggio(LeggoTestoLingua(s, QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda,
                                  LeggoTestoLingua(s, QStringLiteral("TITOLO_2")));
    if (r == EsitoSi) {
        QString errore;
        if (SalvoMappeDeformazione(PercorsoImmagineMappa(), ModoFile, &errore) == EsitoSalvataggioMappe::Errore) {
            // The maps stay as edited and the page open: nothing is lost.
            qWarning().noquote() << "map image:" << errore;
            MostroMessaggio(testo(QStringLiteral("ERRORE_SALVATAGGIO")), stile::Errore,
                            LeggoTestoLingua(s, QStringLiteral("TITOLO_1")));
            return;
        }
        SegnoPaginaModificata();
        ChiudoPagina(Pagina::Deformazione, false);
    } else if (r == EsitoNo) {
        // With no link there is no ECU to restore, so the page closes directly.
        if (!CollegamentoAttivo()) {
            ChiudoPagina(Pagina::Deformazione, false);
            return;
        }
        // Builds one queue in two parts. The probe settings go in first without starting it; the
        // map rows follow from entry 2, and their Invio::Avvio starts sending from entry 0, so
        // both parts go out. With 64 rows posizione ends at 66. The page is not closed here: that
        // belongs to the Chiusura write.
        PreparoScritturaLambda(Valori::Letti, 0, Invio::SoloCoda, codicedeformazione::Chiusura);
        int posizione = 2;
        MandoParametriDeformazione(mododeformazione::Letti, posizione, Invio::Avvio, codicedeformazione::Chiusura);
    }
}

void Deformazione::clickCommutatore()
{
    if (!Commutatore->isEnabled())
        return;
    const auto alim = ValoreCanale(can::STATOALIM);
    const auto com = ValoreCanale(can::STATOCOM);
    // Both states must be known before a changeover is requested: a missing value or the initial
    // "-1" in either one stops it.
    if (!alim || !com || alim->trimmed() == QLatin1String("-1") || com->trimmed() == QLatin1String("-1"))
        return;
    ChiedoCommutazione();
}

void Deformazione::keyPressEvent(QKeyEvent* e)
{
    // Combinations with Shift, Ctrl or Alt are left to the base class, so only the bare Escape and
    // F5 act on the page.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (Esci->isEnabled())
            esci();
        // The key is consumed even when the exit button is disabled, so it does not travel on to a
        // parent widget.
        return;
    }
    if (e->key() == Qt::Key_F5) {
        if (Commutatore->isEnabled())
            clickCommutatore();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Deformazione::eventFilter(QObject* o, QEvent* e)
{
    if (o == Commutatore && e->type() == QEvent::MouseButtonPress) {
        clickCommutatore();
        return true;
    }
    // The result of tastoMappa decides who gets the key: true ends it here, false lets the grid
    // handle it, which is how the arrows still move the cell.
    if ((o == MappaAnt || o == MappaRit) && e->type() == QEvent::KeyPress)
        return tastoMappa(static_cast<QTableWidget*>(o), static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(o, e);
}

// Positions are derived from one another, so the order counts: the exit button first, then the
// switch picture above it, the charts level with the button's foot, and the check box and probe
// choice from the first chart. Moving a step ahead of the one it reads from would use stale
// positions.
void Deformazione::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    // The top edge sits 1.2 button heights above the bottom of the page, which leaves a fifth of a
    // height free beneath the button.
    Esci->move((W - Esci->width()) / 2, H - int(1.2 * Esci->height()));
    Commutatore->move((W - Commutatore->width()) / 2, Esci->y() - Commutatore->height() - Twip(80));
    Cartelle->resize(W - 2 * Cartelle->x(), Cartelle->height());
    const int l = Cartelle->x(), w = Cartelle->width();
    LabAnt[0]->move(l, LabAnt[0]->y());
    LabAnt[1]->move(l + w / 3, LabAnt[1]->y());
    LabAnt[2]->move(LabAnt[1]->x() + w / 3, LabAnt[2]->y());
    // each caption as wide as its text, within its third beside its value
    for (QLabel* lab : LabAnt)
        lab->resize(std::clamp(lab->sizeHint().width() + Twip(60), Twip(1200), w / 3 - DatoAnt[0]->width() - Twip(120)),
                    lab->height());
    // The visible value labels only; slots 1 and 3 are hidden and need no place.
    const int dato[3] = {0, 2, 4};
    for (int n = 0; n < 3; ++n)
        DatoAnt[dato[n]]->move(LabAnt[n]->x() + LabAnt[n]->width(), LabAnt[n]->y());
    // Full width of axis and map: 17 columns of 675 plus the gap of 45 make 11520 twips. Half of
    // it is taken from the middle of the tab to centre the block, and the same gap of 45 separates
    // the axis from the map.
    const int totale = Twip((16 + 1) * LarghezzaColonna + 45);
    for (auto [giri, map, mappa] : {std::tuple{VettGiriA, VettMAPA, MappaAnt}, std::tuple{VettGiriR, VettMAPR, MappaRit}}) {
        giri->move(w / 2 - totale / 2, giri->y());
        map->move(giri->x() + Twip(LarghezzaColonna + 45), map->y());
        mappa->move(map->x(), mappa->y());
    }
    // under the maps, for both
    Assi->setGeometry(l, Cartelle->y() + Cartelle->height() + Twip(45), w, Twip(285));
    Grafico[0]->move(l, Esci->y() + Esci->height() - Grafico[0]->height());
    Grafico[1]->move(l + w - Grafico[1]->width(), Grafico[0]->y());
    StatoRicCiclo->move(Grafico[0]->x() + Grafico[0]->width() + Twip(45),
                        Grafico[0]->y() + Grafico[0]->height() - Twip(375));
    // its name over it: beside it lies the exit button once the charts are away
    LabStatoRicCiclo->move(StatoRicCiclo->x(), StatoRicCiclo->y() - LabStatoRicCiclo->height() - Twip(30));
    AbilDef->move(Grafico[0]->x() + int(1.05 * Grafico[0]->width()), Grafico[0]->y());
    // between the charts; the probe choice stays left of the switch picture;
    // each as wide as its words, so that a click beside them does not count
    AbilDef->resize(std::clamp(AbilDef->sizeHint().width(), Twip(600),
                               std::max(Twip(600), Grafico[1]->x() - AbilDef->x() - Twip(60))),
                    AbilDef->height());
    for (int n = 0; n < 3; ++n) {
        // The n + 3 leaves two empty lines under the check box: the first choice starts three
        // heights below its top, the second four.
        SondaInMem[n]->move(AbilDef->x(), AbilDef->y() + (n + 3) * AbilDef->height());
        SondaInMem[n]->resize(std::clamp(SondaInMem[n]->sizeHint().width(), Twip(600),
                                         std::max(Twip(600), Commutatore->x() - AbilDef->x() - Twip(60))),
                              SondaInMem[n]->height());
    }
    Segnalazione->setGeometry(Grafico[0]->x(), Grafico[0]->y() - int(1.1 * Segnalazione->height()),
                              W - 2 * Grafico[0]->x(), Segnalazione->height());
}

// ---- grid editing --------------------------------------------------------------

Deformazione::Blocco Deformazione::blocco(const QTableWidget* g) const
{
    // Describes the selection as an anchor (riga, colonna) and an end (rigaFine, colonnaFine), the
    // end being the current cell. With no current cell the block is returned as constructed, and
    // callers test it with valido().
    Blocco b;
    const int r = g->currentRow(), c = g->currentColumn();
    if (r < 0 || c < 0)
        return b;
    b.rigaFine = r;
    b.colonnaFine = c;
    b.riga = r;
    b.colonna = c;
    // The anchor is the selection's corner opposite the current cell.
    for (const QTableWidgetSelectionRange& s : g->selectedRanges())
        if (r >= s.topRow() && r <= s.bottomRow() && c >= s.leftColumn() && c <= s.rightColumn()) {
            // With rows 2 to 5 selected and the current cell in row 5 the anchor is row 2; with
            // the current cell in row 2 it is row 5. For a single cell both corners coincide.
            b.riga = r == s.topRow() ? s.bottomRow() : s.topRow();
            b.colonna = c == s.leftColumn() ? s.rightColumn() : s.leftColumn();
            break;
        }
    return b;
}

// Notices when the user leaves a cell and passes the block left behind to lascioCella, so a typed
// value is confirmed by moving away as well as by Enter.
void Deformazione::cambioBlocco(QTableWidget* g)
{
    if (impostando_)
        return;
    const Blocco nuovo = blocco(g);
    // A click moves the current cell before the selection: wait until both agree.
    bool coerente = false;
    for (const QTableWidgetSelectionRange& s : g->selectedRanges())
        coerente = coerente
            || (nuovo.rigaFine >= s.topRow() && nuovo.rigaFine <= s.bottomRow() && nuovo.colonnaFine >= s.leftColumn()
                && nuovo.colonnaFine <= s.rightColumn());
    if (!coerente)
        return;
    // Index 0 is MappaAnt and 1 MappaRit, as in digitato_, evidenziata_ and evidenziazioneFatta_.
    Blocco& vecchio = ultimoBlocco_[ant(g) ? 0 : 1];
    // Moving the anchor leaves its cell; stretching the selection does not.
    if (vecchio.valido() && (nuovo.riga != vecchio.riga || nuovo.colonna != vecchio.colonna)) {
        // vecchio is a reference into ultimoBlocco_, so the old block is copied before it is
        // overwritten. The new one is stored before lascioCella runs, so that a signal raised
        // meanwhile does not report the same departure twice.
        const Blocco lasciato = vecchio;
        vecchio = nuovo;
        lascioCella(g, lasciato);
        return;
    }
    vecchio = nuovo;
}

void Deformazione::lascioCella(QTableWidget* g, const Blocco& b)
{
    const int p = StatoDeformazione.SondaSelezionata;
    // evidenziazioneFatta_ is false while evidenzioCellaMappa is recolouring that grid, and a
    // departure seen then is ignored.
    if (!evidenziazioneFatta_[ant(g) ? 0 : 1] || p < 0 || p > 1)
        return;
    const QString t = Cella(g, b.riga, b.colonna);
    const auto& m = ant(g) ? ImmagineParametri.Banchi[p].MappaAnt : ImmagineParametri.Banchi[p].MappaRit;
    // The anchor speaks for the block, since typing puts the same text in every cell of it. Blank
    // text is tested separately: whatever number it converts to, it must reach confermoBlocco,
    // which refuses it and restores the old value. If nothing changed, the pending entry is simply
    // forgotten.
    if (ConvertoTestoInNumero(t) != m[b.riga][b.colonna].Valore || t.trimmed().isEmpty())
        confermoBlocco(g, b);
    else
        digitato_[ant(g) ? 0 : 1] = {};
}

// Edits the text of the selected block key by key; true means the key was used up. Neither the
// image nor the ECU is touched before confermoBlocco runs, so limits are not checked while typing.
bool Deformazione::tastoMappa(QTableWidget* g, QKeyEvent* e)
{
    const Blocco b = blocco(g);
    if (!b.valido())
        return false;
    const QString corrente = Cella(g, b.riga, b.colonna);
    // Writes one text to the whole block and remembers it in digitato_ for visualizzoParametri.
    // New text always starts from the anchor's: if it shows 120, typing 5 turns every selected
    // cell into 1205.
    auto tutto = [&](const QString& t) {
        for (int r : Passi(b.riga, b.rigaFine))
            for (int c : Passi(b.colonna, b.colonnaFine))
                ScrivoCella(g, r, c, t);
        digitato_[ant(g) ? 0 : 1] = {true, b, t};
    };
    const QString t = e->text();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        confermoBlocco(g, b);
        return true;
    }
    if (e->key() == Qt::Key_Backspace) {
        tutto(corrente.left(std::max<qsizetype>(0, corrente.size() - 1)));
        return true;
    }
    if (e->key() == Qt::Key_Space) {
        tutto(QString());
        return true;
    }
    // isDigit also accepts digits of other scripts, so the code is limited to ASCII as well.
    if (t.size() == 1 && t[0].isDigit() && t[0].unicode() < 128) {
        tutto(corrente + t);
        return true;
    }
    if (t == QLatin1String("-")) {
        // A minus is taken only as the first character and only in MappaRit, because MappaAnt
        // starts at 0. Over an existing value the cell must be emptied first, with Space for
        // instance. The key is consumed either way.
        if (!ant(g) && corrente.trimmed().isEmpty())
            tutto(t);
        return true;
    }
    // Arrows and page keys move the cell; Escape and F5 go on to the page.
    if (!t.isEmpty() && t[0].isPrint())
        return true;
    return false;
}

// Turns the text of a block into map values and sends the rows it touches. It runs in three
// stages: the anchor's text is tested, all rows are read, and only then are the image changed and
// the queue filled. An early return therefore leaves the image untouched.
void Deformazione::confermoBlocco(QTableWidget* g, const Blocco& b)
{
    const int p = StatoDeformazione.SondaSelezionata;
    if (!CollegamentoAttivo() || p < 0 || p > 1 || !b.valido())
        return;
    const bool a = ant(g);
    // Comes after the link test, so text typed without a link stays pending, while from here on a
    // redraw shows the image values again.
    digitato_[a ? 0 : 1] = {};
    auto& im = ImmagineParametri;
    auto& mappa = a ? im.Banchi[p].MappaAnt : im.Banchi[p].MappaRit;
    const QString& formato = a ? im.DescrittoreMappaAnt.Formato : im.DescrittoreMappaRit.Formato;
    const double minimo = a ? 0 : -32000, massimo = a ? 5000 : 32000;
    const std::vector<int> righe = Passi(b.riga, b.rigaFine);
    const std::vector<int> colonne = Passi(b.colonna, b.colonnaFine);

    const QString t = Cella(g, b.riga, b.colonna);
    const double x = ConvertoTestoInNumero(t);
    // A value the map cannot take gives the cells back what they held, and says why.
    const bool rifiutato = !TestoNumerico(t) || x < minimo || x > massimo;
    if (rifiutato) {
        // The image has not been changed yet, so it still holds the values to put back.
        for (int r : righe)
            for (int c : colonne)
                ScrivoCella(g, r, c, TestoFormato(mappa[r][c].Valore, formato));
        QApplication::beep();
        Segnalazione->setText(testo(QStringLiteral("CELLA_RIFIUTATA"))
                                  .arg(TestoFormato(minimo, formato), TestoFormato(massimo, formato)));
        return;
    }
    Segnalazione->clear();

    // Every row is checked before any value is taken: a row that cannot be
    // sent leaves the bank as the ECU has it.
    std::vector<std::array<double, 16>> valori;
    // A write carries a full row of 16 cells, so the cells outside the block are read too. A block
    // over rows 3 and 4 and columns 5 to 7 collects 32 values, not 6.
    for (int r : righe) {
        std::array<double, 16> riga{};
        for (int c = 0; c < 16; ++c) {
            const QString cella = Cella(g, r, c);
            if (!TestoNumerico(cella)) {
                SvuotoLista();
                return;
            }
            riga[std::size_t(c)] = ConvertoTestoInNumero(cella);
        }
        valori.push_back(riga);
    }
    CodaRichieste coda;
    // righe and valori share the index i, so each row keeps its own values even when the block was
    // stretched upwards: an anchor in row 5 and an end in row 3 send 5, 4, 3.
    for (std::size_t i = 0; i < righe.size(); ++i) {
        double celle[16];
        for (int c = 0; c < 16; ++c) {
            celle[c] = valori[i][std::size_t(c)];
            mappa[righe[i]][c].Valore = celle[c];
        }
        // Each message is 35 bytes: 3B, B5, the sub-identifier and 16 cells of 2 bytes. A cell of
        // 5000, 0x1388, travels as 88 13.
        coda.metto(RigaB5Deformazione(SottoIdDeformazione(p, a, righe[i]), celle), codicedeformazione::Mappe);
    }
    cambiata_ = true;
    // Started only once all rows of the block are in the queue.
    coda.avvio();
}

// Ties an axis grid to the live operating point; righe tells the vertical speed axis from the
// horizontal pressure axis. Setting the current cell raises the same selection signal again, and
// impostando_ stops that from recursing.
void Deformazione::agganciAssi(QTableWidget* asse, bool righe)
{
    asse->setSelectionMode(QAbstractItemView::SingleSelection);
    auto aggancio = [this, asse, righe] {
        if (impostando_)
            return;
        impostando_ = true;
        // The hidden labels hold the row in slot 1 and the column in slot 3. A text of 7 puts the
        // choice back on breakpoint 7; empty text or a number outside 0 to 15 clears the
        // selection.
        const QString t = DatoAnt[righe ? 1 : 3]->text();
        const int i = int(ConvertoTestoInNumero(t));
        if (TestoNumerico(t) && i >= 0 && i <= 15)
            asse->setCurrentCell(righe ? i : 0, righe ? 0 : i);
        else
            asse->clearSelection();
        impostando_ = false;
    };
    // Clicking the cell that is already selected does not change the selection, so cellClicked is
    // connected too.
    connect(asse, &QTableWidget::itemSelectionChanged, this, aggancio);
    connect(asse, &QTableWidget::cellClicked, this, aggancio);
}

// ---- live ------------------------------------------------------------------------

void Deformazione::flagBanco(int flag) { mostroCartelle(flag); }

void Deformazione::datiPuntoLavoro(const DatiDeformazione& d)
{
    // ix goes to slot 1, which agganciAssi reads as the speed row, and iy to slot 3, the pressure
    // column.
    DatoAnt[0]->setText(d.giri);
    DatoAnt[1]->setText(d.ix);
    DatoAnt[2]->setText(d.map);
    DatoAnt[3]->setText(d.iy);
    // An absent value leaves the previous text and colour in place; a value of 0 is shown on red.
    // The state byte below follows the same rule, with green for non-zero.
    if (d.tempoIniezione) {
        DatoAnt[4]->setText(TestoFormato(*d.tempoIniezione, TabellaCanali[can::TONINJB].Formato));
        Sfondo(DatoAnt[4], *d.tempoIniezione != 0 ? Qt::white : Qt::red);
    }
    if (d.statoRicCiclo) {
        StatoRicCiclo->setText(QString::number(*d.statoRicCiclo));
        Sfondo(StatoRicCiclo, *d.statoRicCiclo != 0 ? Qt::green : Qt::red);
    }
    const double v[4] = {d.ingresso[0], d.uscita[0], d.ingresso[1], d.uscita[1]};
    for (int n = 0; n < 4; ++n)
        Etichetta[n]->setText(QStringLiteral(" ") + TestoFormato(v[n], QStringLiteral("#0")));
}

// Takes the column first and the row second, the reverse of setCurrentCell. A point outside the 16
// x 16 map is ignored and the last highlight stays.
void Deformazione::evidenzioCella(int colonna, int riga)
{
    if (colonna < 0 || colonna > 15 || riga < 0 || riga > 15)
        return;
    // Without this the axis handlers would answer these changes by snapping back to the cell in
    // the hidden labels.
    impostando_ = true;
    for (QTableWidget* a : {VettGiriA, VettGiriR})
        a->setCurrentCell(riga, 0);
    for (QTableWidget* a : {VettMAPA, VettMAPR})
        a->setCurrentCell(0, colonna);
    impostando_ = false;
    evidenzioCellaMappa(MappaAnt, colonna, riga);
    evidenzioCellaMappa(MappaRit, colonna, riga);
}

void Deformazione::evidenzioCellaMappa(QTableWidget* g, int colonna, int riga)
{
    const int k = ant(g) ? 0 : 1;
    // Points at the pair {column, row} coloured last in this grid, while item() takes the row
    // first: column 4, row 9 is item(9, 4). An unchanged pair returns early, so repeated live data
    // does not repaint the cells.
    int* ultima = evidenziata_[k];
    if (ultima[0] == colonna && ultima[1] == riga)
        return;
    evidenziazioneFatta_[k] = false;
    // Only the colours change: the user's cell and selection stay where they are.
    if (QTableWidgetItem* i = g->item(ultima[1], ultima[0])) {
        i->setBackground(Qt::white);
        i->setForeground(Qt::black);
    }
    ultima[0] = colonna;
    ultima[1] = riga;
    if (QTableWidgetItem* i = g->item(riga, colonna)) {
        i->setBackground(Qt::blue);
        i->setForeground(Qt::white);
    }
    evidenziazioneFatta_[k] = true;
}

// Adds one point to trace profilo (1 or 2) of chart grafico (0 or 1); any other index is ignored.
void Deformazione::puntoGrafico(int grafico, int profilo, double x, double y)
{
    if (grafico < 0 || grafico > 1 || profilo < 1 || profilo > 2)
        return;
    QCustomPlot* g = Grafico[grafico];
    // A chart hidden because its probe is absent takes no points. isVisibleTo keeps a chart
    // collecting them when only the page around it is hidden.
    if (!g->isVisible() && !g->isVisibleTo(this))
        return;
    // The window moves on by 20 and keeps its width: from 0...60, a point at 61 gives 20...80. It
    // moves one step per point, so after a long jump it takes several points to catch up.
    if (x > g->xAxis->range().upper)
        g->xAxis->setRange(g->xAxis->range().lower + 20, g->xAxis->range().upper + 20);
    const bool nascosto = y >= Nascosto;
    // The hidden marker is excluded first, since 1.79e308 times 1.1 would overflow to infinity and
    // ruin the scale. Otherwise the top is set a tenth above the point, 1100 for a value of 1000,
    // on both vertical axes; it is not lowered again here.
    if (!nascosto && y > g->yAxis->range().upper) {
        const double massimo = Arrotondo(y * 1.1, 0);
        g->yAxis->setRangeUpper(massimo);
        g->yAxis2->setRangeUpper(massimo);
    }
    // A NaN breaks the line in QCustomPlot, so a hidden value appears as a gap and not as a spike.
    g->graph(profilo - 1)->addData(x, nascosto ? std::numeric_limits<double>::quiet_NaN() : y);
    // Queued replots are merged, so several points added in one pass of the event loop cost a
    // single redraw.
    g->replot(QCustomPlot::rpQueuedReplot);
}

void Deformazione::visualizzoStatoCommutatore() { VisualizzoStatoCommutatore(*this); }

void Deformazione::mostroImmagine(int indice) { MostroImmagineComm(Commutatore, indice); }

// ---- requests ----------------------------------------------------------------------

void Deformazione::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

// Redraws for whichever probe is chosen by now. If none is, the radio buttons and charts are
// opened again according to the configuration word in the image.
void Deformazione::lettureFinite() { visualizzoParametri(StatoDeformazione.SondaSelezionata); }

bool Deformazione::dopoTimeout(int)
{
    // Gives the user the way out even when the ECU has stopped answering.
    Esci->setEnabled(true);
    return false;
}

// The maps' rows and the probes' settings the fitter changed; the leaving
// write closes the page and goes with it.
bool Deformazione::scritturaDiValori(int codiceRichiesta) const
{
    return codiceRichiesta == codicedeformazione::Mappe || codiceRichiesta == codicedeformazione::Sonde;
}

bool Deformazione::dopoRifiuto(int codiceRichiesta, bool)
{
    // After a refusal the maps, the enable box and the probe choice are all locked, while the exit
    // button is left as it is. Only a refused read of settings or map rows also shows a message;
    // other codes lock without one.
    Cartelle->setEnabled(false);
    AbilDef->setEnabled(false);
    for (QRadioButton* r : SondaInMem)
        r->setEnabled(false);
    if (codiceRichiesta == codicedeformazione::Lettura)
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.0")));
    return false;
}

} // namespace gasecu
