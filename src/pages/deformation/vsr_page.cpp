/*
 * Builds the strategy page, keeps its boxes in step with the shared VSR parameters and decodes the
 * live block polled while it is open. The constructor lays out the controls, queues the reads of
 * the D3 block and the four table rows, then shows the values of the map image. An edit passes
 * from a box through a range check into VSR and goes out as the D3 block, as table rows, or as
 * both. Live replies enter at DecodificoDatiVSR, which hands them to bloccoVivo and then sends a
 * changeover command if one was asked for. Two flags hold this together: impostando_ mutes the
 * signals raised by the page's own changes, and chiudendoBox_ stops an edit box that is closing
 * from closing or opening again.
 */
#include "pages/deformation/vsr_page.h"
#include "shell/typing_limit.h"
#include "pages/deformation/deformation_recovery.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "ident/configuration.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/live_blocks.h"
#include "ident/diagnosis.h"
#include "link/wire.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/deformation/vsr_params.h"
#include "pages/deformation/deformation_continuations.h"
#include "params/builders.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/codec.h"
#include "params/flow.h"
#include "params/write_queue.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/field_write.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/questions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <qcustomplot.h>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace gasecu {

using params::TestoFormato;

namespace {

// Serves both as the language section of the page's texts and as the object name of the page
// widget.
const QString Sezione = QStringLiteral("PagVSR");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }

const QColor BluScuro(0, 0, 128);

// Gives every cell its item at once, because the rest of the page calls item(r, c)->setText
// without testing for null. Editing in the cells is off: the values are typed in boxes laid over
// the grid.
QTableWidget* Griglia(QWidget* genitore, const char* nome, int righe, int colonne)
{
    auto* g = new QTableWidget(righe, colonne, genitore);
    g->setObjectName(QString::fromLatin1(nome));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(Twip(285));
    g->horizontalHeader()->setDefaultSectionSize(Twip(735));
    for (int r = 0; r < righe; ++r)
        for (int c = 0; c < colonne; ++c) {
            auto* i = new QTableWidgetItem;
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, i);
        }
    g->resize(Twip(735) * colonne + 4, Twip(285) * righe + 4);
    return g;
}

// The upper limit is passed in rather than read from the parameter, because the table in fixed
// mode accepts a different maximum from the one stored with its cells. The minimum and the number
// format still come from the parameter.
QString Intervallo(const Parametro& p, double massimo)
{
    return TestoFormato(p.Minimo, p.Formato) + QStringLiteral("...") + TestoFormato(massimo, p.Formato);
}

// Line edits paint their field with the Base role; Window is set to the same colour so that the
// widget looks alike whichever role its style uses.
void Sfondo(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

// The key rule of the page's number fields: true when the key is dropped. A
// space empties the field; digits and backspace pass, and the decimal
// separator once where decimals are allowed. Navigation, Delete and the page's keys go on.
bool TastoScartato(QKeyEvent* k, QLineEdit* campo, bool decimali)
{
    // The result goes straight back from eventFilter, where true means the key never reaches the
    // field. Enter and the cell-moving arrows are handled before this call, so they need no case
    // here.
    const int t = k->key();
    if (t == Qt::Key_Space) {
        campo->clear();
        return true;
    }
    // Escape and F5 pass so that they can travel on to keyPressEvent of the page, and Tab so that
    // the focus can move.
    if (t == Qt::Key_Backspace || t == Qt::Key_Delete || t == Qt::Key_Left || t == Qt::Key_Right || t == Qt::Key_Home || t == Qt::Key_End
        || t == Qt::Key_Tab || t == Qt::Key_Backtab || t == Qt::Key_Escape || t == Qt::Key_F5)
        return false;
    const QString testo = k->text();
    if (testo.size() == 1 && testo[0] >= u'0' && testo[0] <= u'9')
        return false;
    // The separator is that of the default locale, and a second one is dropped. Whatever matches
    // no case is dropped too, so a letter or a minus sign cannot be typed.
    const QChar separatore = QLocale().decimalPoint().at(0);
    return !(decimali && testo.size() == 1 && testo[0] == separatore && !campo->text().contains(separatore));
}

// A live chart: white, the sample time along X and one profile per channel,
// drawn in the channel's colour; channels of one unit share their scale.
void ImpostoGrafico(QCustomPlot* g, std::initializer_list<int> canali)
{
    // The order of the channels given here becomes the graph index. The live block finds a lambda
    // trace as id - can::Lambda1, so Lambda1 must come first and Lambda2 second. The starting
    // window of 0 to 60 is the one puntoGrafico later moves on in steps of 20.
    g->setBackground(Qt::white);
    g->axisRect()->setBackground(Qt::white);
    g->xAxis->setRange(0, 60);
    g->xAxis->setLabel(TitoloConUnita(NomeCanale(can::CAMPIONI), UnitaCanale(can::CAMPIONI)));
    std::vector<TracciaGrafico> tracce;
    for (int id : canali) {
        const Canale& c = TabellaCanali[std::size_t(id)];
        tracce.push_back({NomeCanale(id), UnitaCanale(id), ColoreQt(std::uint32_t(c.Colore)), c.SpessoreTraccia,
                          c.Minimo, c.Massimo, id == can::Lambda1 || id == can::Lambda2});
    }
    ImpostoTracceGrafico(g, tracce);
}

// Ties the three DatoVSR boxes to their parameters, so that showing, checking and storing use the
// same one. Any index other than 0 and 1 gives DCInjGMax, so callers must keep to 0..2.
Parametro& MembroCampo(int i) { return i == 0 ? VSR.TonMinimo() : i == 1 ? VSR.GiriMinimi() : VSR.DCInjGMax(); }

void ScrivoD3()
{
    // Position 0 and Invio::Avvio mean the block goes out alone and at once. Where table rows must
    // follow it, the callers queue it themselves with Invio::SoloCoda instead.
    PreparoBloccoD3(codicevsr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
}

} // namespace

// The order matters here: the widgets come first, since visualizzoParametri writes into nearly all
// of them, then the channel list and the request queues, and last the stored values and the
// sending interval.
PagVSR::PagVSR(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    SfondoPagina(this);
    CodicePagina = std::uint8_t(CodiceDi(Pagina::PagVSR));
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION")));
    QFont grassetto = font();
    grassetto.setBold(true);
    const bool rvm = FlagEdizione.RVM;

    BoxVSR = new QFrame(this);
    BoxVSR->setObjectName(QStringLiteral("BoxVSR"));
    BoxVSR->setFrameShape(QFrame::StyledPanel);
    BoxVSR->setGeometry(Twip(120), Twip(120), Twip(11500), Twip(5400));
    ImpostoColoreSfondo(BoxVSR);

    // The eleven captions are shared out by number: 0, 1 and 6 go to the DatoVSR boxes, 2 to 5 to
    // the check boxes and 7 to 10 to the simplified entry, which takes them over as their parent
    // further down.
    for (int n = 0; n < 11; ++n) {
        LabVSR[n] = CreoEtichetta(BoxVSR, QStringLiteral("LabVSR_%1").arg(n));
        LabVSR[n]->setText(testo(QStringLiteral("LABVSR.%1").arg(n)));
        QPalette p = LabVSR[n]->palette();
        p.setColor(QPalette::WindowText, BluScuro);
        LabVSR[n]->setPalette(p);
    }
    // Creates an option box, places its caption and ties it to one bit of the flag word. The
    // toggled signal also fires when the code itself sets the box, which is why clickOpzione tests
    // impostando_ before it changes or writes anything.
    auto casella = [&](const char* nome, int etichetta, int y, int bit) {
        auto* c = new QCheckBox(BoxVSR);
        c->setObjectName(QString::fromLatin1(nome));
        c->setGeometry(Twip(240), Twip(y), Twip(300), Twip(285));
        LabVSR[etichetta]->setGeometry(Twip(600), Twip(y), Twip(3000), Twip(285));
        connect(c, &QCheckBox::toggled, this, [this, c, bit] { clickOpzione(c, bit); });
        return c;
    };
    AttivaVSR = casella("AttivaVSR", 2, 240, bitvsr::Attiva);
    chkVSRTonFisso = casella("chkVSRTonFisso", 3, 600, bitvsr::TonFisso);
    chkSmoothOff = casella("chkSmoothOff", 4, 960, bitvsr::SmoothOff);
    chkCompGas = casella("chkCompGas", 5, 1320, bitvsr::CompGas);
    for (QWidget* w : {static_cast<QWidget*>(chkVSRTonFisso), static_cast<QWidget*>(LabVSR[3]),
                       static_cast<QWidget*>(chkSmoothOff), static_cast<QWidget*>(LabVSR[4])})
        w->setVisible(rvm);

    // Caption number for each DatoVSR box. The third box takes caption 6 because 2 to 5 already
    // belong to the check boxes.
    const int etichettaCampo[3] = {0, 1, 6};
    for (int i = 0; i < 3; ++i) {
        DatoVSR[i] = new QLineEdit(BoxVSR);
        DatoVSR[i]->setObjectName(QStringLiteral("DatoVSR_%1").arg(i));
        DatoVSR[i]->setAlignment(Qt::AlignRight);
        DatoVSR[i]->setGeometry(Twip(7000), Twip(240 + 360 * i), Twip(1000), Twip(285));
        LabVSR[etichettaCampo[i]]->setGeometry(Twip(4200), Twip(240 + 360 * i), Twip(2700), Twip(285));
        DatoVSR[i]->installEventFilter(this);
    }
    DatoVSR[0]->setVisible(rvm);
    LabVSR[0]->setVisible(rvm);
    // This capability of the connected ECU's family decides on the minimum speed field here, and
    // further down on the petrol pressure and the injector lamps.
    const bool djx = ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriVSR);
    DatoVSR[1]->setVisible(djx);
    LabVSR[1]->setVisible(djx);

    // Column c of the table belongs to speed point c and row r to pressure point r, so the three
    // sizes must change together, along with the loops over 4 and 8 elsewhere in the page.
    VettoreGiri = Griglia(BoxVSR, "VettoreGiri", 1, 8);
    VettoreMAP = Griglia(BoxVSR, "VettoreMAP", 4, 1);
    TabPercPetrol = Griglia(BoxVSR, "TabPercPetrol", 4, 8);
    VettoreMAP->move(Twip(240), Twip(2160));
    // The whole axis shows the limits of its first point. The exact limits of a single point
    // appear on its edit box when entroAsse opens it.
    VettoreGiri->setToolTip(Intervallo(VSR.Giri(0), VSR.Giri(0).Massimo));
    VettoreMAP->setToolTip(Intervallo(VSR.MAP(0), VSR.MAP(0).Massimo));
    for (QTableWidget* g : {VettoreGiri, VettoreMAP, TabPercPetrol}) {
        g->installEventFilter(this);
        // Tab goes on to the next control: a grid's cells are edited in its box.
        g->setTabKeyNavigation(false);
    }
    // An axis point is edited alone; the table takes a range.
    VettoreGiri->setSelectionMode(QAbstractItemView::SingleSelection);
    VettoreMAP->setSelectionMode(QAbstractItemView::SingleSelection);
    TabPercPetrol->setSelectionMode(QAbstractItemView::ContiguousSelection);
    for (int n = 0; n < 2; ++n) {
        LabA[n] = CreoEtichetta(BoxVSR, QStringLiteral("LabA_%1").arg(n));
        LabA[n]->setText(TitoloConUnita(testo(QStringLiteral("LABA.%1").arg(n)), UnitaCanale(n == 0 ? can::GIRI : can::MAP)));
        QPalette p = LabA[n]->palette();
        p.setColor(QPalette::WindowText, BluScuro);
        LabA[n]->setPalette(p);
    }
    // Each axis named with its unit: the engine speed left of its row, on as
    // many lines as its words need, the pressure under its column.
    const int xTabella = std::min(Twip(1200), Twip(7400) - TabPercPetrol->width() - Twip(15));
    // Wrapping must be on before heightForWidth is asked below, because a label without it reports
    // no height for a width.
    LabA[0]->setWordWrap(true);
    LabA[0]->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    const int largoA0 = xTabella - Twip(45) - Twip(60);
    const int altoA0 = std::max(Twip(285), LabA[0]->heightForWidth(largoA0));
    // The grids go down as far as that caption needs to clear the last option shown.
    const int giu = std::max(0, Twip(rvm ? 1320 : 240) + Twip(285) + Twip(45) - (Twip(1800) + Twip(285) - altoA0));
    // The caption ends level with the bottom of the speed row and grows upwards. In the RVM
    // edition the last option ends at 1320 + 285, plus a gap of 45, which makes 1650. A caption
    // 600 twips high would start at 1800 + 285 - 600 = 1485, so giu becomes 165 and the grids move
    // down by that much.
    LabA[0]->setGeometry(Twip(60), Twip(1800) + giu + Twip(285) - altoA0, largoA0, altoA0);
    LabA[1]->setGeometry(Twip(240), Twip(3360) + giu, std::max(Twip(900), LabA[1]->sizeHint().width()), Twip(285));
    VettoreGiri->move(xTabella, Twip(1800) + giu);
    TabPercPetrol->move(xTabella, Twip(2160) + giu);
    VettoreMAP->move(Twip(240), Twip(2160) + giu);
    // Makes an edit box for a grid, hidden and disabled. Being enabled is what marks a box as
    // open: the leaving methods return at once for one that is disabled, so showing it without
    // enabling it would leave it unable to close.
    auto box = [&](const char* nome, int lunghezza) {
        auto* b = new QLineEdit(BoxVSR);
        b->setObjectName(QString::fromLatin1(nome));
        LimiteBattitura::imposto(b, lunghezza);
        b->setAlignment(Qt::AlignRight);
        QPalette p = b->palette();
        p.setColor(QPalette::Base, Qt::blue);
        p.setColor(QPalette::Text, Qt::white);
        b->setPalette(p);
        b->setFrame(false);
        b->setEnabled(false);
        b->hide();
        b->installEventFilter(this);
        return b;
    };
    ModifVSR = box("ModifVSR", 5);
    ModifGiri = box("ModifGiri", 4);
    ModifMAP = box("ModifMAP", 4);
    // A mouse press opens the box here, while arrival by keyboard opens it through the FocusIn
    // case of eventFilter. Both ways end in the same two methods.
    connect(TabPercPetrol, &QTableWidget::cellPressed, this, [this] { entroTabella(); });
    connect(VettoreGiri, &QTableWidget::cellPressed, this, [this] { entroAsse(VettoreGiri); });
    connect(VettoreMAP, &QTableWidget::cellPressed, this, [this] { entroAsse(VettoreMAP); });
    connect(TabPercPetrol, &QTableWidget::itemSelectionChanged, this, [this] {
        if (SelezioneTabella.riga < 0 || impostando_)
            return;
        // The far corner of the selected block that holds the anchor.
        Selezione& s = SelezioneTabella;
        // Start from the anchor alone, so that a selection in which no range holds the anchor
        // counts as a single cell.
        s.rigaFine = s.riga;
        s.colonnaFine = s.colonna;
        for (const QTableWidgetSelectionRange& b : TabPercPetrol->selectedRanges())
            if (s.riga >= b.topRow() && s.riga <= b.bottomRow() && s.colonna >= b.leftColumn()
                && s.colonna <= b.rightColumn()) {
                // The far corner is the one opposite the anchor. With rows 1 to 3 selected, an
                // anchor in row 1 gives rigaFine 3, and an anchor in row 3, after a drag upwards,
                // gives 1. Columns work the same way.
                s.rigaFine = s.riga == b.topRow() ? b.bottomRow() : b.topRow();
                s.colonnaFine = s.colonna == b.leftColumn() ? b.rightColumn() : b.leftColumn();
            }
    });

    BoxVSRSempl = new QFrame(BoxVSR);
    BoxVSRSempl->setObjectName(QStringLiteral("BoxVSRSempl"));
    BoxVSRSempl->setGeometry(Twip(7400), Twip(1800), Twip(4000), Twip(1600));
    // The captions as wide as the longest, the values right after them.
    int largoSempl = Twip(2150);
    for (int i = 0; i < 4; ++i)
        largoSempl = std::max(largoSempl, LabVSR[7 + i]->sizeHint().width());
    BoxVSRSempl->resize(Twip(4100), BoxVSRSempl->height());
    for (int i = 0; i < 4; ++i) {
        DatoVSRSempl[i] = new QLineEdit(BoxVSRSempl);
        DatoVSRSempl[i]->setObjectName(QStringLiteral("DatoVSRSempl_%1").arg(i));
        DatoVSRSempl[i]->setAlignment(Qt::AlignRight);
        DatoVSRSempl[i]->setGeometry(Twip(60) + largoSempl + Twip(45), Twip(60 + 360 * i), Twip(700), Twip(285));
        LimiteBattitura::imposto(DatoVSRSempl[i], 8);
        DatoVSRSempl[i]->installEventFilter(this);
        // The captions move into the frame so that they are hidden and disabled together with the
        // simplified entry.
        LabVSR[7 + i]->setParent(BoxVSRSempl);
        LabVSR[7 + i]->setGeometry(Twip(60), Twip(60 + 360 * i), largoSempl, Twip(285));
    }
    // The simplified entry is for editions with neither RVM nor WN. controlloSemplificato relies
    // on its being hidden or disabled to skip the check elsewhere.
    const bool semplificato = !(FlagEdizione.RVM || FlagEdizione.WN);
    BoxVSRSempl->setVisible(semplificato);
    BoxVSRSempl->setEnabled(semplificato);

    // Live values run four to a row: index 5 falls in column 1 of row 1, at x 3020 and y 6030
    // twips. These are starting places, which resizeEvent replaces with widths fitted to the
    // texts.
    for (int i = 0; i < 12; ++i) {
        LabDatoVSR[i] = CreoEtichetta(this, QStringLiteral("LabDatoVSR_%1").arg(i));
        LabDatoVSR[i]->setText(testo(QStringLiteral("LABDATOVSR.%1").arg(i)));
        LabDatoVSR[i]->setGeometry(Twip(120 + 2900 * (i % 4)), Twip(5700 + 330 * (i / 4)), Twip(1450), Twip(285));
        DatoVisVSR[i] = CreoEtichetta(this, QStringLiteral("DatoVisVSR_%1").arg(i));
        DatoVisVSR[i]->setFrameShape(QFrame::Box);
        DatoVisVSR[i]->setAlignment(Qt::AlignCenter);
        DatoVisVSR[i]->setGeometry(Twip(1600 + 2900 * (i % 4)), Twip(5700 + 330 * (i / 4)), Twip(900), Twip(285));
    }
    // Units beside their values; a language without its own text keeps the usual one.
    const char* unita[16] = {"rpm",   "mbar", "mg/inj", "%",    "ms",    "ms", "bar", "%",
                             "%",     "ms",   "%",      "%",    "mbar", "rpm",   "rpm",   "%"};
    // Says beside which box a unit stands. A null entry means the live value of the same index,
    // with one exception: unit 10 belongs to the field DatoVSR[2], so live value 10 takes unit 11
    // instead.
    QLineEdit* const campoUnita[16] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, DatoVSR[2], nullptr, DatoVSRSempl[0], DatoVSRSempl[1],
                                       DatoVSRSempl[2], DatoVSRSempl[3]};
    for (int i = 0; i < 16; ++i) {
        if (!unita[i])
            continue;
        const QString t = testo(QStringLiteral("MISDATOVSR.%1").arg(i)).trimmed();
        QWidget* accanto = campoUnita[i] ? static_cast<QWidget*>(campoUnita[i])
                                         : static_cast<QWidget*>(DatoVisVSR[i == 11 ? 10 : i]);
        MisDatoVSR[i] = CreoEtichetta(accanto->parentWidget(), QStringLiteral("MisDatoVSR_%1").arg(i));
        MisDatoVSR[i]->setText(QStringLiteral("[%1]").arg(t.isEmpty() ? QString::fromLatin1(unita[i]) : t));
        MisDatoVSR[i]->setGeometry(accanto->x() + accanto->width() + Twip(45), accanto->y(),
                                   std::max(Twip(600), MisDatoVSR[i]->sizeHint().width()), Twip(285));
        // Remembered because resizeEvent moves the live values and must put their units beside
        // them again.
        AccantoMisDatoVSR[i] = accanto; // it follows its value
    }
    MisVSR = CreoEtichetta(BoxVSR, QStringLiteral("MisVSR_0"));
    {
        const QString t = testo(QStringLiteral("MISVSR.0")).trimmed();
        MisVSR->setText(QStringLiteral("[%1]").arg(t.isEmpty() ? QStringLiteral("ms") : t));
    }
    MisVSR->setGeometry(DatoVSR[0]->x() + DatoVSR[0]->width() + Twip(45), DatoVSR[0]->y(),
                        std::max(Twip(600), MisVSR->sizeHint().width()), Twip(285));
    MisVSR->setVisible(rvm);
    // Live value 2 stays hidden in every edition, though bloccoVivo still decodes its channel and
    // fills the label. Hiding it rather than removing it keeps the index numbering of the other
    // values.
    for (int i : {2}) {
        DatoVisVSR[i]->hide();
        LabDatoVSR[i]->hide();
        MisDatoVSR[i]->hide();
    }
    // Shown in the RVM edition, but greyed until a live block really carries the fields behind
    // them.
    for (int i : {10, 11}) {
        DatoVisVSR[i]->setVisible(rvm);
        LabDatoVSR[i]->setVisible(rvm);
        DatoVisVSR[i]->setEnabled(false);
    }
    MisDatoVSR[11]->setVisible(rvm);
    for (QWidget* w : {static_cast<QWidget*>(DatoVisVSR[6]), static_cast<QWidget*>(LabDatoVSR[6]),
                       static_cast<QWidget*>(MisDatoVSR[6])})
        w->setVisible(djx);
    // Gas-shortage compensation belongs to the RVM edition.
    for (QWidget* w : {static_cast<QWidget*>(chkCompGas), static_cast<QWidget*>(LabVSR[5]),
                       static_cast<QWidget*>(DatoVSR[2]), static_cast<QWidget*>(LabVSR[6]),
                       static_cast<QWidget*>(MisDatoVSR[10])})
        w->setVisible(rvm);

    cmdEraseQBVSR = new QPushButton(this);
    cmdEraseQBVSR->setObjectName(QStringLiteral("cmdEraseQBVSR"));
    cmdEraseQBVSR->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("CANCQBVSR")));
    cmdEraseQBVSR->setGeometry(Twip(120), Twip(6900), Twip(2200), Twip(400));
    cmdEraseQBVSR->setVisible(rvm);
    // Stays off until a live block carries the accumulated petrol, which bloccoVivo checks again
    // on every reply.
    cmdEraseQBVSR->setEnabled(false);
    connect(cmdEraseQBVSR, &QPushButton::clicked, this, [this] { cancelloQuantita(); });
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setGeometry(Twip(2400), Twip(6950), Twip(2700), Twip(600));
    Segnalazione->setWordWrap(true);

    LabInj = CreoEtichetta(this, QStringLiteral("LabInj_0"));
    LabInj->setText(testo(QStringLiteral("LABINJ.0")));
    LabInj->setGeometry(Twip(7300), Twip(6350), Twip(1500), Twip(285));
    LabInj->setVisible(djx);
    // Places for eight cylinders, all hidden for now: the number to show comes from the live
    // block, through mostroIniettori.
    for (int i = 0; i < 8; ++i) {
        Cilindro[i] = CreoEtichetta(this, QStringLiteral("Cilindro_%1").arg(i));
        Cilindro[i]->setFrameShape(QFrame::Box);
        Cilindro[i]->setAutoFillBackground(true);
        Cilindro[i]->setGeometry(Twip(8900 + 330 * i), Twip(6350), Twip(240), Twip(240));
        Cilindro[i]->hide();
        LabCil[i] = CreoEtichetta(this, QStringLiteral("LabCil_%1").arg(i));
        LabCil[i]->setText(QString::number(i + 1));
        LabCil[i]->setAlignment(Qt::AlignCenter);
        LabCil[i]->setGeometry(Twip(8900 + 330 * i), Twip(6100), Twip(240), Twip(240));
        LabCil[i]->hide();
    }

    Commutatore = CreoEtichetta(this, QStringLiteral("Commutatore"));
    Commutatore->setToolTip(QStringLiteral("F5"));
    Commutatore->setGeometry(Twip(5200), Twip(6800), Twip(1500), Twip(1000));
    // A label has no clicked signal, so the press is caught in eventFilter and treated like F5.
    Commutatore->installEventFilter(this);
    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);

    Esci = new QPushButton(this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")));
    Esci->setToolTip(QStringLiteral("ESC"));
    Esci->setGeometry(Twip(5100), Twip(8300), Twip(1695), Twip(495));
    CaratterePulsantePagina(Esci);
    connect(Esci, &QPushButton::clicked, this, [this] { esci(); });

    GraficoLambda = new QCustomPlot(this);
    GraficoLambda->setObjectName(QStringLiteral("GraficoLambda"));
    GraficoLambda->setGeometry(Twip(7300), Twip(6700), Twip(4400), Twip(2200));
    ImpostoGrafico(GraficoLambda, {can::Lambda1, can::Lambda2});
    GraficoDC = new QCustomPlot(this);
    GraficoDC->setObjectName(QStringLiteral("GraficoDC"));
    GraficoDC->setGeometry(Twip(120), Twip(7400), Twip(4400), Twip(1500));
    ImpostoGrafico(GraficoDC, {can::DELTAPORTATA});
    MotivoSenzaTracce(GraficoDC, GraficoDC->axisRect(), LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("GRAFICO_VUOTO")));
    // No result of the mask in mostroSondeUsate can be -1, so this first call always sets the
    // legends and the reason shown on an empty chart.
    sondeMostrate_ = -1;
    mostroSondeUsate();

    // Live channels in the order the block carries them.
    const int canali[] = {can::GIRI,          can::MAP,         can::IX,        can::IY,
                          IdConteggioErrori,  can::STATOCOM,    can::STATOALIM, can::NUMEROCILINDRI,
                          can::STATOMODULAR,  can::TONINJB,     can::TONINJG,   can::Lambda1,
                          can::Lambda2,       can::PRESSBENZINA, can::QB,       can::DELTAPORTATA,
                          can::CORREZPERC,    can::TONVSR,      can::NUMQUANTI, can::BENZINAACCUMULATA,
                          can::DCINJB,        can::DCINJG};
    // A negative id ends the list for bloccoVivo, so the old entries are cleared before the new
    // ones go in. The block has no field marks: an entry missing or out of place here would shift
    // the decoding of every field after it.
    for (auto& v : ListaCanaliRichiesti)
        v.IdCanale = -1;
    for (std::size_t k = 0; k < std::size(canali); ++k)
        ListaCanaliRichiesti[k].IdCanale = std::int16_t(canali[k]);
    // Comes after the list is filled, as it works from the channels now requested.
    PreparoIndiciCanali();
    // Index 1 holds the previous value of a channel. Setting it to -1 makes the first value
    // received count as a change.
    for (int c : {can::STATOCOM, can::STATOALIM})
        ScrivoValoreCanale(c, QStringLiteral("-1"), 1);
    // The previous row and column start at -1, which lies outside the table, so
    // evidenzioCellaLavoro has no old cell to restore the first time and marks the first cell it
    // receives.
    for (int c : {can::IX, can::IY})
        ScrivoValoreCanale(c, QStringLiteral("      -1"), 1);
    // A negative time means no point has been drawn yet; the first live block turns it into 0 and
    // later blocks add 0.25.
    tempoGrafico_ = -1;
    AzzeroRichiestaCommutazione();

    // The reads go in as one batch: the D3 block with the flags, fields and axes, then the table
    // rows as 0x70, 0x71, 0x72 and 0x73. They carry codicevsr::Lettura, which sets them apart from
    // writes and from the changeover.
    AzzeroLista(Lista::Lettura);
    CodaRichieste letture(Lista::Lettura);
    letture.metto(RichiestaLettura(idlocale::BloccoD3), codicevsr::Lettura);
    for (int r = 0; r < 4; ++r)
        letture.metto(RichiestaLettura(idlocale::MappaDeformazione, {std::uint8_t(0x70 + r)}), codicevsr::Lettura);
    letture.chiudo();
    PosizionoLista(Lista::Lettura, 0);
    SvuotoLista();
    // The one request repeated while the page is open. Its reply comes back through
    // DecodificoDatiVSR.
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::DatiVSR))}, TipoRichiesta::Interrogazione);

    // The map image fills the page first, so that it has contents before the replies to the reads
    // queued above are handled.
    LeggoParametriVSRDaFile(PercorsoImmagineMappa());
    visualizzoParametri();

    // The new size leads to resizeEvent, which lays out the live values, charts, lamps and
    // buttons. It needs all of those widgets to exist.
    resize(Twip(11800), Twip(9000));
    PosizionoForm(this, 0);
    ImpostoIntervalloInvio(TipoRichiesta::Richiesta);
}

// ---- display -----------------------------------------------------------------

void PagVSR::mostroTabella()
{
    // The table has two scales. In fixed mode a cell is stored as ten times what is shown, so 125
    // reads as 12.5; otherwise the value is shown as it is in its own format. Changing the option
    // redraws the table from the same stored numbers and alters none of them.
    const Parametro& c0 = VSR.Cella(0, 0);
    const bool fisso = chkVSRTonFisso->isChecked();
    TabPercPetrol->setToolTip(Intervallo(c0, fisso ? c0.Massimo / 5 : c0.Massimo));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            const Parametro& p = VSR.Cella(r, c);
            TabPercPetrol->item(r, c)->setText(fisso ? TestoFormato(p.Valore / 10, QStringLiteral("#0.0"))
                                                     : TestoFormato(p.Valore, p.Formato));
        }
}

// Switches the parts that depend on the strategy. The simplified box is tested with isVisibleTo
// because this also runs from the constructor, when the page is not on screen and isVisible would
// be false for everything. The gas compensation option and its field are left alone, as they have
// their own bit.
void PagVSR::abilitoStrategia(bool attiva)
{
    for (QWidget* w : {static_cast<QWidget*>(DatoVSR[0]), static_cast<QWidget*>(LabVSR[0]),
                       static_cast<QWidget*>(DatoVSR[1]), static_cast<QWidget*>(LabVSR[1]),
                       static_cast<QWidget*>(VettoreGiri), static_cast<QWidget*>(VettoreMAP),
                       static_cast<QWidget*>(TabPercPetrol)})
        w->setEnabled(attiva);
    // The simplified entry rebuilds the strategy's axes and table: off with the strategy.
    BoxVSRSempl->setEnabled(attiva && BoxVSRSempl->isVisibleTo(this));
    // Enabling follows the edition as well as the strategy, so switching the strategy on does not
    // open an option the edition lacks.
    chkVSRTonFisso->setEnabled(attiva && (FlagEdizione.VESTOL || FlagEdizione.RVM));
    chkSmoothOff->setEnabled(attiva && FlagEdizione.RVM);
}

// Copies everything in VSR to the screen. While impostando_ is set, clickOpzione returns at once;
// without it, each setChecked below would change the flag word and could send a D3 write. The flag
// must be cleared again at the end or the option boxes would stop working.
void PagVSR::visualizzoParametri()
{
    // Showing the stored word writes nothing.
    impostando_ = true;
    const int flag = int(VSR.Flag().Valore);
    chkVSRTonFisso->setChecked(flag & bitvsr::TonFisso);
    chkSmoothOff->setChecked(flag & bitvsr::SmoothOff);
    chkCompGas->setChecked(flag & bitvsr::CompGas);
    // Set by hand because clickOpzione, which normally does it, is muted at this point.
    DatoVSR[2]->setEnabled(flag & bitvsr::CompGas);
    for (int i = 0; i < 3; ++i) {
        const Parametro& p = MembroCampo(i);
        DatoVSR[i]->setText(TestoFormato(p.Valore, p.Formato));
        DatoVSR[i]->setToolTip(Intervallo(p, p.Massimo));
    }
    for (int c = 0; c < 8; ++c)
        VettoreGiri->item(0, c)->setText(TestoFormato(VSR.Giri(c).Valore, VSR.Giri(c).Formato));
    for (int r = 0; r < 4; ++r)
        VettoreMAP->item(r, 0)->setText(TestoFormato(VSR.MAP(r).Valore, VSR.MAP(r).Formato));
    mostroTabella();
    if (!(FlagEdizione.RVM || FlagEdizione.WN))
        for (int i = 0; i < 4; ++i) {
            const Parametro& p = VSR.Semplificato(i);
            DatoVSRSempl[i]->setText(TestoFormato(p.Valore, p.Formato));
            DatoVSRSempl[i]->setToolTip(Intervallo(p, p.Massimo));
        }
    // clickOpzione also ignores this box while it is disabled, so setting the tick here cannot be
    // taken for a click. The controls that depend on it are then switched explicitly by
    // abilitoStrategia.
    AttivaVSR->setEnabled(false);
    AttivaVSR->setChecked(flag & bitvsr::Attiva);
    AttivaVSR->setEnabled(true);
    abilitoStrategia(flag & bitvsr::Attiva);
    impostando_ = false;
}

// ---- editing ---------------------------------------------------------------------

bool PagVSR::controlloDati(bool d3, bool tabella)
{
    // With no option on at all, nothing is checked. Switching the last option off can therefore be
    // written even while a field or a cell is out of range.
    if (VSR.Flag().Valore == 0)
        return true;
    // Covers the first two fields, not DCInjGMax, whose range is checked in lascioCampo when it is
    // typed. Taking the smaller and the larger of the two limits keeps the test right when the
    // limits are stored in reverse order.
    if (d3)
        for (int i = 0; i < 2; ++i) {
            const Parametro& p = MembroCampo(i);
            if (p.Valore < std::min(p.Minimo, p.Massimo) || p.Valore > std::max(p.Minimo, p.Massimo)) {
                QApplication::beep();
                Sfondo(DatoVSR[i], Qt::red);
                DatoVSR[i]->setFocus();
                return false;
            }
        }
    if (tabella) {
        const bool fisso = chkVSRTonFisso->isChecked();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c) {
                const Parametro& p = VSR.Cella(r, c);
                // Compared in the scale shown on screen. In fixed mode a stored 125 is tested as
                // 12.5 and passes if it is not below the minimum, while a stored 200 is tested as
                // 20.0 and fails against 19.0.
                const double v = fisso ? p.Valore / 10 : p.Valore;
                if (v < p.Minimo || v > (fisso ? 19.0 : p.Massimo)) {
                    QApplication::beep();
                    TabPercPetrol->setFocus();
                    return false;
                }
            }
    }
    return true;
}

// Changes the bit of one option and keeps the others: with word 5, clearing bit 4 leaves 1, and
// setting it again gives 5. The parts of the page that depend on the option follow before the
// check. If controlloDati refuses, the new word stays in VSR and the write is held back.
void PagVSR::clickOpzione(QCheckBox* box, int bit)
{
    if (impostando_ || (box == AttivaVSR && !AttivaVSR->isEnabled()))
        return;
    const int flag = int(VSR.Flag().Valore);
    VSR.Flag().Valore = box->isChecked() ? (flag | bit) : (flag & ~bit);
    if (box == AttivaVSR)
        abilitoStrategia(box->isChecked());
    else if (box == chkVSRTonFisso)
        mostroTabella();
    else if (box == chkCompGas)
        DatoVSR[2]->setEnabled(box->isChecked());
    if (controlloDati(true, false))
        ScrivoD3();
}

// Runs when the focus leaves a field. There are three outcomes: text that is no number is replaced
// by the stored value, a number out of range stays on screen in red, and a good number is stored
// and written. A box with nothing to write ends here, so moving through the fields sends nothing.
void PagVSR::lascioCampo(int i)
{
    if (!CampoDaScrivere(DatoVSR[i]))
        return;
    Parametro& p = MembroCampo(i);
    // Text that is no number is never taken as 0: the box shows the value kept again, and says so.
    if (!TestoNumerico(DatoVSR[i]->text())) {
        rifiutoNonNumero(DatoVSR[i], p);
        return;
    }
    const double v = ConvertoTestoInNumero(DatoVSR[i]->text());
    if (v < std::min(p.Minimo, p.Massimo) || v > std::max(p.Minimo, p.Massimo)) {
        rifiutoIntervallo(DatoVSR[i], p, std::max(p.Minimo, p.Massimo));
        return;
    }
    Segnalazione->clear();
    // The value is shown first and then read back from the box, so what is stored is what is on
    // screen. If the format has two decimals, 3.14159 becomes 3.14 in both places.
    DatoVSR[i]->setText(TestoFormato(v, p.Formato));
    p.Valore = ConvertoTestoInNumero(DatoVSR[i]->text());
    Sfondo(DatoVSR[i], Qt::white);
    ScrivoD3();
}

// ---- table and axes ------------------------------------------------------------------

namespace {

// Lays an edit box exactly over a cell of a grid of the same frame.
void SopraCella(QLineEdit* box, QTableWidget* g, int riga, int colonna)
{
    // visualRect answers in the coordinates of the grid's viewport, so the corner is mapped to the
    // parent of the box. That parent must be an ancestor of the grid, which holds because both are
    // created in BoxVSR. raise() keeps the box above the grid.
    const QRect r = g->visualRect(g->model()->index(riga, colonna));
    box->setGeometry(QRect(g->viewport()->mapTo(box->parentWidget(), r.topLeft()), r.size()));
    box->raise();
}

// Reduces a selection to the current cell. This fires itemSelectionChanged, so callers working on
// the table set impostando_ around it; otherwise the handler would recompute the far corner in the
// middle of the change.
void UnaCella(QTableWidget* g)
{
    const int r = g->currentRow(), c = g->currentColumn();
    if (r < 0 || c < 0)
        return;
    g->clearSelection();
    g->setRangeSelected(QTableWidgetSelectionRange(r, c, r, c), true);
}

// The box is enabled and shown before it asks for the focus, because a disabled widget cannot take
// it. Taking the focus makes the widget that had it run its own leaving code.
void AproBox(QLineEdit* box, const QString& testo, const QString& suggerimento)
{
    box->setText(testo);
    box->setToolTip(suggerimento);
    box->setEnabled(true);
    box->show();
    box->setFocus();
    box->selectAll();
}

} // namespace

// Opens the box on the table's current cell and makes that cell both the anchor and the far
// corner. A later drag moves the far corner alone, through the itemSelectionChanged handler, so
// the box stays on the anchor while the range grows.
void PagVSR::entroTabella()
{
    if (!TabPercPetrol->isEnabled())
        return;
    const int r = TabPercPetrol->currentRow(), c = TabPercPetrol->currentColumn();
    if (r < 0 || c < 0)
        return;
    impostando_ = true;
    UnaCella(TabPercPetrol);
    impostando_ = false;
    SelezioneTabella = {r, c, r, c};
    const Parametro& a = VSR.Cella(r, c);
    SopraCella(ModifVSR, TabPercPetrol, r, c);
    AproBox(ModifVSR, TabPercPetrol->item(r, c)->text(),
            Intervallo(a, chkVSRTonFisso->isChecked() ? 19.0 : a.Massimo));
}

// Serves both axes. The index of the point goes into ColonnaGiri or RigaMAP, and modificoAsse and
// lascioModifAsse use that rather than the grid's current cell, which may already be another one
// when the box is left.
void PagVSR::entroAsse(QTableWidget* asse)
{
    if (!asse->isEnabled())
        return;
    const bool giri = asse == VettoreGiri;
    const int i = giri ? asse->currentColumn() : asse->currentRow();
    if (i < 0)
        return;
    (giri ? ColonnaGiri : RigaMAP) = i;
    UnaCella(asse);
    const Parametro& p = giri ? VSR.Giri(i) : VSR.MAP(i);
    QLineEdit* box = giri ? ModifGiri : ModifMAP;
    SopraCella(box, asse, giri ? 0 : i, giri ? i : 0);
    AproBox(box, asse->item(giri ? 0 : i, giri ? i : 0)->text(), Intervallo(p, p.Massimo));
}

// Runs on Enter in the table box: the typed value goes into every cell of the selected range, and
// the rows touched are queued for writing. The box stays open afterwards. Leaving it without Enter
// goes through lascioModifVSR, which drops the text.
void PagVSR::ModificoParametriVSR()
{
    Selezione& s = SelezioneTabella;
    if (s.riga < 0 || s.colonna < 0)
        return;
    const bool fisso = chkVSRTonFisso->isChecked();
    const Parametro& a = VSR.Cella(s.riga, s.colonna);
    // The far corner may lie above or to the left of the anchor, so the range is put in order
    // first. Anchor (3,5) with far corner (1,2) gives rows 1 to 3 and columns 2 to 5. A missing
    // far corner means the anchor alone.
    const int r1 = std::min(s.riga, s.rigaFine < 0 ? s.riga : s.rigaFine);
    const int r2 = std::max(s.riga, s.rigaFine < 0 ? s.riga : s.rigaFine);
    const int c1 = std::min(s.colonna, s.colonnaFine < 0 ? s.colonna : s.colonnaFine);
    const int c2 = std::max(s.colonna, s.colonnaFine < 0 ? s.colonna : s.colonnaFine);
    // v is kept in the scale shown on screen. It starts as the anchor's present value, so text
    // that is refused is later replaced by that value.
    double v = fisso ? a.Valore / 10 : a.Valore;
    const QString t = ModifVSR->text();
    // The text as the box showed it is no edit: read back, it would put the
    // display's rounding in place of what the ECU sent.
    const bool invariato = t.trimmed() == TestoFormato(v, fisso ? QStringLiteral("#0.0") : a.Formato).trimmed();
    if (!invariato && TestoNumerico(t)) {
        const double x = ConvertoTestoInNumero(t);
        const double massimo = fisso ? 19.0 : a.Massimo;
        if (x < a.Minimo || x > massimo) {
            QApplication::beep();
            fuoriIntervallo(t.trimmed(), a, massimo);
        } else {
            Segnalazione->clear();
            v = x;
            // Remembered so that ImpostoVSRSemplificato asks before it replaces values typed by
            // hand.
            aMano_ = true;
            for (int r = r1; r <= r2; ++r)
                for (int c = c1; c <= c2; ++c) {
                    Parametro& p = VSR.Cella(r, c);
                    const QString testoCella = TestoFormato(v, fisso ? QStringLiteral("#0.0") : p.Formato);
                    TabPercPetrol->item(r, c)->setText(testoCella);
                    // In fixed mode, typing 12.5 shows 12.5 and stores 125. Otherwise the cell
                    // stores the number read back from its own text, so the value held and the
                    // value shown agree.
                    p.Valore = ConvertoTestoInNumero(fisso ? TestoFormato(v * 10, p.Formato) : testoCella);
                }
        }
    }
    ModifVSR->setText(TestoFormato(v, fisso ? QStringLiteral("#0.0") : a.Formato));
    // A range whose cells all match what the ECU holds sends nothing; one
    // still holding a change is written on the next Enter.
    bool daScrivere = false;
    // ValoreCopia is the reference for what has already been exchanged. The test covers the whole
    // range, so a single differing cell is enough to send it.
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            daScrivere = daScrivere || VSR.Cella(r, c).Valore != VSR.Cella(r, c).ValoreCopia;
    if (!daScrivere || !controlloDati(false, true))
        return;
    // The rows go out alone here, so their place in the queue starts at 0; it starts at 1 where
    // the D3 block goes ahead of them. Whole rows r1 to r2 are sent, not single columns.
    int posizione = 0;
    PreparoRigheB5VSR(codicevsr::Scrittura, Valori::Correnti, posizione, r1, r2, Invio::Avvio);
}

// Takes the typed point into VSR and onto the grid but sends nothing: lascioModifAsse, called next
// by eventFilter, closes the box and does the write. It has to run before the box is closed.
void PagVSR::modificoAsse(bool giri)
{
    const int c = giri ? ColonnaGiri : RigaMAP;
    if (c < 0)
        return;
    const int ultimo = giri ? 7 : 3;
    auto punto = [giri](int i) -> Parametro& { return giri ? VSR.Giri(i) : VSR.MAP(i); };
    Parametro& p = punto(c);
    QLineEdit* box = giri ? ModifGiri : ModifMAP;
    double v = p.Valore;
    bool rifiutato = false;
    // The point as shown is no edit: its rounded text does not replace it.
    if (box->text().trimmed() != TestoFormato(p.Valore, p.Formato).trimmed() && TestoNumerico(box->text())) {
        // With points 1000, 1500 and 2000, the middle one accepts 1001 to 1999 in whole numbers
        // and refuses 1000 and 2000. The first point has its minimum as lower limit and the last
        // its maximum as upper limit, both included.
        const double x = ConvertoTestoInNumero(box->text());
        // Each point lies strictly between its neighbours; the ends keep their own limit.
        const bool sopra = c == 0 ? x >= p.Minimo : x > punto(c - 1).Valore;
        const bool sotto = c == ultimo ? x <= p.Massimo : x < punto(c + 1).Valore;
        if (sopra && sotto) {
            v = x;
            aMano_ = true;
        } else
            rifiutato = true;
    }
    // On a refusal v is still the old value, so this line and the next ones put the box, the cell
    // and the parameter back in agreement.
    box->setText(TestoFormato(v, p.Formato));
    QTableWidgetItem* cella = giri ? VettoreGiri->item(0, c) : VettoreMAP->item(c, 0);
    cella->setText(box->text());
    p.Valore = v;
    // Comes last because the message takes the focus from the box, which then closes through
    // lascioModifAsse. By that time the point already has its final value, and the second call
    // from eventFilter finds the box disabled and returns.
    if (rifiutato)
        MostroMessaggio(testo(QStringLiteral("ASSE_NON_CRESCENTE")), stile::Avviso,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
}

// Closes the table box without storing its text. Hiding a box that has the focus sends another
// FocusOut to it, and the focus may land on a grid; chiudendoBox_ makes both events pass without
// effect. The selection is cleared last, after the grid has been reduced to one cell.
void PagVSR::lascioModifVSR()
{
    if (!ModifVSR->isEnabled() || chiudendoBox_ || SelezioneTabella.riga < 0 || SelezioneTabella.colonna < 0)
        return;
    chiudendoBox_ = true;
    ModifVSR->setEnabled(false);
    ModifVSR->hide();
    impostando_ = true;
    UnaCella(TabPercPetrol);
    impostando_ = false;
    SelezioneTabella = {};
    chiudendoBox_ = false;
}

// Closes the box of either axis, then writes the D3 block if the point differs from its copy. Text
// not confirmed with Enter is dropped, since the comparison uses the stored value. The write comes
// after the closing, so the box is already out of the way when sending starts.
void PagVSR::lascioModifAsse(QLineEdit* box)
{
    const bool giri = box == ModifGiri;
    const int c = giri ? ColonnaGiri : RigaMAP;
    if (!box->isEnabled() || chiudendoBox_ || c < 0)
        return;
    chiudendoBox_ = true;
    UnaCella(giri ? VettoreGiri : VettoreMAP);
    box->setEnabled(false);
    box->hide();
    chiudendoBox_ = false;
    const Parametro& p = giri ? VSR.Giri(c) : VSR.MAP(c);
    if (p.Valore == p.ValoreCopia || !controlloDati(true, false))
        return;
    ScrivoD3();
}

// ---- simplified entry -------------------------------------------------------------------

// Told on the page's message line: a message box would take the focus from
// the edit boxes, whose leaving closes them.
void PagVSR::rifiutoNonNumero(QLineEdit* campo, const Parametro& p)
{
    // The rejected text is replaced by the stored value, so the box goes back to white. An
    // out-of-range number is treated differently: it stays on screen, in red, to be corrected.
    QApplication::beep();
    campo->setText(TestoFormato(p.Valore, p.Formato));
    Sfondo(campo, Qt::white);
    Segnalazione->setText(testo(QStringLiteral("NON_NUMERO")));
}

void PagVSR::fuoriIntervallo(const QString& valore, const Parametro& p, double massimo)
{
    // The three texts are filled in by a single arg call, which replaces the place marks in one
    // pass, so a percent sign in the typed text is not taken for another mark.
    Segnalazione->setText(testo(QStringLiteral("FUORI_LIMITI"))
                              .arg(valore, TestoFormato(p.Minimo, p.Formato), TestoFormato(massimo, p.Formato)));
}

void PagVSR::rifiutoIntervallo(QLineEdit* campo, const Parametro& p, double massimo)
{
    // The text is left as typed and nothing is stored. The focus is asked for only if the field
    // can take it, as the page may be disabled by a write of its own at this moment.
    QApplication::beep();
    Sfondo(campo, Qt::red);
    // "correct the box marked in red": the keys go there, not where Tab was going
    if (campo->isVisibleTo(this) && campo->isEnabled())
        campo->setFocus(Qt::OtherFocusReason);
    fuoriIntervallo(campo->text().trimmed(), p, massimo);
}

bool PagVSR::controlloSemplificato()
{
    // Where the simplified entry is hidden or off, its boxes have no say in the save.
    if (!BoxVSRSempl->isEnabled() || BoxVSRSempl->isHidden())
        return true;
    for (int i = 0; i < 4; ++i) {
        QLineEdit* campo = DatoVSRSempl[i];
        const Parametro& p = VSR.Semplificato(i);
        const QString t = campo->text().trimmed();
        // A value that is already stored passes even outside its limits. With limits 0...2000, a
        // stored 2500 left as shown does not stop the save, whereas a typed 2600 does.
        const double x = ConvertoTestoInNumero(t);
        // What the box shows is stored, or a number in range: only a refused
        // text still on screen stops the save.
        if (TestoNumerico(t) && (x == p.Valore || (x >= p.Minimo && x <= p.Massimo)))
            continue;
        rifiutoIntervallo(campo, p, p.Massimo);
        return false;
    }
    return true;
}

void PagVSR::lascioCampoSemplificato(int i)
{
    // A box left as it was, or already written with the rebuilt axes, says
    // and writes nothing; the page being disabled by its own write leaves it too.
    if (!CampoDaScrivere(DatoVSRSempl[i]))
        return;
    // Leaving the box stores and writes this one value with the D3 block; the axes and the table
    // stay as they are. Rebuilding them takes Enter, which calls ImpostoVSRSemplificato.
    Parametro& p = VSR.Semplificato(i);
    if (!TestoNumerico(DatoVSRSempl[i]->text())) {
        rifiutoNonNumero(DatoVSRSempl[i], p);
        return;
    }
    const double x = ConvertoTestoInNumero(DatoVSRSempl[i]->text());
    if (x < p.Minimo || x > p.Massimo) {
        rifiutoIntervallo(DatoVSRSempl[i], p, p.Massimo);
        return;
    }
    DatoVSRSempl[i]->setText(TestoFormato(x, p.Formato));
    p.Valore = ConvertoTestoInNumero(DatoVSRSempl[i]->text());
    Sfondo(DatoVSRSempl[i], Qt::white);
    Segnalazione->clear();
    ScrivoD3();
}

// Runs on Enter in any of the four boxes and turns them into both axes and the whole table: x[0]
// is the pressure threshold, x[1] and x[2] the ends of the speed band, and x[3] the percentage
// inside it. Until every check and the question are passed, no parameter is changed, so each early
// return leaves VSR as it was.
bool PagVSR::ImpostoVSRSemplificato()
{
    double x[4];
    bool valido = true;
    QString perche;
    for (int i = 0; i < 4; ++i) {
        const Parametro& p = VSR.Semplificato(i);
        // Whole numbers: a fractional threshold would match no axis point.
        // An empty box or text is no 0: it builds nothing.
        const QString t = DatoVSRSempl[i]->text().trimmed();
        x[i] = Arrotondo(ConvertoTestoInNumero(t), 0);
        const bool numero = TestoNumerico(t);
        const bool dentro = numero && x[i] >= p.Minimo && x[i] <= p.Massimo;
        if (!dentro) {
            QApplication::beep();
            // All four boxes are checked and coloured in one pass, but the message line has room
            // for one reason, so the first one found is kept.
            if (perche.isEmpty())
                perche = numero ? testo(QStringLiteral("FUORI_LIMITI"))
                                      .arg(t, TestoFormato(p.Minimo, p.Formato), TestoFormato(p.Massimo, p.Formato))
                                : testo(QStringLiteral("NON_NUMERO"));
        }
        Sfondo(DatoVSRSempl[i], dentro ? Qt::white : Qt::red);
        valido = valido && dentro;
    }
    if (!valido) {
        Segnalazione->setText(perche);
        return false;
    }
    // Each edge has a point just outside it: the axes built must rise strictly.
    const bool map = x[0] >= 1 && x[0] <= 1998;
    // The points x[1] + 3 and x[2] must differ, hence the distance of at least 4, and x[2] + 1
    // must stay below the closing point of 8200. For the pressure, x[0] - 1 must not fall below 0
    // and x[0] + 1 must stay below 2000.
    const bool giri = x[2] >= x[1] + 4 && x[2] <= 8198;
    if (!map || !giri) {
        QApplication::beep();
        MostroMessaggio(testo(QStringLiteral("SEMPL_NON_VALIDO")), stile::Avviso,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
        // Marked once the box has gone: leaving a field for the box repaints it white.
        if (!map)
            Sfondo(DatoVSRSempl[0], Qt::red);
        if (!giri)
            Sfondo(DatoVSRSempl[2], Qt::red);
        return false;
    }
    // the values are good: a refusal told earlier no longer stands
    Segnalazione->clear();
    // With boxes 1200, 2000, 3500 and 5, the pressures become 1199, 1200, 1201, 2000 and the
    // speeds 1999, 2000, 2001, 2002, 2003, 3500, 3501, 8200.
    const double puntiMAP[4] = {x[0] - 1, x[0], x[0] + 1, 2000};
    const double puntiGiri[8] = {x[1] - 1, x[1], x[1] + 1, x[1] + 2, x[1] + 3, x[2], x[2] + 1, 8200};
    // Values the fitter set by hand on the page would go: he is told first,
    // and No keeps them (the box alone is kept when left).
    int sostituiti = 0;
    // Counts how many of the 44 values, 4 pressures, 8 speeds and 32 cells, would really change;
    // the question shows this number.
    for (int m = 0; m < 4; ++m)
        sostituiti += VSR.MAP(m).Valore != puntiMAP[m] ? 1 : 0;
    for (int r = 0; r < 8; ++r)
        sostituiti += VSR.Giri(r).Valore != puntiGiri[r] ? 1 : 0;
    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 8; ++r) {
            const Parametro& c = VSR.Cella(m, r);
            // The same test is used again below when the cells are filled. The two must stay
            // alike, or the number in the question would not match what is replaced.
            const bool dentro = m >= 1 && puntiGiri[r] >= x[1] && puntiGiri[r] <= x[2];
            // Compared after rounding through the cell's format, as the value will be stored, so a
            // difference that the format removes does not count as a replacement.
            sostituiti += c.Valore != ConvertoTestoInNumero(TestoFormato(dentro ? x[3] : 0, c.Formato)) ? 1 : 0;
        }
    if (aMano_ && sostituiti > 0 && !ConfermoDistruzione(testo(QStringLiteral("RICOSTRUISCO")).arg(sostituiti)))
        return false;
    // The table now comes from the four boxes, so the next rebuild needs no question until a cell
    // or an axis point is typed again.
    aMano_ = false;
    for (int m = 0; m < 4; ++m) {
        VSR.MAP(m).Valore = puntiMAP[m];
        VettoreMAP->item(m, 0)->setText(TestoFormato(puntiMAP[m], VSR.MAP(m).Formato));
    }
    for (int r = 0; r < 8; ++r) {
        VSR.Giri(r).Valore = puntiGiri[r];
        VettoreGiri->item(0, r)->setText(TestoFormato(puntiGiri[r], VSR.Giri(r).Formato));
    }
    // The correction inside the band, from the threshold up; 0 elsewhere.
    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 8; ++r) {
            Parametro& c = VSR.Cella(m, r);
            // Row 0 lies just below the threshold and columns 0, 6 and 7 outside the speed band,
            // so they get 0. Rows 1 to 3 in columns 1 to 5 get the percentage.
            const bool dentro = m >= 1 && puntiGiri[r] >= x[1] && puntiGiri[r] <= x[2];
            c.Valore = ConvertoTestoInNumero(TestoFormato(dentro ? x[3] : 0, c.Formato));
        }
    mostroTabella();
    // The four boxes go out now, with the axes and the table, and are kept
    // as the page's own values: the map image holds what built the table.
    for (int i = 0; i < 4; ++i) {
        Parametro& p = VSR.Semplificato(i);
        p.Valore = x[i];
        DatoVSRSempl[i]->setText(TestoFormato(x[i], p.Formato));
        // Marks the box as written; otherwise leaving it would send the D3 block a second time.
        CampoScritto(DatoVSRSempl[i]);
    }
    // The D3 block takes position 0 and waits, the four rows follow from position 1, and the last
    // call starts the sending. Axes and table therefore leave as one queue, axes first.
    PreparoBloccoD3(codicevsr::Scrittura, Valori::Correnti, 0, Invio::SoloCoda);
    int posizione = 1;
    PreparoRigheB5VSR(codicevsr::Scrittura, Valori::Correnti, posizione, 0, 3, Invio::Avvio);
    return true;
}

// ---- erase of the learned petrol -----------------------------------------------------------

void PagVSR::cancelloQuantita()
{
    // The button is enabled while live blocks carry the accumulated petrol, so this also stops a
    // call made when the ECU does not report it.
    if (!cmdEraseQBVSR->isEnabled())
        return;
    // The ECU's learning cannot be brought back: the fitter confirms first.
    if (!ConfermoDistruzione(testo(QStringLiteral("CANCQB_DOMANDA"))))
        return;
    Segnalazione->clear();
    if (!CollegamentoAttivo())
        return;
    // Set before the request starts. The erase shares the code codicevsr::Scrittura with the other
    // writes, and this flag is what lets scritturaFinita and dopoTimeout tell it apart.
    cancellazione_ = true;
    CodaRichieste().scrivo(idlocale::CancelloAutoadattivita, {}, codicevsr::Scrittura).avvio();
}

void PagVSR::scritturaFinita(int codice)
{
    // The end of an ordinary write passes here too and must not announce an erase.
    if (codice != codicevsr::Scrittura || !cancellazione_)
        return;
    cancellazione_ = false;
    Segnalazione->setText(testo(QStringLiteral("CANCQB_FATTO")));
}

bool PagVSR::dopoTimeout(int codiceRichiesta)
{
    if (codiceRichiesta == codicevsr::Scrittura && cancellazione_)
        Segnalazione->setText(testo(QStringLiteral("CANCQB_ERRORE")));
    // Cleared whichever request was lost, so that the end of a later write is not announced as a
    // finished erase.
    cancellazione_ = false;
    return false;
}

// A refused request gets the same treatment as a lost one, including the message about the erase.
bool PagVSR::dopoRifiuto(int codiceRichiesta, bool) { return dopoTimeout(codiceRichiesta); }

// One filter serves the grids, their edit boxes and the number fields. Returning true means the
// event is used up. FocusIn and FocusOut do their work and still go on to the widget, which needs
// them for its cursor and repainting.
bool PagVSR::eventFilter(QObject* o, QEvent* e)
{
    if (o == Commutatore && e->type() == QEvent::MouseButtonPress) {
        clickCommutatore();
        return true;
    }
    const QEvent::Type tipo = e->type();
    // While a box is closing, the focus may pass over a grid; without the test on chiudendoBox_
    // that would open a box again.
    if (tipo == QEvent::FocusIn && !chiudendoBox_) {
        if (auto* g = qobject_cast<QTableWidget*>(o); g && (g == TabPercPetrol || g == VettoreGiri || g == VettoreMAP)) {
            // Reached by the keys, a grid opens its box on its first cell, or
            // on its last when Shift+Tab comes back into it.
            const Qt::FocusReason perche = static_cast<QFocusEvent*>(e)->reason();
            if (perche == Qt::BacktabFocusReason)
                g->setCurrentCell(g->rowCount() - 1, g->columnCount() - 1);
            else if (perche == Qt::TabFocusReason || g->currentRow() < 0 || g->currentColumn() < 0)
                g->setCurrentCell(0, 0);
            if (g == TabPercPetrol)
                entroTabella();
            else
                entroAsse(g);
        }
        return QWidget::eventFilter(o, e);
    }
    auto* k = tipo == QEvent::KeyPress ? static_cast<QKeyEvent*>(e) : nullptr;
    const bool invio = k && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
    if (o == ModifVSR || o == ModifGiri || o == ModifMAP) {
        auto* box = static_cast<QLineEdit*>(o);
        if (k && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A box stands in for its grid in the Tab order: on past the grid,
            // or back before it; the arrows go from cell to cell.
            QTableWidget* g = box == ModifVSR ? TabPercPetrol : box == ModifGiri ? VettoreGiri : VettoreMAP;
            const bool avanti = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
            // The focus is moved by hand, because the neighbour of the box in the focus chain is
            // not the neighbour of its grid. With no other stop to go to, the key is still used up
            // and the box stays open.
            if (QWidget* dopo = fermataAccanto(g, avanti))
                dopo->setFocus(avanti ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        if (k && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The arrows move to the next cell as a click there does; left and
            // right first move within a value being typed.
            const int t = k->key();
            // A box just opened has all its text selected, so Left and Right go straight to the
            // next cell. Once typing has begun they move the cursor, and change cell at either end
            // of the text. An empty box counts as fully selected.
            const bool tutto = box->selectedText() == box->text();
            if (t == Qt::Key_Up || t == Qt::Key_Down) {
                spostoCella(box, t == Qt::Key_Down ? 1 : -1, 0);
                return true;
            }
            if ((t == Qt::Key_Left && (tutto || box->cursorPosition() == 0))
                || (t == Qt::Key_Right && (tutto || box->cursorPosition() == box->text().size()))) {
                spostoCella(box, 0, t == Qt::Key_Right ? 1 : -1);
                return true;
            }
        }
        if (tipo == QEvent::FocusIn) {
            box->setText(box->text().trimmed());
            box->selectAll();
        } else if (tipo == QEvent::FocusOut) {
            if (box == ModifVSR)
                lascioModifVSR();
            else
                lascioModifAsse(box);
        } else if (invio) {
            // Enter acts differently on the two kinds of box. The table box stores and writes the
            // range and remains open, while an axis box stores the point, closes, and writes on
            // closing.
            if (box == ModifVSR) {
                ModificoParametriVSR();
            } else {
                modificoAsse(box == ModifGiri);
                lascioModifAsse(box);
            }
            return true;
        } else if (k) {
            // The decimal separator is accepted in the table box but not in the axis boxes, which
            // take whole numbers.
            return TastoScartato(k, box, box == ModifVSR);
        }
        return QWidget::eventFilter(o, e);
    }
    for (int i = 0; i < 4; ++i) {
        if (o != DatoVSRSempl[i])
            continue;
        if (tipo == QEvent::FocusIn) {
            // A box with an edit still waiting to be written keeps its text exactly as it is;
            // trimming is for boxes showing the stored value.
            if (!CampoDaScrivere(DatoVSRSempl[i]))
                DatoVSRSempl[i]->setText(DatoVSRSempl[i]->text().trimmed());
        } else if (tipo == QEvent::FocusOut) {
            lascioCampoSemplificato(i);
        } else if (invio) {
            ImpostoVSRSemplificato();
            return true;
        } else if (k) {
            return TastoScartato(k, DatoVSRSempl[i], true);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (o != DatoVSR[i])
            continue;
        if (tipo == QEvent::FocusIn) {
            if (!CampoDaScrivere(DatoVSR[i]))
                DatoVSR[i]->setText(DatoVSR[i]->text().trimmed());
        } else if (tipo == QEvent::FocusOut) {
            lascioCampo(i);
        } else if (invio) {
            // Moving the focus on sends this field a FocusOut, and lascioCampo then checks and
            // writes it, so Enter needs no write of its own.
            focusNextChild();
            return true;
        } else if (k) {
            return TastoScartato(k, DatoVSR[i], true);
        }
    }
    return QWidget::eventFilter(o, e);
}

// Moves an edit box by one cell, as the arrow keys ask. The cell to start from is read before the
// box closes, because lascioModifVSR clears the table selection.
void PagVSR::spostoCella(QLineEdit* box, int righeDopo, int colonneDopo)
{
    QTableWidget* g = box == ModifVSR ? TabPercPetrol : box == ModifGiri ? VettoreGiri : VettoreMAP;
    const int righe = g->rowCount(), colonne = g->columnCount();
    int r = -1, c = -1;
    if (box == ModifVSR) {
        r = SelezioneTabella.riga;
        c = SelezioneTabella.colonna;
    } else if (box == ModifGiri) {
        r = 0;
        c = ColonnaGiri;
    } else {
        r = RigaMAP;
        c = 0;
    }
    if (r < 0 || c < 0)
        return;
    const int nr = r + righeDopo, nc = c + colonneDopo;
    if (nr < 0 || nr >= righe || nc < 0 || nc >= colonne)
        return; // the edge: the box stays where it is
    r = nr;
    c = nc;
    // as a click on that cell: this box closes as when it is left, the next opens
    if (box == ModifVSR)
        lascioModifVSR();
    else
        lascioModifAsse(box);
    // With the flag set, focus reaching a grid during the change opens nothing. The single opening
    // is the call to entroTabella or entroAsse below.
    chiudendoBox_ = true;
    g->setCurrentCell(r, c);
    chiudendoBox_ = false;
    if (g == TabPercPetrol)
        entroTabella();
    else
        entroAsse(g);
}

QWidget* PagVSR::fermataAccanto(QWidget* griglia, bool avanti) const
{
    // The focus chain is a ring, so the walk ends when it comes back to the grid. It passes over
    // widgets outside the page, the grid's own children and the three edit boxes, which stand for
    // a grid and are no stops themselves.
    for (QWidget* w = avanti ? griglia->nextInFocusChain() : griglia->previousInFocusChain(); w && w != griglia;
         w = avanti ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!isAncestorOf(w) || griglia->isAncestorOf(w) || w == ModifVSR || w == ModifGiri || w == ModifMAP)
            continue;
        // The next stop must be able to take the focus now: shown, enabled, reachable by Tab and
        // not handing its focus to another widget. While the page is disabled nothing qualifies
        // and the result is null.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

// ---- exit and keys -------------------------------------------------------------------

void PagVSR::esci()
{
    if (!Esci->isEnabled())
        return;
    // Without changes the page closes at once. With changes there are three ways on: Yes saves to
    // the map image, No sends the ECU the values first read, and any other answer leaves the page
    // open.
    if (!ControlloModifichePagVSR()) {
        ChiudoPagina(Pagina::PagVSR, false);
        return;
    }
    const QString s = QStringLiteral("SEGNALAZIONI");
    const int r = MostroMessaggio(LeggoTestoLingua(s, QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda,
                                  LeggoTestoLingua(s, QStringLiteral("TITOLO_2")));
    if (r == EsitoSi) {
        // Both checks mark what is wrong and put the focus there, so the page stays open for the
        // correction.
        if (!controlloDati(true, true) || !controlloSemplificato())
            return;
        QString errore;
        // With an error code, exists reports a failure without throwing. If there is no map image,
        // nothing is saved and the page still closes as modified.
        std::error_code ec;
        if (std::filesystem::exists(PercorsoImmagineMappa(), ec)
            && !SalvoParametriVSRFileMappa(PercorsoImmagineMappa(), ModoFile, &errore)) {
            // Nothing is lost: the values stay on the page, which stays open.
            qWarning().noquote() << "map image:" << errore;
            MostroMessaggio(testo(QStringLiteral("ERRORE_SALVATAGGIO")), stile::Errore,
                            LeggoTestoLingua(s, QStringLiteral("TITOLO_1")));
            return;
        }
        SegnoPaginaModificata();
        ChiudoPagina(Pagina::PagVSR, false);
    } else if (r == EsitoNo) {
        // Without a link the old values cannot be sent back, so the page simply closes.
        if (!CollegamentoAttivo()) {
            ChiudoPagina(Pagina::PagVSR, false);
            return;
        }
        // Valori::Letti sends the values as they were read, undoing the edits already written. The
        // page is not closed here: these writes carry codicevsr::Chiusura instead of
        // codicevsr::Scrittura, which marks them as the ones made on leaving.
        PreparoBloccoD3(codicevsr::Chiusura, Valori::Letti, 0, Invio::SoloCoda);
        int posizione = 1;
        PreparoRigheB5VSR(codicevsr::Chiusura, Valori::Letti, posizione, 0, 3, Invio::Avvio);
    }
}

void PagVSR::clickCommutatore()
{
    // This only records the wish. The command is sent by DecodificoDatiVSR after the next live
    // block, when the state of the switch has just been read.
    if (Commutatore->isEnabled())
        ChiedoCommutazione();
}

void PagVSR::keyPressEvent(QKeyEvent* e)
{
    // With Shift, Ctrl or Alt held, the keys go on to the base class. Escape is used up even when
    // Exit is disabled, so it has no other effect during a write.
    if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (e->key() == Qt::Key_Escape) {
            if (Esci->isEnabled())
                esci();
            return;
        }
        if (e->key() == Qt::Key_F5) {
            clickCommutatore();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void PagVSR::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void PagVSR::visualizzoStatoCommutatore() { VisualizzoStatoCommutatore(*this); }

void PagVSR::mostroImmagine(int indice) { MostroImmagineComm(Commutatore, indice); }

// ---- live block ------------------------------------------------------------------------

Seguito PagVSR::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    // The page knows a single live block; a reply with another identifier is left alone and the
    // line is freed.
    if (localId != 0xAA)
        return Seguito::Libero();
    MostroConnessione();
    const bool decimi = ConfigurazioneCentralina.ha(CapacitaFamiglia::CanaliInDecimi);
    std::size_t p = 2; // first channel byte after 61 AA
    // The bytes present of a field cut short by the end of the block; 0 when none.
    auto numero = [&](int w) {
        // Reads w bytes from the current place without moving it; the loop below does the moving.
        // A width of zero or less reads nothing.
        Bytes b;
        for (std::size_t i = p; i < p + std::size_t(std::max(w, 0)) && i < r.size(); ++i)
            b.push_back(r[i]);
        return ConvertoByteInNumero(b);
    };
    auto slot = [](int id, double v, const QString& formato) { ScrivoValoreCanale(id, TestoSlot(v, formato)); };
    // The channel's own conversion, in its own format.
    auto canale = [&](int id, double grezzo) { slot(id, DecodificoCanale(id, grezzo, decimi), FormatoCanale(id)); };
    auto mostro = [](QLabel* l, int id) { l->setText(ValoreCanale(id).value_or(QString()).trimmed()); };
    bool quantiPresenti = false, accumulatoPresente = false;
    double quanti = 0, accumulato = 0;
    for (const auto& voce : ListaCanaliRichiesti) {
        const int id = voce.IdCanale;
        // The first negative id is the end mark set by the constructor.
        if (id < 0)
            break;
        // The exception is caught in DecodificoDatiVSR, which turns it into a recovery of the
        // request. Fields decoded before this point keep their new values.
        if (id >= NumeroCanali && id != IdConteggioErrori)
            throw std::runtime_error("channel outside the VSR block");
        // Row, column and error count take one byte each in this block, whatever width the channel
        // table may give them.
        const int w = (id == can::IX || id == can::IY || id == IdConteggioErrori) ? 1 : LarghezzaCanale(id);
        // Taken before the place moves on. Fields towards the end of the list use it to tell a
        // value of 0 from a block that ends too early.
        const bool presente = p < r.size();
        const double x = numero(w);
        switch (id) {
        case can::GIRI:
            canale(id, x);
            DatoVisVSR[0]->setText(*ValoreCanale(id));
            break;
        case can::MAP:
            canale(id, x);
            DatoVisVSR[1]->setText(*ValoreCanale(id));
            break;
        case IdConteggioErrori:
            AggiornoSegnalazioneDiagnosi(Bytes{0x00, std::uint8_t(x)});
            break;
        case can::TONINJB:
        case can::TONINJG:
            canale(id, x);
            mostro(DatoVisVSR[id == can::TONINJB ? 4 : 5], id);
            break;
        case can::Lambda1:
        case can::Lambda2:
            // Bit 0x10 stands for the first probe and 0x20 for the second. For a probe not in use
            // the channel gets dashes, but its bytes are still passed over, so the following
            // fields stay aligned.
            if (ConfigSensoreVSR & (id == can::Lambda1 ? 0x10 : 0x20))
                canale(id, x);
            else
                ScrivoValoreCanale(id, QStringLiteral("--------"));
            break;
        case can::PRESSBENZINA:
            canale(id, x);
            mostro(DatoVisVSR[6], id);
            break;
        case can::QB:
            slot(id, DecodificoCanale(id, x), QStringLiteral("#0.00"));
            mostro(DatoVisVSR[2], id);
            break;
        case can::DELTAPORTATA: {
            canale(id, x);
            mostro(DatoVisVSR[3], id);
            const Colori c = ColoroEtichettaSegno(DatoVisVSR[3]->text());
            QPalette pal = DatoVisVSR[3]->palette();
            pal.setColor(QPalette::Window, ColoreQt(c.sfondo));
            pal.setColor(QPalette::WindowText, ColoreQt(c.testo));
            DatoVisVSR[3]->setAutoFillBackground(true);
            DatoVisVSR[3]->setPalette(pal);
            break;
        }
        case can::CORREZPERC:
            // When the block ends before this field, the channel keeps its last value instead of
            // being set to 0.
            if (presente)
                canale(id, x);
            break;
        case can::TONVSR:
            if (presente) {
                canale(id, x);
                mostro(DatoVisVSR[9], id);
            }
            break;
        case can::NUMQUANTI:
            if (presente) {
                quantiPresenti = true;
                quanti = x;
                slot(id, x, QStringLiteral("#0"));
            }
            break;
        case can::BENZINAACCUMULATA:
            if (presente) {
                accumulatoPresente = true;
                accumulato = x;
                slot(id, x, QStringLiteral("#0"));
            }
            break;
        case can::DCINJB:
        case can::DCINJG: {
            // The duty cycle is worked out, not read: it needs the injection time of the same fuel
            // and the engine speed. Those channels therefore have to come earlier in the list, so
            // that their values are from this same block.
            const int tempo = id == can::DCINJB ? can::TONINJB : can::TONINJG;
            const double ton = ConvertoTestoInNumero(ValoreCanale(tempo).value_or(QString()));
            const double giri = ConvertoTestoInNumero(ValoreCanale(can::GIRI).value_or(QString()));
            slot(id, CalcoloDutyCycle(ConfigImpiantoVSR, ton, giri), FormatoCanale(id));
            mostro(DatoVisVSR[id == can::DCINJB ? 7 : 8], id);
            break;
        }
        case can::IX:
        case can::IY:
        case can::STATOCOM:
        case can::STATOALIM:
        case can::NUMEROCILINDRI:
        case can::STATOMODULAR:
            canale(id, x);
            break;
        default:
            break;
        }
        // The place moves on for every channel, even one that was not shown. A negative width must
        // not move it back.
        p += std::size_t(std::max(w, 0));
    }
    DatoVisVSR[11]->setEnabled(quantiPresenti);
    DatoVisVSR[11]->setText(TestoFormato(quanti, QStringLiteral("#0")));
    // Accumulated petrol per quantum, scaled by 100000 / 32768: 3277 over 100 quanta gives 32.77
    // and is shown as 100.0. With either field absent or no quanta counted the result is 0, which
    // also avoids a division by zero.
    const double rapporto = accumulatoPresente && quanti > 0 ? accumulato / quanti * 100000 / 32768 : 0;
    DatoVisVSR[10]->setEnabled(accumulatoPresente);
    DatoVisVSR[10]->setText(TestoFormato(rapporto, QStringLiteral("#00.0")));
    // Checked on every block, so the button goes off again if the ECU stops sending the field.
    cmdEraseQBVSR->setEnabled(accumulatoPresente);
    // One point per block on each chart, 0.25 s apart; a probe not fitted draws nothing.
    tempoGrafico_ = tempoGrafico_ < 0 ? 0 : tempoGrafico_ + 0.25;
    // Comes before the points are added, so a change in the probes used has already cleared a
    // trace that is no longer drawn.
    mostroSondeUsate();
    for (int id : {can::Lambda1, can::Lambda2})
        if (ConfigSensoreVSR & (id == can::Lambda1 ? 0x10 : 0x20))
            puntoGrafico(GraficoLambda, id - can::Lambda1, ConvertoTestoInNumero(ValoreCanale(id).value_or(QString())));
    puntoGrafico(GraficoDC, 0, ConvertoTestoInNumero(ValoreCanale(can::DELTAPORTATA).value_or(QString())));
    evidenzioCellaLavoro();
    mostroIniettori();
    AggiornoCommutatore(*this);
    return Seguito::Libero();
}

// A probe the strategy does not use draws nothing: its legend says so, and
// with neither in use the chart says why it stays empty.
void PagVSR::mostroSondeUsate()
{
    // This runs on every live block, so it does its work only when the mask differs from the one
    // last shown. The result is 0x00, 0x10, 0x20 or 0x30.
    const int usate = ConfigSensoreVSR & 0x30;
    if (usate == sondeMostrate_ || GraficoLambda->graphCount() < 2)
        return;
    sondeMostrate_ = usate;
    for (int id : {can::Lambda1, can::Lambda2}) {
        QCPGraph* serie = GraficoLambda->graph(id - can::Lambda1);
        const bool usata = usate & (id == can::Lambda1 ? 0x10 : 0x20);
        const QString nome = TitoloConUnita(NomeCanale(id), UnitaCanale(id));
        serie->setName(usata ? nome : testo(QStringLiteral("SONDA_NON_USATA")).arg(NomeCanale(id)));
        // Without this, the old points of a probe no longer used would stay on the chart.
        if (!usata)
            serie->data()->clear();
    }
    MotivoSenzaTracce(GraficoLambda, GraficoLambda->axisRect(),
                      usate ? LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("GRAFICO_VUOTO"))
                            : testo(QStringLiteral("GRAFICO_SENZA_SONDE")));
    GraficoLambda->replot(QCustomPlot::rpQueuedReplot);
}

void PagVSR::puntoGrafico(QCustomPlot* g, int profilo, double y)
{
    if (profilo >= g->graphCount())
        return;
    const double x = tempoGrafico_;
    // The window moves on by a third when the trace reaches its right edge.
    if (x > g->xAxis->range().upper)
        g->xAxis->setRange(g->xAxis->range().lower + 20, g->xAxis->range().upper + 20);
    QCPGraph* serie = g->graph(profilo);
    // The value axis grows and does not shrink: with an upper end of 20, a value of 24 raises it
    // to 26, a tenth more and rounded.
    if (y > serie->valueAxis()->range().upper)
        serie->valueAxis()->setRangeUpper(Arrotondo(y * 1.1, 0));
    // Points left of the window are dropped, so the series does not grow without end while the
    // page stays open.
    serie->data()->removeBefore(g->xAxis->range().lower);
    serie->addData(x, y);
    g->replot(QCustomPlot::rpQueuedReplot);
}

void PagVSR::mostroIniettori()
{
    // A lamp per cylinder, green while its injector works on gas.
    const bool djx = ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriVSR);
    // Before the first block, or without a value, the text is empty and the number 0, so no lamp
    // is shown.
    const int n = int(ConvertoTestoInNumero(ValoreCanale(can::NUMEROCILINDRI).value_or(QString())));
    const int stato = int(ConvertoTestoInNumero(ValoreCanale(can::STATOMODULAR).value_or(QString())));
    for (int i = 0; i < 8; ++i) {
        const bool visibile = djx && i < n;
        Cilindro[i]->setVisible(visibile);
        LabCil[i]->setVisible(visibile);
        QPalette p = Cilindro[i]->palette();
        // Bit i belongs to cylinder i + 1: a state of 5 lights cylinders 1 and 3 green and leaves
        // the others red.
        p.setColor(QPalette::Window, (stato >> i) & 1 ? Qt::green : Qt::red);
        Cilindro[i]->setPalette(p);
    }
}

// Lays the page out again from top to bottom. The order matters, as each part is measured from one
// placed before it: Exit and the parameter box, the live values, their units, then the charts, and
// finally the button, message and lamps aligned with the charts.
void PagVSR::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const int m = Twip(120), g = Twip(45), riga = Twip(285);
    Esci->move((W - Esci->width()) / 2, H - int(1.2 * Esci->height()));
    BoxVSR->move(std::max(0, (W - BoxVSR->width()) / 2), BoxVSR->y());
    // The live values in four columns, each as wide as its captions and units
    // need, side by side about the middle of the page: caption, value, unit.
    const int largoDato = Twip(840);
    int largoLab[4], largoUnita[4];
    // Smallest widths, which hold for columns whose texts are short.
    std::fill(std::begin(largoLab), std::end(largoLab), Twip(600));
    std::fill(std::begin(largoUnita), std::end(largoUnita), Twip(540));
    // isHidden is true for widgets hidden on purpose, even before the page is on screen; isVisible
    // would leave out every caption at that stage.
    for (int i = 0; i < 12; ++i)
        if (!LabDatoVSR[i]->isHidden())
            largoLab[i % 4] = std::max(largoLab[i % 4], LabDatoVSR[i]->sizeHint().width());
    // Units beside the entry fields live in other frames and are passed over. The column comes
    // from the neighbour and not from the unit's own index: unit 11 stands beside value 10, so it
    // counts for column 2 rather than 3.
    for (int k = 0; k < 16; ++k)
        if (QLabel* u = MisDatoVSR[k]; u && AccantoMisDatoVSR[k] && AccantoMisDatoVSR[k]->parentWidget() == this && !u->isHidden())
            for (int i = 0; i < 12; ++i)
                if (AccantoMisDatoVSR[k] == DatoVisVSR[i])
                    largoUnita[i % 4] = std::max(largoUnita[i % 4], u->sizeHint().width());
    // a column with nothing shown in this edition takes no room
    bool colonna[4] = {false, false, false, false};
    for (int i = 0; i < 12; ++i)
        colonna[i % 4] = colonna[i % 4] || !LabDatoVSR[i]->isHidden();
    // Starting one gap below zero puts the first column shown at 0. A hidden column does not move
    // largo on, so the next one takes its place, and the total has no gap after the last column.
    int x0[4], largo = -Twip(240);
    for (int c = 0; c < 4; ++c) {
        x0[c] = largo + Twip(240);
        if (colonna[c])
            largo = x0[c] + largoLab[c] + g + largoDato + g + largoUnita[c];
    }
    // Centred, but never closer to the left edge than the margin when the columns are wider than
    // the page.
    const int sinistra = std::max(m, (W - largo) / 2);
    const int y0 = BoxVSR->y() + BoxVSR->height() + Twip(180);
    for (int i = 0; i < 12; ++i) {
        const int x = sinistra + x0[i % 4], y = y0 + Twip(330) * (i / 4);
        LabDatoVSR[i]->setGeometry(x, y, largoLab[i % 4], riga);
        DatoVisVSR[i]->setGeometry(x + largoLab[i % 4] + g, y, largoDato, riga);
    }
    // Done after the values have their new places, because each unit is set from the right edge of
    // its neighbour.
    for (int k = 0; k < 16; ++k)
        if (QLabel* u = MisDatoVSR[k]; QWidget* d = u ? AccantoMisDatoVSR[k] : nullptr)
            if (d->parentWidget() == this)
                u->setGeometry(d->x() + d->width() + g, d->y(), std::max(Twip(540), u->sizeHint().width()), riga);
    const int fondoDati = y0 + 3 * Twip(330);
    // Under them, the erase and its outcome on the left, the lamps on the right;
    // then the two charts down to the bottom, the switch and Exit between them.
    const int yComandi = fondoDati + Twip(60);
    // The charts start below the taller of the button and the message, whose text may take several
    // lines.
    const int alto = yComandi + std::max(cmdEraseQBVSR->height(), Segnalazione->height()) + Twip(60);
    const int fondo = Esci->y() + Esci->height();
    const int largoGrafico = int(0.40 * W);
    // At a width of 1000 the charts cover 20 to 420 and 580 to 980, leaving 160 in the middle for
    // the switch and Exit. Both keep a minimum height when the page is low.
    GraficoDC->setGeometry(int(0.02 * W), alto, largoGrafico, std::max(Twip(1000), fondo - alto));
    GraficoLambda->setGeometry(int(0.98 * W) - largoGrafico, alto, largoGrafico, std::max(Twip(1000), fondo - alto));
    Commutatore->move((W - Commutatore->width()) / 2, alto);
    cmdEraseQBVSR->move(GraficoDC->x(), yComandi);
    Segnalazione->setGeometry(cmdEraseQBVSR->x() + cmdEraseQBVSR->width() + Twip(120), yComandi,
                              std::max(Twip(600), largoGrafico - cmdEraseQBVSR->width() - Twip(120)),
                              Segnalazione->height());
    // The lamps sit just above the right-hand chart and move with it, with the cylinder numbers
    // over them.
    const int yLampade = alto - Twip(330);
    LabInj->move(GraficoLambda->x(), yLampade);
    for (int i = 0; i < 8; ++i) {
        Cilindro[i]->move(GraficoLambda->x() + Twip(1600 + 330 * i), yLampade);
        LabCil[i]->move(Cilindro[i]->x(), yLampade - Twip(250));
    }
}

void PagVSR::evidenzioCellaLavoro()
{
    // IX is the table row and IY the column. Index 1 holds the pair marked last, which this method
    // stores itself at the end.
    const auto ix = ValoreCanale(can::IX), iy = ValoreCanale(can::IY);
    const auto ixPrima = ValoreCanale(can::IX, 1), iyPrima = ValoreCanale(can::IY, 1);
    if (!ix || !iy || !TestoNumerico(*ix) || !TestoNumerico(*iy))
        return;
    const double r = ConvertoTestoInNumero(*ix), c = ConvertoTestoInNumero(*iy);
    const double r0 = ConvertoTestoInNumero(ixPrima.value_or(QString()));
    const double c0 = ConvertoTestoInNumero(iyPrima.value_or(QString()));
    // The same cell as before needs no repainting, which is the usual case between two blocks.
    if (r == r0 && c == c0)
        return;
    // Only the colours change: the user's cell and selection stay as they are.
    auto cella = [this](double riga, double colonna) -> QTableWidgetItem* {
        const int ri = int(std::lround(riga)), co = int(std::lround(colonna));
        // Anything outside the 4 by 8 table gives null, so the starting -1 or an odd value from
        // the ECU paints nothing.
        return ri >= 0 && ri <= 3 && co >= 0 && co <= 7 ? TabPercPetrol->item(ri, co) : nullptr;
    };
    // The old cell is cleared before the new one is painted. The two differ at this point, so the
    // order cannot wipe the new mark.
    if (QTableWidgetItem* i = cella(r0, c0))
        i->setBackground(TabPercPetrol->palette().base());
    if (QTableWidgetItem* i = cella(r, c))
        i->setBackground(Qt::red);
    // Stored even when no cell was painted, so the next block is compared with this position.
    ScrivoValoreCanale(can::IX, *ix, 1);
    ScrivoValoreCanale(can::IY, *iy, 1);
}

Seguito DecodificoDatiVSR(const Bytes& r)
{
    // The request code is taken on entry, before the page's decoding runs, so that a recovery
    // names the request this reply belongs to.
    const int codice = CodiceRichiesta;
    if (r.size() < 2 || r[1] != idlocale::DatiVSR)
        return Seguito::Nessuno();
    PortaBlocchiVivi* pagina = PortePagina<PortaBlocchiVivi>::di(Pagina::PagVSR);
    // A reply may arrive after the page has been closed; it is then dropped and the line freed.
    if (!PaginaAperta(Pagina::PagVSR) || !pagina)
        return Seguito::Libero();
    try {
        // the page's decoding takes the reply; what follows is the changeover below
        static_cast<void>(pagina->bloccoVivo(0xAA, r));
    } catch (const std::exception&) {
        return Seguito::Recupero(codice);
    }
    // Reached only after a block decoded without error, so the switch state tested next is fresh.
    // On a failed block the request is not taken here.
    if (!PrendoCommutazioneChiesta())
        return Seguito::Libero();
    // Written at once: the send tick stays held until 7B CE or the time-out.
    const std::uint8_t comando = (std::int64_t(NumeroCanale(can::STATOCOM)) & 1) == 0 ? 0x01 : 0x00;
    // The command reverses the lowest bit of the state: an even state such as 2 sends 0x01, and an
    // odd one such as 3 sends 0x00.
    return Seguito::Invio(RichiestaScrittura(idlocale::ModoCalibrazione, {comando}), codicevsr::Commutazione);
}

void RegistroPaginaPagVSR()
{
    // Everything the page depends on is registered in one place: recovery, follow-ups, the page's
    // factory and the handler of the live reply. Without the last one, the reply to the repeated
    // request would not reach bloccoVivo.
    RegistroRecuperoPagVSR();
    RegistroSeguitiPagVSR();
    RegistroPagine::istanza().registro(Pagina::PagVSR, [] { return new PagVSR; });
    RegistroRisposte.registro(RispostaPositiva(sid::ReadDataByLocalIdentifier), idlocale::DatiVSR, DecodificoDatiVSR);
}

} // namespace gasecu
