// The page walk itself: each fault it is there to find, on a small page made
// for it, and a page without faults that it leaves alone.
#include "tests/layout/layout_check.h"
#include "tests/support/widget_app.h"

#include "shell/chart_look.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTableWidget>
#include <qcustomplot.h>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace gasecu::test {
namespace {

// Each row of the tables below builds one small page, runs one check over it and compares the
// answer with the words the row expects. PaginaProva fills and shows the page, the check under
// test reads the laid-out widgets, and UnDifettoAtteso wants either no fault or exactly one that
// contains those words. Because a second fault fails the row, a page must be in order in every
// respect but the one it tests. Many fault rows have a near twin that expects none, which marks
// where the rule stops.
struct Caso {
    // NomeCaso turns it into the test's name, so two rows of one table must not differ in spaces
    // or punctuation alone: gtest wants names in a suite to be unique.
    const char* nome;
    const char* trovo; // "" when the page has no fault
    // Runs while the page is still hidden, so the children it makes appear with the page. It only
    // needs to parent them to the page, which then deletes them.
    std::function<void(QWidget*)> costruisco;
};

// Every label made here has the same object name, so a fault on a page with several of them is
// told apart by the text it quotes.
QLabel* Etichetta(QWidget* p, const QString& t, QRect g)
{
    auto* l = new QLabel(p);
    l->setObjectName(QStringLiteral("Lab"));
    // Plain text, so that Qt does not guess from the contents whether to read the string as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    l->setText(t);
    l->setGeometry(g);
    return l;
}

// Makes a chart with both axes titled and ranged but without a trace. A caller adds traces whose
// points at 0 and 60 s run the full width of the plot, or a reason for the empty plot, since an
// empty chart without one is a fault of its own.
QCustomPlot* Grafico(QWidget* p, QRect g, const QString& titoloY)
{
    auto* c = new QCustomPlot(p);
    c->setObjectName(QStringLiteral("Chart"));
    c->setGeometry(g);
    c->xAxis->setLabel(QStringLiteral("Time [s]"));
    c->xAxis->setRange(0, 60);
    c->yAxis->setLabel(titoloY);
    c->yAxis->setRange(0, 5000);
    return c;
}

// One trace on the chart's left scale, its points from 0 to 60 s (none when
// empty), in the pen given or the chart's own, with its legend above.
QCPGraph* UnaTraccia(QCustomPlot* c, const QString& nome, const QVector<double>& y, const QPen& penna = QPen())
{
    // Added on the left scale, so the title given to Grafico is the one that has to carry this
    // trace's unit.
    QCPGraph* g = c->addGraph(c->xAxis, c->yAxis);
    g->setName(nome);
    // A pen equal to a default-made one counts as none given, so the trace then keeps the pen the
    // chart gave it.
    if (penna != QPen())
        g->setPen(penna);
    // y needs two values, one for 0 s and one for 60 s. When it is empty the trace still exists
    // with its name and legend, which is how a row gets a chart that has a trace but draws
    // nothing.
    if (!y.isEmpty())
        g->setData({0, 60}, y);
    LegendaSopra(c, c->axisRect(), {g});
    return g;
}

// Two traces in mbar, P1 and MAP, drawn to one scale or two, with or
// without a legend, under the title given.
QCustomPlot* GraficoTracce(QWidget* p, bool dueScale, bool legenda, const QString& titolo)
{
    // The chart's 380 by 230 leaves a 10 pixel margin on the page's left, top and right, so it
    // does not stick out of the 400 by 280 page.
    QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, titolo);
    // P1 is added first and MAP second, so they are graph(0) and graph(1). The rows that recolour
    // the traces count on that order.
    QCPGraph* p1 = c->addGraph(c->xAxis, c->yAxis);
    p1->setName(QStringLiteral("P1 [mbar]"));
    // On the 0 to 5000 scale P1 runs at about a third of the height and MAP, near 550, at about a
    // ninth. The two lines stay apart and neither hides the other.
    p1->setData({0, 60}, {1600, 1650});
    // With two scales MAP goes to the right axis although its unit is the same as P1's, which is
    // the very fault one row looks for.
    QCPGraph* map = c->addGraph(c->xAxis, dueScale ? c->yAxis2 : c->yAxis);
    map->setName(QStringLiteral("MAP [mbar]"));
    map->setData({0, 60}, {540, 560});
    p1->setPen(QPen(QColor(0, 0, 200)));
    map->setPen(PennaTraccia(QColor(210, 0, 0), 1, 1));
    if (dueScale) {
        // QCustomPlot keeps the second y axis hidden until it is asked for.
        c->yAxis2->setVisible(true);
        c->yAxis2->setLabel(QStringLiteral("MAP [mbar]"));
        // MAP's 540 to 560 falls in the middle of this range, so the trace is well inside the plot
        // and does not lie along an edge.
        c->yAxis2->setRange(500, 600);
    }
    // a cursor line has no name: nobody reads it
    c->addGraph(c->xAxis, c->yAxis)->setData({30, 30}, {0, 5000});
    // Only the two named traces are handed to the legend. Without it the page must report both
    // names in a single fault.
    if (legenda)
        LegendaSopra(c, c->axisRect(), {p1, map});
    return c;
}

// Just wide enough for the start of a caption, as a narrow box leaves it.
int LarghezzaFinoA(const QWidget* p, const char* inizio)
{
    // Measured in the page's own font, so the width follows the font instead of being a fixed
    // number. For "Giri motore [giri/" the box holds the text up to the slash, and "min]" has to
    // go to the next line.
    return QFontMetrics(p->font()).horizontalAdvance(QString::fromUtf8(inizio)) + 4;
}

// P1 and MAP at one value on one scale with a legend; the MAP line drawn
// over P1 with the pen given.
QCustomPlot* GraficoCoincidenti(QWidget* p, const QPen& penMAP)
{
    // Both traces hold 1013 from 0 to 60 s on the same axis, so they cover the same pixels and the
    // pen alone decides whether P1 can be seen.
    QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, QStringLiteral("P1, MAP [mbar]"));
    QCPGraph* p1 = c->addGraph(c->xAxis, c->yAxis);
    p1->setName(QStringLiteral("P1 [mbar]"));
    p1->setPen(PennaTraccia(Qt::blue, 1, 0));
    p1->setData({0, 60}, {1013, 1013});
    // Added after P1 and therefore drawn over it. The other way round, P1 would be the trace on
    // top and the expected fault would name MAP.
    QCPGraph* map = c->addGraph(c->xAxis, c->yAxis);
    map->setName(QStringLiteral("MAP [mbar]"));
    map->setPen(penMAP);
    map->setData({0, 60}, {1013, 1013});
    LegendaSopra(c, c->axisRect(), {p1, map});
    return c;
}

// Lambda probe 1 on the left scale with no point, the open-loop correction
// drawn on the right one; the empty trace's reason given when there is one.
QCustomPlot* GraficoScalaVuota(QWidget* p, const QString& motivo)
{
    // The title belongs to the left scale, the one that stays empty, so the chart lacks neither
    // title nor unit and the missing drawing is all there is to find.
    QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, QStringLiteral("Lambda probe 1 [mV]"));
    c->yAxis2->setVisible(true);
    c->yAxis2->setLabel(QStringLiteral("Open-loop corr. [%]"));
    // Gets a name and a place in the legend but never any data.
    QCPGraph* vuota = c->addGraph(c->xAxis, c->yAxis);
    vuota->setName(QStringLiteral("Lambda probe 1 [mV]"));
    QCPGraph* curva = c->addGraph(c->xAxis, c->yAxis2);
    curva->setName(QStringLiteral("Open-loop corr. [%]"));
    // The right axis keeps QCustomPlot's starting range of 0 to 5, so 0.5 draws a line a tenth of
    // the way up, clear of the edge.
    curva->setData({0, 60}, {0.5, 0.5});
    LegendaSopra(c, c->axisRect(), {vuota, curva});
    // An empty reason leaves the scale silent, which the check must report. With a reason the same
    // chart must pass.
    if (!motivo.isEmpty()) {
        MotivoSenzaPunti(vuota, motivo);
        c->replot();
    }
    return c;
}

// The second field is only a part of the expected message, so a row can pin as much of the wording
// as matters to it. Positions are in pixels on the 400 by 280 page that PaginaProva makes.
const Caso Casi[] = {
    {"everything fits", "",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed"), {10, 10, 200, 24});
         auto* b = new QPushButton(QStringLiteral("&Exit"), p);
         b->setGeometry(10, 50, 120, 30);
         // a caption over an empty frame that holds it is how a box is drawn
         auto* cornice = new QLabel(p);
         // The frame covers 220 to 370 across and 10 to 70 down, and the caption at 230, 20 with
         // size 100 by 24 lies wholly inside it. That containment is what keeps this overlap from
         // being a fault.
         cornice->setFrameShape(QFrame::Box);
         cornice->setGeometry(220, 10, 150, 60);
         Etichetta(p, QStringLiteral("Box"), {230, 20, 100, 24});
         QCustomPlot* c = Grafico(p, {10, 90, 380, 180}, QStringLiteral("Lambda 1 [mV]"));
         // The chart has no trace at all, so this text is what keeps it from being reported as an
         // empty chart.
         MotivoSenzaTracce(c, c->axisRect(), QStringLiteral("Drawn while the probe is calibrated"));
     }},
    {"label narrower than its text", "\"Coolant temperature [°C]\" needs",
     [](QWidget* p) { Etichetta(p, QStringLiteral("Coolant temperature [°C]"), {10, 10, 60, 24}); }},
    {"unit split over two lines", "breaks its line inside brackets, before \"min]\"",
     [](QWidget* p) { Etichetta(p, QStringLiteral("Giri motore [giri/min]"), {10, 10, LarghezzaFinoA(p, "Giri motore [giri/"), 40})->setWordWrap(true); }},
    {"unit kept whole on the next line", "",
     [](QWidget* p) {
         // The same text and width as the row before, but the helper keeps "[giri/min]" together,
         // so the whole unit moves to the second line.
         Etichetta(p, TestoConParentesiUnite(QStringLiteral("Giri motore [giri/min]")),
                   {10, 10, LarghezzaFinoA(p, "Giri motore [giri/"), 40})
             ->setWordWrap(true);
     }},
    {"a long aside wraps as a sentence does", "",
     [](QWidget* p) {
         // The words in brackets are longer than one 200 pixel line, so they have to break
         // somewhere. The rule against breaking inside brackets must not catch a sentence like
         // this.
         Etichetta(p, QStringLiteral("Map saved (the ECU keeps the one it had until it is programmed)"), {10, 10, 200, 80})
             ->setWordWrap(true);
     }},
    {"trace hidden under another of its scale", "trace \"P1 [mbar]\" leaves no mark",
     [](QWidget* p) { GraficoCoincidenti(p, PennaTraccia(Qt::red, 1, 0)); }},
    {"trace under a dashed one shows between the dashes", "",
     [](QWidget* p) { GraficoCoincidenti(p, PennaTraccia(Qt::red, 1, 1)); }},
    {"inset chart over the main chart's legend", "Inset covers the legend of Chart",
     [](QWidget* p) {
         QCustomPlot* c = Grafico(p, {10, 10, 380, 260}, QStringLiteral("Petrol inj. time [ms]"));
         UnaTraccia(c, QStringLiteral("Petrol inj. time [ms]"), {1000, 4000});
         // Drawn at once, so that the main chart has placed its legend before the inset is laid
         // over it.
         c->replot(QCustomPlot::rpImmediateRefresh);
         auto* inset = new QCustomPlot(p);
         inset->setObjectName(QStringLiteral("Inset"));
         // Starts 2 pixels below the main chart's top and covers its right half, where the legend
         // above the plot runs.
         inset->setGeometry(200, 12, 180, 120);
         inset->xAxis->setLabel(QStringLiteral("s"));
         inset->xAxis->setRange(0, 60);
         inset->yAxis->setLabel(QStringLiteral("mV"));
         inset->yAxis->setRange(0, 1000);
         // The small chart goes without tick labels on both axes, so crowded numbers cannot add a
         // second fault.
         inset->xAxis->setTickLabels(false);
         inset->yAxis->setTickLabels(false);
         MotivoSenzaTracce(inset, inset->axisRect(), QStringLiteral("Acquiring"));
     }},
    {"trace on the axis line", "trace \"Gas inj. time [ms]\" lies on the edge of its plot",
     [](QWidget* p) {
         QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, QStringLiteral("Gas inj. time [ms]"));
         // With the scale starting at 0, a trace that stays at 0 is drawn right on the bottom axis
         // line.
         c->yAxis->setRange(0, 24);
         UnaTraccia(c, QStringLiteral("Gas inj. time [ms]"), {0, 0}, QPen(QColor(0, 160, 0)));
     }},
    {"label lower than its text", "needs",
     [](QWidget* p) { Etichetta(p, QStringLiteral("MAP"), {10, 10, 100, 6}); }},
    {"wrapped label taller than its room", "needs",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("The ECU does not answer: check the cable and the port"), {10, 10, 80, 24})
             ->setWordWrap(true);
     }},
    {"button narrower than its caption", "\"Reset counters\" needs",
     [](QWidget* p) {
         // The mark stands before the c, yet the expected fault quotes "Reset counters": a message
         // gives the text as it is shown.
         auto* b = new QPushButton(QStringLiteral("Reset &counters"), p);
         b->setGeometry(10, 10, 50, 30);
     }},
    {"check box narrower than its caption", "needs",
     [](QWidget* p) {
         auto* c = new QCheckBox(QStringLiteral("Enable probe deformation"), p);
         c->setGeometry(10, 10, 80, 24);
     }},
    {"group title wider than its box", "\"Memory 6 of the OBD relay\" needs",
     [](QWidget* p) {
         auto* g = new QGroupBox(QStringLiteral("Memory 6 of the OBD relay"), p);
         g->setGeometry(10, 10, 60, 80);
     }},
    {"list narrower than its choice", "\"Car's own MAP sensor\" needs",
     [](QWidget* p) {
         auto* c = new QComboBox(p);
         // The first item added to an empty list becomes the chosen one, so here the text that
         // does not fit is the one on display.
         c->addItem(QStringLiteral("Car's own MAP sensor"));
         c->setGeometry(10, 10, 70, 24);
     }},
    {"list narrower than a choice it offers", "\"Car's own MAP sensor\" needs",
     [](QWidget* p) {
         auto* c = new QComboBox(p);
         // "Kit" is added first, so it is the one on display, and it fits. The fault has to come
         // from the second choice, which shows only once the list is opened or that item is
         // picked.
         c->addItem(QStringLiteral("Kit"));
         c->addItem(QStringLiteral("Car's own MAP sensor"));
         c->setGeometry(10, 10, 70, 24);
     }},
    {"chart axis title longer than its axis", "axis title \"Lambda probe 1 signal [mV]\" needs",
     [](QWidget* p) {
         // The title of a y axis is written along it, so the chart's height of 130 is what makes
         // it too long, not the width of 380.
         QCustomPlot* c = Grafico(p, {10, 10, 380, 130}, QStringLiteral("Lambda probe 1 signal [mV]"));
         MotivoSenzaTracce(c, c->axisRect(), QStringLiteral("Drawn while calibrating"));
     }},
    {"chart tick labels on each other", "tick labels",
     [](QWidget* p) {
         QCustomPlot* c = Grafico(p, {10, 10, 380, 200}, QStringLiteral("[mV]"));
         MotivoSenzaTracce(c, c->axisRect(), QStringLiteral("Drawn while calibrating"));
         auto passo = QSharedPointer<QCPAxisTickerFixed>::create();
         // Steps of 250 from 0 to 5000 make 21 labels in a chart 200 pixels high, less than 10
         // pixels for each.
         passo->setTickStep(250);
         // Keeps the ticker at exactly this step. Otherwise it could choose a wider one, and the
         // labels would no longer crowd.
         passo->setScaleStrategy(QCPAxisTickerFixed::ssNone);
         c->yAxis->setTicker(passo);
     }},
    {"chart traces of one unit on one titled scale, in a legend", "",
     [](QWidget* p) { GraficoTracce(p, false, true, QStringLiteral("P1, MAP [mbar]")); }},
    {"chart scale titled with a bare unit", "is its unit alone",
     [](QWidget* p) { GraficoTracce(p, false, true, QStringLiteral("mbar")); }},
    {"chart scale titled with its unit alone", "\"[mbar]\" of \"P1 [mbar]\" is its unit alone",
     [](QWidget* p) { GraficoTracce(p, false, true, QStringLiteral("[mbar]")); }},
    {"chart time axis without a title", "axis along the bottom has no title",
     [](QWidget* p) { GraficoTracce(p, false, true, QStringLiteral("P1, MAP [mbar]"))->xAxis->setLabel(QString()); }},
    {"chart scale giving its unit twice", "axis title \"M.A.P. [mbar] [mbar]\" gives its unit twice",
     [](QWidget* p) {
         QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, QStringLiteral("M.A.P. [mbar] [mbar]"));
         UnaTraccia(c, QStringLiteral("M.A.P. [mbar]"), {1000, 4000});
     }},
    {"chart scale titled in bold", "is bold",
     [](QWidget* p) {
         QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, QStringLiteral("Gas level [mV]"));
         // labelFont gives a copy, so the bold font has to be set back on the axis to take effect.
         QFont f = c->yAxis->labelFont();
         f.setBold(true);
         c->yAxis->setLabelFont(f);
         UnaTraccia(c, QStringLiteral("Gas level [mV]"), {1000, 4000});
     }},
    {"chart trace too pale on white", "contrast 1.37:1",
     [](QWidget* p) {
         QCustomPlot* c = Grafico(p, {10, 10, 380, 230}, QStringLiteral("Gas level [mV]"));
         // Pure green has a relative luminance of 0.7152, so against white the contrast is 1.05 /
         // 0.7652, which is 1.37.
         UnaTraccia(c, QStringLiteral("Gas level [mV]"), {1000, 4000}, QPen(QColor(0, 255, 0)));
     }},
    {"chart traces of one scale in colours alike", "share a scale in colours alike",
     [](QWidget* p) {
         QCustomPlot* c = GraficoTracce(p, false, true, QStringLiteral("P1, MAP [mbar]"));
         // Takes the place of the pens GraficoTracce set, so only the colours differ from the row
         // that passes with the same title and legend.
         c->graph(0)->setPen(QPen(QColor(0, 0, 128)));
         c->graph(1)->setPen(PennaTraccia(QColor(255, 0, 255), 1, 1));
     }},
    {"chart traces of one scale in the colours the program gives them", "",
     [](QWidget* p) {
         QCustomPlot* c = GraficoTracce(p, false, true, QStringLiteral("P1, MAP [mbar]"));
         // Starts from the same two colours as the row before. What the function gives back for
         // them must be far enough apart to pass, the first for P1 and the second for MAP.
         const auto colori = ColoriDiUnaScala({QColor(0, 0, 128), QColor(255, 0, 255)});
         c->graph(0)->setPen(PennaTraccia(colori[0], 1, 0));
         c->graph(1)->setPen(PennaTraccia(colori[1], 1, 1));
     }},
    {"chart with nothing drawn and no word why", "draws nothing and says nothing of why",
     [](QWidget* p) {
         // The empty list leaves the trace without points. The chart still has its title, name and
         // legend, so the silence about why is the only fault.
         UnaTraccia(Grafico(p, {10, 10, 380, 230}, QStringLiteral("Lambda probe 1 [mV]")), QStringLiteral("Lambda probe 1 [mV]"), {});
     }},
    {"chart scale drawing nothing beside one that draws, and no word why", "draws nothing beside the traces drawn",
     [](QWidget* p) { GraficoScalaVuota(p, QString()); }},
    {"chart scale drawing nothing says why in its corner", "",
     [](QWidget* p) { GraficoScalaVuota(p, QStringLiteral("Drawn under load.")); }},
    {"chart traces of one unit on two scales", "are both in mbar but drawn to two scales",
     [](QWidget* p) { GraficoTracce(p, true, true, QStringLiteral("P1 [mbar]")); }},
    {"chart traces without a legend", "no legend names \"P1 [mbar]\", \"MAP [mbar]\"",
     [](QWidget* p) { GraficoTracce(p, false, false, QStringLiteral("P1, MAP [mbar]")); }},
    {"chart scale titled without its unit", "has no unit mbar",
     [](QWidget* p) { GraficoTracce(p, false, true, QStringLiteral("Pressure")); }},
    {"chart scale without a title", "has no title",
     [](QWidget* p) { GraficoTracce(p, false, true, QString()); }},
    {"chart without room to plot", "plot area",
     [](QWidget* p) { Grafico(p, {10, 10, 380, 70}, QStringLiteral("mV")); }},
    {"text cut short", "is cut short",
     [](QWidget* p) { Etichetta(p, QStringLiteral("Temperatura liquido\u2026"), {10, 10, 300, 24}); }},
    {"type shrunk to fit", "is drawn at 6 pt",
     [](QWidget* p) {
         QLabel* l = Etichetta(p, QStringLiteral("SENSORE"), {10, 10, 200, 24});
         QFont f = l->font();
         // The label is roomy enough for its word, so the size of the type is all that can be
         // reported.
         f.setPointSizeF(6);
         l->setFont(f);
     }},
    {"widget outside its parent", "lies outside",
     [](QWidget* p) {
         auto* b = new QPushButton(QStringLiteral("OK"), p);
         // The right edge comes to 450 on a page 400 wide, while the bottom edge comes to 280,
         // exactly the page's height. Only the right side sticks out.
         b->setGeometry(350, 250, 100, 30);
     }},
    {"two captions on each other", "overlap",
     [](QWidget* p) {
         // This label covers 10 to 50 across and the next one starts at 40, so they share 10
         // pixels.
         Etichetta(p, QStringLiteral("ms"), {10, 10, 40, 24});
         Etichetta(p, QStringLiteral("Gas inj. time"), {40, 10, 120, 24});
     }},
    {"caption over a box it does not fit in", "overlap",
     [](QWidget* p) {
         auto* cornice = new QLabel(p);
         cornice->setFrameShape(QFrame::Box);
         // The frame ends at 70 across and 40 down, while the caption reaches 140 and 44. It is
         // only partly inside, unlike the frame and caption of the first row.
         cornice->setGeometry(10, 10, 60, 30);
         Etichetta(p, QStringLiteral("Box"), {40, 20, 100, 24});
     }},
    {"panel opened over the page covers what lies under it", "",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Faults found"), {10, 10, 200, 24});
         // Made after the label and so stacked above it. The order matters, since the other way
         // round the caption would be drawn on top of the panel.
         auto* pannello = new QGroupBox(QStringLiteral("Diagnostic calibration"), p);
         // The filled background is what makes the panel hide the caption instead of letting it
         // show through.
         pannello->setAutoFillBackground(true);
         pannello->setGeometry(0, 0, 400, 200);
         auto* b = new QPushButton(QStringLiteral("OK"), pannello);
         b->setGeometry(10, 150, 100, 30);
     }},
    {"caption greyed on a coloured page", "is greyed",
     [](QWidget* p) {
         QPalette c = p->palette();
         c.setColor(QPalette::Window, QColor(146, 206, 235)); // the pages' light blue
         p->setPalette(c);
         p->setAutoFillBackground(true);
         QLabel* l = Etichetta(p, QStringLiteral("Sending the map"), {10, 10, 200, 24});
         QPalette t = l->palette();
         // Sets only the colour used while the label is disabled, so the result does not hang on
         // the grey that the platform's style would pick.
         t.setColor(QPalette::Disabled, QPalette::WindowText, QColor(190, 190, 190)); // a platform's pale grey
         l->setPalette(t);
         l->setEnabled(false);
     }},
    {"caption greyed on white is how it says it is off", "",
     [](QWidget* p) { Etichetta(p, QStringLiteral("Sending the map"), {10, 10, 200, 24})->setEnabled(false); }},
    {"picture stretched past the size it was drawn at", "is stretched",
     [](QWidget* p) {
         QLabel* l = Etichetta(p, QString(), {0, 0, 400, 280});
         // Half the label's 400 by 280 each way, so scaling to the label draws the picture at
         // twice its size. The proportions are the same, so only the enlargement is at fault.
         QPixmap m(200, 140);
         m.fill(Qt::blue);
         l->setPixmap(m);
         l->setScaledContents(true);
     }},
    {"picture drawn at its size", "",
     [](QWidget* p) {
         QLabel* l = Etichetta(p, QString(), {0, 0, 400, 280});
         QPixmap m(400, 280);
         m.fill(Qt::blue);
         l->setPixmap(m);
         l->setScaledContents(true);
     }},
    {"grid with rows below its bottom and no scroll bar", "of its 8 rows, with no scroll bar",
     [](QWidget* p) {
         auto* t = new QTableWidget(8, 3, p);
         t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         t->horizontalHeader()->hide();
         t->verticalHeader()->setDefaultSectionSize(30);
         t->verticalHeader()->setMinimumSectionSize(30);
         // Room for four rows of 30 and 10 pixels of a fifth, with the frame added on both sides.
         // Eight rows need 240, so the last ones are out of sight, and with the bar switched off
         // nothing shows that they exist.
         t->setGeometry(10, 10, 300, 4 * 30 + 2 * t->frameWidth() + 10);
     }},
    {"grid with rows below its bottom that scrolls", "",
     [](QWidget* p) {
         auto* t = new QTableWidget(8, 3, p);
         t->horizontalHeader()->hide();
         t->verticalHeader()->setDefaultSectionSize(30);
         t->setGeometry(10, 10, 300, 4 * 30 + 2 * t->frameWidth() + 10);
         // the page has no room for more
         new QPushButton(QStringLiteral("OK"), p);
         // The button starts at 150, just under the grid, so the grid cannot grow to the 240
         // pixels its rows need and scrolling is the right answer. It is the page's only button,
         // so findChild can find no other.
         p->findChild<QPushButton*>()->setGeometry(10, 150, 100, 30);
     }},
    {"grid that scrolls with room for all its rows below it", "with room for all of them",
     [](QWidget* p) {
         auto* t = new QTableWidget(8, 3, p);
         t->horizontalHeader()->hide();
         t->verticalHeader()->setDefaultSectionSize(30);
         // The same grid with nothing below it: from its top at 10 the page has 270 pixels left,
         // enough for the 240 of all eight rows and the frame. Scrolling is then needless and is
         // the fault.
         t->setGeometry(10, 10, 300, 4 * 30 + 2 * t->frameWidth() + 10);
     }},
};

// The small page of a case: built, shown and laid out in the tests' font.
std::unique_ptr<QWidget> PaginaProva(const std::function<void(QWidget*)>& costruisco)
{
    // Has to come first, because Qt cannot make a widget before the application object exists.
    WidgetApp();
    // Set before the page is made, so the page and its children take this font and LarghezzaFinoA
    // measures with it.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    auto pagina = std::make_unique<QWidget>();
    pagina->setObjectName(QStringLiteral("Pagina"));
    pagina->resize(400, 280);
    costruisco(pagina.get());
    pagina->show();
    // Lets the pending show, resize and paint events run, so the check reads widgets in their
    // final places.
    QApplication::processEvents();
    // The caller owns the page, and with it every child. A pointer to one of its widgets is good
    // only as long as the caller keeps the page.
    return pagina;
}

// No fault where none is expected, else the one fault, saying what it should.
void UnDifettoAtteso(const QStringList& d, const char* trovo)
{
    const QString atteso = QString::fromUtf8(trovo);
    if (atteso.isEmpty()) {
        EXPECT_TRUE(d.isEmpty()) << d.join(QLatin1Char('\n')).toStdString();
    } else {
        // Exactly one: a page with the right fault and another beside it fails, and the message
        // lists them all. The ASSERT also leaves the function when the list is empty, before
        // front() is called on it.
        ASSERT_EQ(d.size(), 1) << d.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(d.front().contains(atteso)) << d.front().toStdString();
    }
}

// A case's name as a test name: its words joined by underscores.
template <class C>
std::string NomeCaso(const ::testing::TestParamInfo<C>& i)
{
    std::string n = i.param.nome;
    // gtest takes only letters, digits and underscores here, so "a grid's header with a bare unit"
    // becomes "a_grid_s_header_with_a_bare_unit". The cast is needed because isalnum is undefined
    // for negative char values.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

class ControlloPagina : public ::testing::TestWithParam<Caso> {};

TEST_P(ControlloPagina, TrovaIlDifettoCheLaPaginaHa)
{
    const auto pagina = PaginaProva(GetParam().costruisco);
    // The page is held in a local until the faults have been read, since the check walks its live
    // widgets.
    UnDifettoAtteso(DifettiImpaginazione(pagina.get()), GetParam().trovo);
}

INSTANTIATE_TEST_SUITE_P(Casi, ControlloPagina, ::testing::ValuesIn(Casi), NomeCaso<Caso>);

// A value box beside the labels of a small page, and whether the check finds
// its unit ("" when it must) or says it is missing.
struct CasoUnita {
    const char* nome;
    // Written without brackets, "rpm", while a label on the page has to show "[rpm]" to count.
    const char* unita; // the value's
    const char* trovo;
    // Returns the widget the check is asked about, which stays the page's child. It need not be a
    // label: one row gives a table.
    std::function<QWidget*(QWidget*)> costruisco; // gives the value box
};

QLabel* Valore(QWidget* p, QRect g)
{
    auto* v = new QLabel(QStringLiteral("1800"), p);
    // Unlike the labels from Etichetta it has a name of its own, which one row expects at the
    // start of the message.
    v->setObjectName(QStringLiteral("Valore"));
    v->setFrameShape(QFrame::Box);
    v->setGeometry(g);
    return v;
}

const CasoUnita CasiUnita[] = {
    {"caption on the left carries the unit", "rpm", "",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed [rpm]"), {10, 10, 150, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
    {"unit label on the right", "rpm", "",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed"), {10, 10, 150, 24});
         // The box ends at 250 and this label starts 5 pixels further on, in the same row, so it
         // reads as the box's unit.
         Etichetta(p, QStringLiteral("[rpm]"), {255, 10, 50, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
    {"caption over the box", "mV", "",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Signal [mV]"), {10, 10, 150, 20});
         // Starts 4 pixels under the caption, which ends at 30, and at the same left edge.
         return Valore(p, {10, 34, 80, 24});
     }},
    {"caption under an axis column", "mbar", "",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("M.A.P. [mbar]"), {10, 130, 150, 20});
         auto* t = new QTableWidget(4, 1, p);
         t->setObjectName(QStringLiteral("Asse"));
         // Ends at 126, 4 pixels above the caption at 130, so here the unit is found below the
         // box.
         t->setGeometry(10, 10, 60, 116);
         return t;
     }},
    {"caption without the unit", "rpm", "Valore shows its value without [rpm] (beside it: \"Engine speed\")",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed"), {10, 10, 150, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
    {"a bare unit beside the box", "rpm", "without [rpm]",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed"), {10, 10, 150, 24});
         Etichetta(p, QStringLiteral("rpm"), {255, 10, 50, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
    {"another unit in the caption", "rpm", "without [rpm]",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine-speed descent [%]"), {10, 10, 150, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
    {"the unit of another row does not count", "rpm", "without [rpm]",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed"), {10, 10, 150, 24});
         Etichetta(p, QStringLiteral("Pressure [mbar]"), {10, 130, 150, 24});
         // Stands just right of the box's column and carries the right unit, but in a row nearly
         // 100 pixels lower, beside another caption.
         Etichetta(p, QStringLiteral("[rpm]"), {255, 130, 50, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
    {"the unit of a caption far along the row does not count", "rpm", "without [rpm]",
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed"), {10, 10, 150, 24});
         // In the box's own row with the right unit, but 90 pixels past its right edge. The unit
         // label that counts stands only 5 pixels away.
         Etichetta(p, QStringLiteral("Other speed [rpm]"), {340, 10, 55, 24});
         return Valore(p, {170, 10, 80, 24});
     }},
};

class UnitaValore : public ::testing::TestWithParam<CasoUnita> {};

TEST_P(UnitaValore, TrovaLUnitaAccantoAlValore)
{
    QWidget* box = nullptr;
    // PaginaProva gives back only the page, so the value box is caught on its way out of the row's
    // function.
    const auto pagina = PaginaProva([&box, this](QWidget* p) { box = GetParam().costruisco(p); });
    const QString d = UnitaNonMostrata(box, QString::fromUtf8(GetParam().unita));
    // UnitaNonMostrata answers with one string, empty when all is well. Made into a list of none
    // or one, it can go through the same comparison as the page walks.
    UnDifettoAtteso(d.isEmpty() ? QStringList{} : QStringList{d}, GetParam().trovo);
}

INSTANTIATE_TEST_SUITE_P(Casi, UnitaValore, ::testing::ValuesIn(CasiUnita), NomeCaso<CasoUnita>);

// What the fitter reads of units and weights on a small page: the check of
// each finds the fault the page has, and leaves a page without it alone.
struct CasoLettura {
    const char* nome;
    const char* trovo; // "" when the page has no fault
    bool grassetto;    // the weights' check, else the units'
    std::function<void(QWidget*)> costruisco;
};
const CasoLettura CasiLettura[] = {
    {"unit in brackets", "", false,
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("Engine speed [rpm]"), {10, 10, 150, 24});
         Etichetta(p, QStringLiteral("[%]"), {200, 10, 50, 24});
     }},
    {"bare unit beside a box", "\"°C\" is a bare unit", false,
     [](QWidget* p) { Etichetta(p, QStringLiteral("°C"), {10, 10, 50, 24}); }},
    {"bare word unit beside a box", "\"pulses\" is a bare unit", false,
     [](QWidget* p) { Etichetta(p, QStringLiteral("pulses"), {10, 10, 80, 24}); }},
    {"unit after the name", "\"Inj. 1 ms\" ends in the bare unit ms", false,
     [](QWidget* p) { Etichetta(p, QStringLiteral("Inj. 1 ms"), {10, 10, 150, 24}); }},
    {"unit before the colon", "ends in the bare unit %", false,
     [](QWidget* p) { Etichetta(p, QStringLiteral("Maximum error % :"), {10, 10, 150, 24}); }},
    {"a word that ends like a unit", "", false,
     [](QWidget* p) { Etichetta(p, QStringLiteral("Injector pulses"), {10, 10, 150, 24}); }},
    {"unit twice", "gives its unit twice", false,
     [](QWidget* p) { Etichetta(p, QStringLiteral("M.A.P. [mbar] [mbar]"), {10, 10, 200, 24}); }},
    {"a grid's header with a bare unit", "\"rpm\" is a bare unit", false,
     [](QWidget* p) {
         auto* t = new QTableWidget(2, 2, p);
         t->setGeometry(10, 10, 300, 120);
         // One bare header and one in brackets, so the check has to report the first and pass over
         // the second.
         t->setVerticalHeaderLabels({QStringLiteral("rpm"), QStringLiteral("[%]")});
     }},
    {"captions in the normal weight", "", true,
     [](QWidget* p) {
         Etichetta(p, QStringLiteral("ECU code"), {10, 10, 150, 24});
         // Given no place, it stays in the page's top left corner over the caption. That does no
         // harm here, because this row runs only the check on weights.
         new QCheckBox(QStringLiteral("Sensor enabled"), p);
     }},
    {"a bold caption", "\"ECU code\" is bold", true,
     [](QWidget* p) {
         QLabel* l = Etichetta(p, QStringLiteral("ECU code"), {10, 10, 150, 24});
         QFont f = l->font();
         f.setBold(true);
         l->setFont(f);
     }},
    {"a bold option", "\"Sensor enabled\" is bold", true,
     [](QWidget* p) {
         auto* o = new QRadioButton(QStringLiteral("Sensor enabled"), p);
         QFont f = o->font();
         f.setBold(true);
         o->setFont(f);
     }},
    {"a frame's title label in bold", "", true,
     [](QWidget* p) {
         QLabel* l = Etichetta(p, QStringLiteral("LIMITS"), {10, 10, 150, 24});
         // Takes the place of the name Etichetta gave. This label is as bold as the one in the
         // "bold caption" row but must pass as a frame's title.
         l->setObjectName(QStringLiteral("BoxLimiti_Caption"));
         QFont f = l->font();
         f.setBold(true);
         l->setFont(f);
     }},
};

class LetturaPagina : public ::testing::TestWithParam<CasoLettura> {};

TEST_P(LetturaPagina, TrovaIlDifettoDiUnitaOPeso)
{
    const auto pagina = PaginaProva(GetParam().costruisco);
    // Has to hold every unit the rows rely on, for a missing one could let a row that expects no
    // fault pass without testing anything. "pulses" is here both for the bare label and for
    // "Injector pulses", which ends in that word and still must pass.
    const QSet<QString> unita{QStringLiteral("°C"), QStringLiteral("ms"), QStringLiteral("%"), QStringLiteral("rpm"),
                              QStringLiteral("mbar"), QStringLiteral("pulses")};
    // Only the check the row asks for is run, so a page may break the other's rule without
    // failing.
    UnDifettoAtteso(GetParam().grassetto ? DifettiGrassetto(pagina.get()) : DifettiUnita(pagina.get(), unita),
                    GetParam().trovo);
}

INSTANTIATE_TEST_SUITE_P(Casi, LetturaPagina, ::testing::ValuesIn(CasiLettura), NomeCaso<CasoLettura>);

// A plain TEST, so it runs as ControlloPagina, while the table's rows run under
// Casi/ControlloPagina. A test filter has to allow for both.
TEST(ControlloPagina, TogliELaLetteraDiAccessoDalTestoMostrato)
{
    WidgetApp();
    // Holds both uses of the mark: the single one before "rpm" names the access letter and goes
    // away, and the doubled one stands for a real ampersand and comes out as one.
    QPushButton b(QStringLiteral("Señal de &rpm && más"));
    EXPECT_EQ(TestoMostrato(&b), QStringLiteral("Señal de rpm & más"));
}

} // namespace
} // namespace gasecu::test
