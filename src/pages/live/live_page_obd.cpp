// The live page's OBD panel: the car's values the ECU relays, the menu that
// chooses them and the button that stops their requests.
#include "pages/live/live_page.h"

#include "obd/live_panel.h"
#include "obd/obd_state.h"
#include "obd/pid_table.h"
#include "live/requested_channels.h"
#include "pages/live/chart_traces.h"
#include "pages/live/displayed_channels.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace gasecu {

namespace {

QString testoPagina(const char* chiave) { return LeggoTestoLingua(QStringLiteral("VisualDati"), QString::fromLatin1(chiave)); }

// Colours go through a copy of the label's own palette, so its other roles stay as they were. A
// QLabel does not paint its background by default: without the auto fill, the Window colour would
// not show.
void Coloro(QLabel* l, const QColor& sfondo, const QColor& testo)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, sfondo);
    p.setColor(QPalette::WindowText, testo);
    l->setPalette(p);
    l->setAutoFillBackground(true);
}

const QColor Giallo = ColoreQt(colore::Giallo);
const QColor Nero = ColoreQt(colore::Nero);
const QColor Arancio(255, 128, 0);

} // namespace

// Builds the panel's fixed widgets and one menu action pair per OBD channel. BoxOBD and
// CanaliGraficabili must exist by now, as both are used at once. The value rows are not made here:
// creoRigaOBD makes them when disegnoPannello needs them.
void VisualDati::creoPannelloOBD()
{
    BloccoDatiOBD = new QPushButton(BoxOBD);
    BloccoDatiOBD->setObjectName(QStringLiteral("BloccoDatiOBD"));
    BloccoDatiOBD->setText(testoPagina("BLOCCODATIOBD.CAPTION"));
    // Tab reaches it (a click leaves the keys where they are); its caption has an access key.
    BloccoDatiOBD->setFocusPolicy(Qt::TabFocus);
    BloccoDatiOBD->installEventFilter(this);
    connect(BloccoDatiOBD, &QPushButton::clicked, this, [this] { clickBloccoDatiOBD(); });
    Separatore = new QFrame(BoxOBD);
    Separatore->setObjectName(QStringLiteral("Separatore"));
    Separatore->setFrameShape(QFrame::HLine);
    ComImpostata = CreoEtichetta(BoxOBD, QStringLiteral("ComImpostata"));
    ComTrovata = CreoEtichetta(BoxOBD, QStringLiteral("ComTrovata"));
    AvvisoOBD = CreoEtichetta(BoxOBD, QStringLiteral("AvvisoOBD"));
    for (QLabel* l : {ComImpostata, ComTrovata, AvvisoOBD}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    AvvisoOBD->hide();
    BoxOBD->installEventFilter(this);
    // Disabling the box disables everything in it, the hold button included, until abilitoPannello
    // or disegnoPannello enables it.
    BoxOBD->setEnabled(false);

    OBDVisualizzabili = new QMenu(this);
    OBDVisualizzabili->setObjectName(QStringLiteral("OBDVisualizzabili"));
    OBDVisualizzabili->setEnabled(false);
    // Added before the OBD actions, so it stands between them and the items already in the chart
    // menu.
    chsep = CanaliGraficabili->addSeparator();
    chsep->setObjectName(QStringLiteral("chsep"));
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        QAction* v = OBDVisualizzabili->addAction(QString());
        v->setObjectName(QStringLiteral("chvisualOBD_%1").arg(c));
        v->setCheckable(true);
        // triggered fires when the user picks an item, not on setChecked, so the code below can
        // set the marks without running the click handlers again.
        connect(v, &QAction::triggered, this, [this, c] { clickCanaleVisualizzatoOBD(c); });
        chvisualOBD[std::size_t(c)] = v;
        QAction* g = CanaliGraficabili->addAction(QString());
        g->setObjectName(QStringLiteral("chgraficoOBD_%1").arg(c));
        g->setCheckable(true);
        connect(g, &QAction::triggered, this, [this, c] {
            // Read at the click, not when connecting, because the same actions serve whichever
            // chart is selected at that moment.
            const int grafico = graficoSelezionato_;
            clickCanaleGraficoOBD(grafico, c);
        });
        chgraficoOBD[std::size_t(c)] = g;
    }
    configuroMenuGraficabili(false, false);
}

// Can be called again for a channel that already has its row: each label is tested on its own and
// made only when its pointer is null. The row of channel 0, which is hidden and not deleted, is
// therefore reused.
void VisualDati::creoRigaOBD(int c)
{
    auto& lab = LabOBD[std::size_t(c)];
    auto& dati = DatiOBD[std::size_t(c)];
    if (!lab) {
        lab = CreoEtichetta(BoxOBD, QStringLiteral("LabOBD_%1").arg(c));
        lab->setAlignment(Qt::AlignCenter);
        QFont f = lab->font();
        f.setBold(true);
        f.setPointSizeF(8.25);
        lab->setFont(f);
        lab->installEventFilter(this);
    }
    if (!dati) {
        dati = casellaValore(BoxOBD, QStringLiteral("DatiOBD_%1").arg(c));
    }
}

// ---- VistaOBDLive ---------------------------------------------------------------

void VisualDati::mostroComunicazione(const QString& impostata, const QString& trovata)
{
    ComImpostata->setText(impostata);
    ComTrovata->setText(TestoConParentesiUnite(trovata));
    // The new texts may wrap onto a different number of lines, and everything above them is placed
    // from their height.
    posizionoEtichetteOBD();
}

void VisualDati::mostroComunicazioneTrovata(const QString& trovata)
{
    ComTrovata->setText(TestoConParentesiUnite(trovata));
    posizionoEtichetteOBD();
}

void VisualDati::abilitoPannello(bool abilitato) { BoxOBD->setEnabled(abilitato); }

void VisualDati::configuroMenuVisualizzabili()
{
    // Disabled first, so that the early return leaves the menu unusable, with its items as they
    // were.
    OBDVisualizzabili->setEnabled(false);
    bool abilitato = false;
    const auto voci = VociMenuVisualizzabiliOBD(abilitato);
    if (!abilitato)
        return;
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        QAction* a = chvisualOBD[std::size_t(c)];
        a->setText(voci[std::size_t(c)].testo);
        a->setVisible(voci[std::size_t(c)].visibile);
        a->setEnabled(voci[std::size_t(c)].visibile);
        // Every mark is cleared here; disegnoPannello sets them again from the rows it draws.
        a->setChecked(false);
    }
    OBDVisualizzabili->setEnabled(true);
}

void VisualDati::configuroMenuGraficabili(bool costruisci, bool spunta)
{
    const auto voci = VociMenuGraficabiliOBD(costruisci);
    bool una = false;
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        QAction* a = chgraficoOBD[std::size_t(c)];
        a->setText(voci[std::size_t(c)].testo);
        a->setVisible(voci[std::size_t(c)].visibile);
        a->setEnabled(voci[std::size_t(c)].visibile);
        // A mark needs all three: marks asked for, an item on show and a profile assigned. A
        // visible channel whose profile is -1 stays unmarked even when spunta is true.
        a->setChecked(spunta && voci[std::size_t(c)].visibile && ProfiloCanaleOBD[std::size_t(c)] != -1);
        una = una || voci[std::size_t(c)].visibile;
    }
    chsep->setVisible(una);
}

// Redraws the panel from RighePannelloOBD: rows no longer listed go, missing ones are made, then
// all are placed in list order. The labels at the bottom are placed first, because the hold
// button's top is the lower limit for the rows.
void VisualDati::disegnoPannello()
{
    BoxOBD->setEnabled(true);
    posizionoEtichetteOBD();
    // Below the panel's title and above the hold button, every row, however
    // many the ECU relays.
    QStyleOptionGroupBox o;
    o.initFrom(BoxOBD);
    o.text = BoxOBD->title();
    o.subControls = QStyle::SC_GroupBoxLabel;
    const int cima = BoxOBD->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, BoxOBD).bottom() + 2;
    // With the button at 400 and the title ending at 16, the candidates are 10 and 18, so the rows
    // start at 18.
    double y = std::max(0.025 * BloccoDatiOBD->y(), double(cima));
    // A row's share is the usual row height, or less when many rows must divide the space: from 18
    // to 400, ten rows get at most 38.2 each. The lower bound of 1 avoids a division by zero on an
    // empty list.
    const double h = std::min(altezzaRigaDati(MassimoVisualizzati),
                              (BloccoDatiOBD->y() - y) / double(std::max<std::size_t>(1, RighePannelloOBD().size())));
    const int m = BoxOBD->width() / 2;
    std::array<bool, NumeroCanaliOBD> mostrato{};
    for (const RigaPannelloOBD& r : RighePannelloOBD())
        if (r.canale >= 0 && r.canale < NumeroCanaliOBD)
            mostrato[std::size_t(r.canale)] = true;
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        chvisualOBD[std::size_t(c)]->setChecked(mostrato[std::size_t(c)]);
        if (!mostrato[std::size_t(c)]) {
            auto& lab = LabOBD[std::size_t(c)];
            auto& dati = DatiOBD[std::size_t(c)];
            if (c == 0) {
                // the form's own row: hidden, never removed
                for (QLabel* l : {lab, dati})
                    if (l) {
                        l->hide();
                        l->setEnabled(false);
                    }
            } else {
                delete lab;
                delete dati;
                // lab and dati are references into the arrays, so this clears the stored pointers.
                // creoRigaOBD and visualizzoValori both rely on null meaning that there is no row.
                lab = nullptr;
                dati = nullptr;
            }
        }
    }
    for (const RigaPannelloOBD& r : RighePannelloOBD()) {
        const int c = r.canale;
        if (c < 0 || c >= NumeroCanaliOBD)
            continue;
        creoRigaOBD(c);
        QLabel* lab = LabOBD[std::size_t(c)];
        QLabel* dati = DatiOBD[std::size_t(c)];
        // A label kept from an earlier drawing may still be orange, so the normal colours are put
        // back.
        Coloro(dati, Nero, Giallo);
        lab->setText(r.etichetta);
        dati->clear();
        dati->setToolTip(r.tooltip.isEmpty() ? BoxOBD->toolTip() : r.tooltip);
        lab->setToolTip(BoxOBD->toolTip());
        for (QLabel* l : {lab, dati}) {
            l->setEnabled(true);
            l->show();
        }
    }
    // Captions of two lines take more than a row's share, so the rows follow
    // each other by their own height, keeping the gap a row of one line
    // leaves, all in a smaller type when they would not fit.
    const double inizio = y;
    // Tries 8.25, 8.0 and so on down to 7.0, placing every row again from the top at each size,
    // and stops at the first that fits. If none does, the layout at 7.0 stays.
    for (double punti = 8.25; punti >= PuntiMinimiNomi; punti -= 0.25) {
        y = inizio;
        for (const RigaPannelloOBD& r : RighePannelloOBD()) {
            const int c = r.canale;
            if (c < 0 || c >= NumeroCanaliOBD)
                continue;
            QLabel* lab = LabOBD[std::size_t(c)];
            QLabel* dati = DatiOBD[std::size_t(c)];
            AdattoEtichetta(lab, BoxOBD->width(), punti);
            lab->move(m - lab->width() / 2, int(y));
            dati->move(m - dati->width() / 2, lab->y() + lab->height());
            // (a caption on one line: its own height, so that the rows do not drift down a pixel each)
            const int unaRiga = lab->wordWrap() ? QFontMetrics(lab->font()).height() : lab->height();
            // The gap is worked out as if the caption had one line. With h 40, a line of 14 and a
            // value box of 18 it is 8: a one-line row takes 40, while a caption 28 high makes its
            // row 28 + 18 + 8 = 54.
            const double spazio = std::max(2.0, h - unaRiga - dati->height());
            y = std::max(y + h, dati->y() + dati->height() + spazio);
        }
        if (y <= BloccoDatiOBD->y())
            break;
    }
}

void VisualDati::visualizzoValori()
{
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        QLabel* dati = DatiOBD[std::size_t(c)];
        // A channel may have no label yet, or have one hidden or no longer displayed, so both
        // conditions are checked.
        if (!dati || TabellaCanaliOBD[std::size_t(c)].Visualizzato == 0)
            continue;
        const ValoreMostratoOBD v = ValoreMostrato(c);
        if (!v.invariato)
            dati->setText(v.testo);
        // This channel's colours are set on every pass, even when its text is unchanged, so the
        // orange goes as soon as the flag drops.
        if (c == 53) {
            if (v.arancio)
                Coloro(dati, Arancio, Nero);
            else
                Coloro(dati, Nero, Giallo);
        }
    }
}

// Stacks the fixed parts from the bottom edge up, each placed from the one below. In a box 400
// high with both labels 20 high, they land at 376 and 351 and the line at 341; a button 24 high
// then goes to 312.
void VisualDati::posizionoEtichetteOBD()
{
    const int w = BoxOBD->width(), h = BoxOBD->height();
    for (QLabel* l : {ComTrovata, ComImpostata}) {
        // The width must be fixed before adjustSize, since the height of wrapped text depends on
        // it. The minimum of 1 covers a box narrower than the margin.
        l->setFixedWidth(std::max(1, w - 4));
        l->adjustSize();
    }
    ComTrovata->move((w - ComTrovata->width()) / 2, int(h - 1.2 * ComTrovata->height()));
    ComImpostata->move((w - ComImpostata->width()) / 2, int(ComTrovata->y() - 1.25 * ComImpostata->height()));
    Separatore->setGeometry(0, ComImpostata->y() - ComImpostata->height() / 2, w, 2);
    BloccoDatiOBD->adjustSize();
    BloccoDatiOBD->move((w - BloccoDatiOBD->width()) / 2, int(Separatore->y() - 1.2 * BloccoDatiOBD->height()));
    // Comes last because the notice is centred in the space above the button.
    mostroAvvisoOBD();
}

void VisualDati::mostroAvvisoOBD()
{
    const bool danno = !DannoDatabaseEOBD().isEmpty();
    if (danno) {
        AvvisoOBD->setText(testoPagina("OBD_DATABASE_DANNEGGIATO"));
        AvvisoOBD->setToolTip(DannoDatabaseEOBD());
        const int w = BoxOBD->width();
        AvvisoOBD->setFixedWidth(std::max(1, w - 8));
        AvvisoOBD->adjustSize();
        // With the button at 312 and a notice 40 high, it goes to 136; one taller than the space
        // starts at the top edge.
        AvvisoOBD->move(4, std::max(0, (BloccoDatiOBD->y() - AvvisoOBD->height()) / 2));
        AvvisoOBD->setEnabled(true);
    }
    AvvisoOBD->setVisible(danno);
}

// ---- the panel's commands ----------------------------------------------------------

void VisualDati::clickCanaleVisualizzatoOBD(int c)
{
    // the marks change only once the ECU has taken the new list
    SceltaCanaleOBD(c);
    // Qt has already flipped the mark of a checkable action by the time triggered runs, so it is
    // set back to what the table says now.
    chvisualOBD[std::size_t(c)]->setChecked(TabellaCanaliOBD[std::size_t(c)].Visualizzato != 0);
}

void VisualDati::clickCanaleGraficoOBD(int grafico, int c)
{
    if (c < 0 || c >= NumeroCanaliOBD)
        return;
    // OBD channels follow one another from PrimoIdOBD in the numbering clickCanaleGrafico takes,
    // so channel 3 is passed as PrimoIdOBD + 3. The range check above keeps other numbers out of
    // that sum.
    clickCanaleGrafico(grafico, PrimoIdOBD + c);
}

void VisualDati::clickBloccoDatiOBD()
{
    const bool bloccato = CommutoBloccoOBD();
    // The caption names what the next click will do, not the present state.
    BloccoDatiOBD->setText(testoPagina(bloccato ? "SBLOCCODATIOBD.CAPTION" : "BLOCCODATIOBD.CAPTION"));
}

} // namespace gasecu
