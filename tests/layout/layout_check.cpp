#include "tests/layout/layout_check.h"

#include "shell/ui.h"

#include <QAbstractButton>
#include <QFile>
#include <QApplication>
#include <QFontInfo>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QScrollBar>
#include <QTabBar>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QToolButton>
#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace gasecu::test {

namespace {

// Smallest point size a caption may be drawn in and still be read at a glance.
constexpr double PuntiMinimi = 7.0;

QString SenzaAcceleratore(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QString Nome(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const QWidget* p = w->parentWidget(); p && !p->isWindow() && !p->objectName().isEmpty())
        n = p->objectName() + QLatin1Char('/') + n;
    return n;
}

// Widgets whose inside is drawn by Qt itself: checked as one piece.
bool Composto(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w)
        || w->inherits("QCustomPlot");
}

QSize Ingombro(const QFontMetrics& fm, const QString& testo, int flag = 0, int larghezza = 0)
{
    return fm.boundingRect(QRect(0, 0, larghezza, 100000), Qt::AlignLeft | Qt::AlignTop | flag, testo).size();
}

void Stretto(QStringList& d, const QWidget* w, const QString& testo, QSize serve, QSize ha)
{
    d << QStringLiteral("%1 \"%2\" needs %3x%4 px, has %5x%6")
             .arg(Nome(w), testo)
             .arg(serve.width())
             .arg(serve.height())
             .arg(ha.width())
             .arg(ha.height());
}

// A wrapped caption whose line breaks inside brackets: "[giri/" then "min]",
// or "(type" then "3)". The lines as the label lays them out.
void SpezzaParentesi(QStringList& d, const QWidget* w, const QString& testo, int larghezza)
{
    if (larghezza <= 0 || !(testo.contains(QLatin1Char('[')) || testo.contains(QLatin1Char('('))))
        return;
    QTextLayout righe(testo, w->font());
    QTextOption o;
    o.setWrapMode(QTextOption::WordWrap);
    righe.setTextOption(o);
    righe.beginLayout();
    for (QTextLine r = righe.createLine(); r.isValid(); r = righe.createLine())
        r.setLineWidth(larghezza);
    righe.endLayout();
    for (int i = 1; i < righe.lineCount(); ++i) {
        const int inizio = righe.lineAt(i).textStart();
        int dentro = 0, apre = -1;
        for (int k = 0; k < inizio; ++k) {
            const QChar c = testo[k];
            if (c == QLatin1Char('[') || c == QLatin1Char('(')) {
                if (dentro++ == 0)
                    apre = k;
            } else if ((c == QLatin1Char(']') || c == QLatin1Char(')')) && dentro > 0) {
                --dentro;
            }
        }
        // a unit or a short aside; a long one may wrap as any sentence does
        static const QRegularExpression chiusa(QStringLiteral("[\\])]"));
        const qsizetype chiude = testo.indexOf(chiusa, inizio);
        if (dentro > 0 && chiude >= 0 && chiude - apre <= 24) {
            d << QStringLiteral("%1 \"%2\" breaks its line inside brackets, before \"%3\"")
                     .arg(Nome(w), testo, testo.mid(inizio).trimmed());
            return;
        }
    }
}

void ControlloTesto(const QWidget* w, QStringList& d)
{
    const QString testo = TestoMostrato(w);
    if (testo.isEmpty())
        return;
    if (testo.contains(QChar(0x2026)))
        d << QStringLiteral("%1 \"%2\" is cut short").arg(Nome(w), testo);
    if (w->font().pointSizeF() > 0 && w->font().pointSizeF() < PuntiMinimi)
        d << QStringLiteral("%1 \"%2\" is drawn at %3 pt").arg(Nome(w), testo).arg(w->font().pointSizeF());
    const QFontMetrics fm = w->fontMetrics();

    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = c->isEditable();
        o.frame = c->hasFrame();
        o.currentText = c->currentText();
        const QRect r = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        // any of its choices may be the one shown: the widest must fit
        QString piuLargo = testo;
        QSize serve = Ingombro(fm, testo);
        for (int i = 0; i < c->count(); ++i)
            if (const QSize s = Ingombro(fm, c->itemText(i)); s.width() > serve.width()) {
                serve = s;
                piuLargo = c->itemText(i);
            }
        if (serve.width() > r.width() || serve.height() > r.height() + 1)
            Stretto(d, w, piuLargo, serve, r.size());
        return;
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        int rientro = l->indent();
        if (rientro < 0 && l->frameWidth() > 0)
            rientro = fm.horizontalAdvance(QLatin1Char('x')) / 2;
        if (rientro > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
            cr.setWidth(cr.width() - rientro);
        const QSize serve = l->wordWrap() ? Ingombro(fm, testo, Qt::TextWordWrap, cr.width()) : Ingombro(fm, testo);
        if (serve.width() > cr.width() || serve.height() > cr.height() + 1)
            Stretto(d, w, testo, serve, cr.size());
        if (l->wordWrap())
            SpezzaParentesi(d, w, testo, cr.width());
        return;
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.lineWidth = 1;
        o.textAlignment = g->alignment();
        o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            o.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        if (r.left() < 0 || r.right() > g->rect().right())
            Stretto(d, w, testo, r.size(), QSize(g->width() - std::max(r.left(), 0), r.height()));
        return;
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        QStyle::SubElement parte = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(b))
            parte = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(b))
            parte = QStyle::SE_RadioButtonContents;
        QRect cr = b->style()->subElementRect(parte, &o, b);
        if (qobject_cast<const QToolButton*>(b))
            cr = b->rect().adjusted(2, 2, -2, -2);
        if (parte == QStyle::SE_PushButtonContents && !b->icon().isNull())
            cr.setWidth(cr.width() - b->iconSize().width() - 4);
        const QSize serve = Ingombro(fm, testo);
        if (serve.width() > cr.width() || serve.height() > std::min(cr.height(), b->height()) + 1)
            Stretto(d, w, testo, serve, cr.size());
    }
}

// Inside a chart: a plot area to draw in, axis titles no longer than their
// axis, tick labels that do not run into each other.
void ControlloGrafico(const QCustomPlot* cg, QStringList& d)
{
    auto* c = const_cast<QCustomPlot*>(cg);
    c->replot(QCustomPlot::rpImmediateRefresh); // lays the chart out at its size
    for (QCPAxisRect* ar : c->axisRects()) {
        if (!ar->visible())
            continue;
        const QRect r = ar->rect();
        if (r.width() < 40 || r.height() < 30) {
            d << QStringLiteral("%1: its plot area is %2x%3 px").arg(Nome(cg)).arg(r.width()).arg(r.height());
            continue;
        }
        for (QCPAxis* a : ar->axes()) {
            if (!a->visible())
                continue;
            const bool verticale = a->orientation() == Qt::Vertical;
            const int lunghezza = verticale ? r.height() : r.width();
            if (!a->label().isEmpty()) {
                int serve = 0;
                for (const QString& riga : a->label().split(QLatin1Char('\n')))
                    serve = std::max(serve, QFontMetrics(a->labelFont()).horizontalAdvance(riga));
                if (serve > lunghezza)
                    d << QStringLiteral("%1 axis title \"%2\" needs %3 px, has %4")
                             .arg(Nome(cg), a->label())
                             .arg(serve)
                             .arg(lunghezza);
            }
            if (!a->tickLabels())
                continue;
            const QFontMetrics fm(a->tickLabelFont());
            const QVector<double> tacche = a->tickVector();
            const QVector<QString> testi = a->tickVectorLabels();
            double prima = 0;
            QString testoPrima;
            bool una = false;
            for (int i = 0; i < tacche.size() && i < testi.size(); ++i) {
                if (!a->range().contains(tacche[i]) || testi[i].isEmpty())
                    continue;
                const double p = a->coordToPixel(tacche[i]);
                if (una) {
                    const double serve = verticale ? fm.height()
                                                   : (fm.horizontalAdvance(testoPrima) + fm.horizontalAdvance(testi[i])) / 2.0;
                    if (std::abs(p - prima) < serve) {
                        d << QStringLiteral("%1 tick labels \"%2\" and \"%3\" run into each other")
                                 .arg(Nome(cg), testoPrima, testi[i]);
                        break;
                    }
                }
                prima = p;
                testoPrima = testi[i];
                una = true;
            }
        }
    }
}

// The unit a trace's name carries: "P1 [mbar]" is in mbar.
QString UnitaTraccia(const QString& nome)
{
    static const QRegularExpression unita(QStringLiteral("\\[([^\\]]+)\\]\\s*$"));
    const QRegularExpressionMatch m = unita.match(nome);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// What the traces of a chart tell the fitter: each named trace stands in a
// legend shown with the chart, the scale it is drawn to is shown and titled,
// with the unit of its traces, and the traces of one unit on a plot area are
// drawn to one scale, so that none hides another on the same pixels.
// A graph nobody named (a cursor, a marker) is not a trace the fitter reads.
void ControlloTracce(const QCustomPlot* c, QStringList& d)
{
    std::vector<const QCPLegend*> legende;
    for (QCPLayoutElement* e : c->plotLayout()->elements(true))
        if (const auto* l = qobject_cast<const QCPLegend*>(e); l && l->realVisibility() && l->outerRect().isValid()
            && c->rect().contains(l->outerRect()))
            legende.push_back(l);
    // the name QCustomPlot gives a graph nobody named
    static const QRegularExpression senzaNome(QStringLiteral("^Graph \\d+$"));
    for (QCPAxisRect* ar : c->axisRects()) {
        if (!ar->visible())
            continue;
        std::vector<std::pair<QString, const QCPGraph*>> perUnita;
        std::vector<const QCPAxis*> detti; // a scale's fault is told once
        QStringList senzaLegenda;
        for (int i = 0; i < c->graphCount(); ++i) {
            const QCPGraph* g = c->graph(i);
            const QString nome = g->name().trimmed();
            if (!g->realVisibility() || g->keyAxis()->axisRect() != ar || nome.isEmpty() || senzaNome.match(nome).hasMatch())
                continue;
            if (std::none_of(legende.begin(), legende.end(), [g](const QCPLegend* l) { return l->hasItemWithPlottable(g); }))
                senzaLegenda << QLatin1Char('"') + nome + QLatin1Char('"');
            const QCPAxis* y = g->valueAxis();
            const bool detto = std::find(detti.begin(), detti.end(), y) != detti.end();
            detti.push_back(y);
            const QString unita = UnitaTraccia(nome);
            if (!y->visible()) {
                d << QStringLiteral("%1: trace \"%2\" is drawn to a hidden scale").arg(Nome(c), nome);
                continue;
            }
            if (!detto && y->label().trimmed().isEmpty())
                d << QStringLiteral("%1: the scale of \"%2\" has no title").arg(Nome(c), nome);
            else if (!detto && !unita.isEmpty()
                     && (y->label().trimmed() == unita || y->label().trimmed() == QLatin1Char('[') + unita + QLatin1Char(']')))
                d << QStringLiteral("%1: the scale title \"%2\" of \"%3\" is its unit alone, without the name of what it measures [%4]")
                         .arg(Nome(c), y->label(), nome, unita);
            else if (!detto && !unita.isEmpty() && !y->label().contains(QLatin1Char('[') + unita + QLatin1Char(']')))
                d << QStringLiteral("%1: the scale title \"%2\" of \"%3\" has no unit %4")
                         .arg(Nome(c), y->label(), nome, unita);
            if (unita.isEmpty())
                continue;
            for (const auto& [u, altra] : perUnita)
                if (u == unita && altra->valueAxis() != y) {
                    d << QStringLiteral("%1: \"%2\" and \"%3\" are both in %4 but drawn to two scales")
                             .arg(Nome(c), altra->name().trimmed(), nome, unita);
                    break;
                }
            perUnita.emplace_back(unita, g);
        }
        if (!senzaLegenda.isEmpty())
            d << QStringLiteral("%1: no legend names %2").arg(Nome(c), senzaLegenda.join(QStringLiteral(", ")));
        // the time or quantity along a plot area with traces is named as its scales are
        if (!detti.empty())
            for (const QCPAxis* x : ar->axes(QCPAxis::atBottom))
                if (x->visible() && x->tickLabels() && x->label().trimmed().isEmpty())
                    d << QStringLiteral("%1: a plot area's axis along the bottom has no title").arg(Nome(c));
    }
}

// A unit written twice: "M.A.P. [mbar] [mbar]".
bool UnitaDoppia(const QString& t)
{
    static const QRegularExpression due(QStringLiteral(R"(\[([^\]]+)\].*\[\1\]|\]\s*\[)"));
    return due.match(t).hasMatch();
}

double Luminanza(const QColor& c);

// Lines of one scale a glance tells apart: hues well apart (in CIE L*a*b*),
// or light against dark; a dash alone does not do it.
bool DiversiAColpoDOcchio(const QColor& x, const QColor& y)
{
    auto lab = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double r = lin(c.redF()), g = lin(c.greenF()), b = lin(c.blueF());
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047), fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b),
                     fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
        return std::array<double, 3>{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
    };
    const auto a = lab(x), b = lab(y);
    // a grey is told by its lightness, two colours by their hue
    if (std::hypot(a[1], a[2]) < 15 || std::hypot(b[1], b[2]) < 15)
        return std::abs(a[0] - b[0]) >= 25;
    double angolo = std::abs(std::atan2(a[2], a[1]) - std::atan2(b[2], b[1])) * 180 / 3.14159265358979;
    return std::min(angolo, 360 - angolo) >= 30;
}

// What the traces look like: each readable on its plot (3:1 at least, as
// lines on a chart need), those of one scale in colours told apart, the
// scales' titles in the normal weight and with their unit once.
void ControlloAspettoTracce(const QCustomPlot* c, QStringList& d)
{
    static const QRegularExpression senzaNome(QStringLiteral("^Graph \\d+$"));
    for (QCPAxisRect* ar : c->axisRects()) {
        if (!ar->visible())
            continue;
        // the plot area's own colour; a chart without one is white
        const QColor fondo = ar->backgroundBrush().style() != Qt::NoBrush ? ar->backgroundBrush().color() : QColor(Qt::white);
        std::vector<const QCPGraph*> tracce;
        for (int i = 0; i < c->graphCount(); ++i) {
            const QCPGraph* g = c->graph(i);
            const QString nome = g->name().trimmed();
            if (!g->realVisibility() || g->keyAxis()->axisRect() != ar || nome.isEmpty() || senzaNome.match(nome).hasMatch())
                continue;
            tracce.push_back(g);
            const QColor colore = g->lineStyle() == QCPGraph::lsNone ? g->scatterStyle().pen().color() : g->pen().color();
            const double a = Luminanza(colore), b = Luminanza(fondo);
            const double contrasto = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            if (contrasto < 3.0)
                d << QStringLiteral("%1: trace \"%2\" is drawn %3 on %4: contrast %5:1")
                         .arg(Nome(c), nome, colore.name(), fondo.name())
                         .arg(contrasto, 0, 'f', 2);
            if (UnitaDoppia(nome))
                d << QStringLiteral("%1: trace \"%2\" gives its unit twice").arg(Nome(c), nome);
        }
        for (std::size_t i = 0; i < tracce.size(); ++i)
            for (std::size_t j = i + 1; j < tracce.size(); ++j)
                if (tracce[i]->valueAxis() == tracce[j]->valueAxis()
                    && !DiversiAColpoDOcchio(tracce[i]->pen().color(), tracce[j]->pen().color()))
                    d << QStringLiteral("%1: traces \"%2\" (%3) and \"%4\" (%5) share a scale in colours alike")
                             .arg(Nome(c), tracce[i]->name(), tracce[i]->pen().color().name(), tracce[j]->name(),
                                  tracce[j]->pen().color().name());
        for (QCPAxis* a : ar->axes()) {
            if (!a->visible() || a->label().trimmed().isEmpty())
                continue;
            if (UnitaDoppia(a->label()))
                d << QStringLiteral("%1 axis title \"%2\" gives its unit twice").arg(Nome(c), a->label());
            if (QFontInfo(a->labelFont()).bold())
                d << QStringLiteral("%1 axis title \"%2\" is bold, where every other is not").arg(Nome(c), a->label());
        }
    }
}

// A plot area with nothing drawn says why: a trace with a point in sight,
// or a text over it. So does a scale whose traces draw nothing beside
// others that do.
void ControlloAreeVuote(const QCustomPlot* c, QStringList& d)
{
    auto disegna = [](const QCPGraph* g) {
        for (const QCPGraphData& p : *g->data())
            if (std::isfinite(p.value) && g->keyAxis()->range().contains(p.key) && g->valueAxis()->range().contains(p.value))
                return true;
        return false;
    };
    for (QCPAxisRect* ar : c->axisRects()) {
        if (!ar->visible() || ar->rect().width() < 40 || ar->rect().height() < 30)
            continue; // (no room to draw is told apart)
        bool detto = false;
        for (int i = 0; i < c->itemCount() && !detto; ++i)
            if (const auto* t = qobject_cast<const QCPItemText*>(c->item(i)))
                detto = t->realVisibility() && !t->text().trimmed().isEmpty()
                    && (t->clipAxisRect() == ar || t->position->axisRect() == ar);
        bool disegnato = false;
        QStringList nomi, scaleVuote;
        for (QCPAxis* a : ar->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
            bool tracce = false, segnate = false;
            for (int i = 0; i < c->graphCount(); ++i) {
                const QCPGraph* g = c->graph(i);
                if (!g->realVisibility() || g->keyAxis()->axisRect() != ar || g->valueAxis() != a)
                    continue;
                tracce = true;
                segnate = segnate || disegna(g);
                if (!g->name().isEmpty())
                    nomi << QLatin1Char('"') + g->name() + QLatin1Char('"');
            }
            disegnato = disegnato || segnate;
            if (tracce && !segnate && a->visible())
                scaleVuote << QLatin1Char('"') + a->label() + QLatin1Char('"');
        }
        if (detto)
            continue;
        if (!disegnato)
            d << QStringLiteral("%1: a plot area draws nothing and says nothing of why (traces: %2)")
                     .arg(Nome(c), nomi.isEmpty() ? QStringLiteral("none") : nomi.join(QStringLiteral(", ")));
        else if (!scaleVuote.isEmpty())
            d << QStringLiteral("%1: scale %2 draws nothing beside the traces drawn and says nothing of why")
                     .arg(Nome(c), scaleVuote.join(QStringLiteral(", ")));
    }
}

} // namespace

int SegnoTraccia(QCustomPlot* grafico, QCPGraph* traccia)
{
    const QRect area = traccia->keyAxis()->axisRect()->rect();
    // drawn without smoothing: a line lying exactly on another leaves no
    // blended edge that would count as a mark
    const QCP::AntialiasedElements lisce = grafico->antialiasedElements();
    const QCP::AntialiasedElements ruvide = grafico->notAntialiasedElements();
    grafico->setNotAntialiasedElements(QCP::aeAll);
    const QImage con = grafico->toPixmap(grafico->width(), grafico->height()).toImage();
    const bool visibile = traccia->visible();
    traccia->setVisible(false);
    const QImage senza = grafico->toPixmap(grafico->width(), grafico->height()).toImage();
    traccia->setVisible(visibile);
    grafico->setNotAntialiasedElements(ruvide);
    grafico->setAntialiasedElements(lisce);
    grafico->replot(QCustomPlot::rpImmediateRefresh);
    int n = 0;
    const QRect r = area.intersected(con.rect()).intersected(senza.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = con.pixel(x, y), q = senza.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 30 ? 1 : 0;
        }
    return n;
}

namespace {

// Every trace with points in view leaves a mark of its colour on its plot
// area: one lying under another (two equal values), or on the axis line,
// cannot be found by the fitter although the legend names it.
void ControlloSegniTracce(const QCustomPlot* cg, QStringList& d)
{
    auto* c = const_cast<QCustomPlot*>(cg);
    static const QRegularExpression senzaNome(QStringLiteral("^Graph \\d+$"));
    std::vector<const QCPGraph*> tracce;
    for (int i = 0; i < c->graphCount(); ++i) {
        const QCPGraph* g = c->graph(i);
        const QString nome = g->name().trimmed();
        if (!g->realVisibility() || nome.isEmpty() || senzaNome.match(nome).hasMatch() || !g->keyAxis()->axisRect()->visible())
            continue;
        // a line long enough to be looked for: a few points at the start of
        // the time axis are a dot yet
        double primo = 0, ultimo = 0;
        int dentro = 0;
        for (const QCPGraphData& p : *g->data())
            if (std::isfinite(p.value) && g->keyAxis()->range().contains(p.key) && g->valueAxis()->range().contains(p.value)) {
                const double x = g->keyAxis()->coordToPixel(p.key);
                primo = dentro == 0 ? x : std::min(primo, x);
                ultimo = dentro == 0 ? x : std::max(ultimo, x);
                ++dentro;
            }
        if (dentro >= 2 && ultimo - primo >= 20)
            tracce.push_back(g);
    }
    for (const QCPGraph* g : tracce) {
        // on the axis line: a value at the very end of its scale
        const QRect area = g->keyAxis()->axisRect()->rect();
        bool sulBordo = true;
        for (const QCPGraphData& p : *g->data())
            if (std::isfinite(p.value) && g->keyAxis()->range().contains(p.key)) {
                const double y = g->valueAxis()->coordToPixel(p.value);
                sulBordo = sulBordo && (std::abs(y - area.top()) < 1.5 || std::abs(y - area.bottom()) < 1.5);
            }
        if (sulBordo)
            d << QStringLiteral("%1: trace \"%2\" lies on the edge of its plot").arg(Nome(cg), g->name());
        else if (SegnoTraccia(c, const_cast<QCPGraph*>(g)) < 3)
            d << QStringLiteral("%1: trace \"%2\" leaves no mark on the plot, another covers it").arg(Nome(cg), g->name());
    }
}

// The colour a widget's text is drawn on: the nearest one up that fills
// its own background.
QColor ColoreDietro(const QWidget* w)
{
    for (const QWidget* a = w; a; a = a->parentWidget())
        if (a->autoFillBackground() || a->isWindow())
            return a->palette().color(a->isEnabled() ? QPalette::Active : QPalette::Disabled, a->backgroundRole());
    return Qt::white;
}

double Luminanza(const QColor& c)
{
    auto canale = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * canale(c.redF()) + 0.7152 * canale(c.greenF()) + 0.0722 * canale(c.blueF());
}

// Text greyed on a coloured ground: what a disabled caption looks like on a
// page's blue, which nobody can read.
void ControlloContrasto(const QWidget* w, QStringList& d)
{
    const bool disegnaSulGenitore = qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w)
        || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QGroupBox*>(w);
    if (!disegnaSulGenitore || w->isEnabled() || TestoMostrato(w).trimmed().isEmpty())
        return;
    const QColor testo = w->palette().color(QPalette::Disabled, w->foregroundRole());
    const QColor dietro = qobject_cast<const QGroupBox*>(w) && w->parentWidget() ? ColoreDietro(w->parentWidget())
                                                                                 : ColoreDietro(w);
    if (dietro.hsvSaturationF() < 0.15)
        return; // greyed on white or grey is how a control says it is off
    const double a = Luminanza(testo), b = Luminanza(dietro);
    const double contrasto = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    if (contrasto < 3.0)
        d << QStringLiteral("%1 \"%2\" is greyed %3 on %4: contrast %5:1")
                 .arg(Nome(w), TestoMostrato(w), testo.name(), dietro.name())
                 .arg(contrasto, 0, 'f', 1);
}

// A picture drawn for one size and stretched to another is blurred.
void ControlloImmagine(const QWidget* w, QStringList& d)
{
    const auto* l = qobject_cast<const QLabel*>(w);
    if (!l || !l->hasScaledContents() || l->pixmap().isNull())
        return;
    const QSize ha = l->pixmap().deviceIndependentSize().toSize();
    const QSize mostro = l->contentsRect().size();
    if (std::abs(ha.width() - mostro.width()) > 2 || std::abs(ha.height() - mostro.height()) > 2)
        d << QStringLiteral("%1: a picture drawn at %2x%3 px is stretched to %4x%5")
                 .arg(Nome(w))
                 .arg(ha.width())
                 .arg(ha.height())
                 .arg(mostro.width())
                 .arg(mostro.height());
}

// A grid shows every row it holds, or a scroll bar to reach them.
void ControlloGriglia(const QWidget* w, QStringList& d)
{
    const auto* t = qobject_cast<const QTableView*>(w);
    if (!t || !t->model())
        return;
    const int righe = t->model()->rowCount(t->rootIndex());
    const int altezza = t->viewport()->height();
    int intere = 0, fine = 0;
    for (int r = 0; r < righe; ++r) {
        if (t->isRowHidden(r))
            continue;
        fine += t->rowHeight(r);
        if (fine <= altezza + 1)
            ++intere;
    }
    int mostrate = 0;
    for (int r = 0; r < righe; ++r)
        mostrate += t->isRowHidden(r) ? 0 : 1;
    if (intere >= mostrate)
        return;
    const QScrollBar* barra = t->verticalScrollBar();
    const bool scorre = barra && barra->isVisible() && barra->maximum() > barra->minimum();
    if (!scorre) {
        d << QStringLiteral("%1 shows %2 of its %3 rows, with no scroll bar").arg(Nome(w)).arg(intere).arg(mostrate);
        return;
    }
    // the room left empty below it, down to what stands under it or the bottom of its parent
    const QWidget* p = w->parentWidget();
    if (!p)
        return;
    int sotto = p->contentsRect().bottom();
    for (const QObject* o : p->children()) {
        const auto* f = qobject_cast<const QWidget*>(o);
        if (!f || f == w || f->isWindow() || !f->isVisible() || f->geometry().contains(w->geometry()))
            continue;
        if (f->y() > w->geometry().bottom() && f->x() < w->geometry().right() && f->geometry().right() > w->x())
            sotto = std::min(sotto, f->y() - 1);
    }
    if (sotto - w->geometry().bottom() >= fine - altezza)
        d << QStringLiteral("%1 shows %2 of its %3 rows, with room for all of them below it")
                 .arg(Nome(w))
                 .arg(intere)
                 .arg(mostrate);
}

// What may lie under another widget: a picture, an empty frame or an empty
// label that holds the other whole and is drawn first.
bool Sfondo(const QWidget* sotto, const QWidget* sopra)
{
    return TestoMostrato(sotto).isEmpty() && sotto->geometry().contains(sopra->geometry());
}

// A panel opened over the page: it fills its own background and holds its
// own controls, so what lies under it is covered, not run into.
bool PannelloSopra(const QWidget* sopra)
{
    if (!sopra->autoFillBackground() || Composto(sopra))
        return false;
    for (const QObject* o : sopra->children())
        if (const auto* f = qobject_cast<const QWidget*>(o); f && !f->isWindow() && f->isVisible())
            return true;
    return false;
}

void Visito(const QWidget* w, QStringList& d)
{
    ControlloTesto(w, d);
    ControlloContrasto(w, d);
    ControlloImmagine(w, d);
    ControlloGriglia(w, d);
    if (const auto* c = qobject_cast<const QCustomPlot*>(w)) {
        ControlloGrafico(c, d);
        ControlloTracce(c, d);
        ControlloSegniTracce(c, d);
        ControlloAspettoTracce(c, d);
        ControlloAreeVuote(c, d);
    }
    if (Composto(w))
        return;
    std::vector<const QWidget*> figli;
    for (const QObject* o : w->children()) {
        const auto* f = qobject_cast<const QWidget*>(o);
        if (!f || f->isWindow() || !f->isVisible() || f->width() <= 0 || f->height() <= 0)
            continue;
        figli.push_back(f);
    }
    for (std::size_t i = 0; i < figli.size(); ++i) {
        const QWidget* f = figli[i];
        if (!w->rect().contains(f->geometry()))
            d << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 lies outside %7 (%8x%9)")
                     .arg(Nome(f), TestoMostrato(f))
                     .arg(f->x())
                     .arg(f->y())
                     .arg(f->width())
                     .arg(f->height())
                     .arg(Nome(w))
                     .arg(w->width())
                     .arg(w->height());
        for (std::size_t j = i + 1; j < figli.size(); ++j) {
            const QWidget* g = figli[j]; // drawn after f, so over it
            // a chart laid over another (an inset) leaves the other's legend in sight
            if (const auto* sotto = qobject_cast<const QCustomPlot*>(f); sotto && qobject_cast<const QCustomPlot*>(g))
                for (QCPLayoutElement* e : sotto->plotLayout()->elements(true))
                    if (const auto* l = qobject_cast<const QCPLegend*>(e); l && l->realVisibility() && l->itemCount() > 0
                        && l->outerRect().translated(f->pos()).intersects(g->geometry()))
                        d << QStringLiteral("%1 covers the legend of %2").arg(Nome(g), Nome(f));
            const QRect in = f->geometry().intersected(g->geometry());
            if (in.width() <= 1 || in.height() <= 1 || Sfondo(f, g) || PannelloSopra(g))
                continue;
            d << QStringLiteral("%1 \"%2\" and %3 \"%4\" overlap by %5x%6 px")
                     .arg(Nome(f), TestoMostrato(f), Nome(g), TestoMostrato(g))
                     .arg(in.width())
                     .arg(in.height());
        }
        Visito(f, d);
    }
}

} // namespace

namespace {

QRect NellaFinestra(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// b stands before a as the fitter reads: a row higher, or left of it in its
// row. A group (a box, a panel, a card) is read whole where it stands: two
// controls are placed by what holds each under the nearest holder of both.
bool Prima(const QWidget* b, const QWidget* a)
{
    if (b->isAncestorOf(a) || a->isAncestorOf(b))
        return b->isAncestorOf(a) && a != b;
    const QWidget* gb = b;
    while (gb->parentWidget() && !gb->parentWidget()->isAncestorOf(a))
        gb = gb->parentWidget();
    const QWidget* ga = a;
    while (ga->parentWidget() && ga->parentWidget() != gb->parentWidget())
        ga = ga->parentWidget();
    const QRect rb = NellaFinestra(gb), ra = NellaFinestra(ga);
    const bool unaRiga = rb.top() <= ra.bottom() && ra.top() <= rb.bottom();
    return unaRiga ? rb.left() < ra.left() : rb.top() < ra.top();
}

} // namespace

QList<QWidget*> ControlliInOrdineDiLettura(QWidget* pagina)
{
    QList<QWidget*> c;
    for (QWidget* w : pagina->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        bool dentro = false; // a part of a control Qt draws whole (a grid's view)
        for (const QWidget* p = w->parentWidget(); p && p != pagina; p = p->parentWidget())
            dentro = dentro || Composto(p);
        if (!dentro)
            c << w;
    }
    // each after all that stand before it; the highest, then leftmost, where that decides nothing
    QList<QWidget*> ordine;
    while (!c.isEmpty()) {
        qsizetype scelto = -1;
        for (qsizetype i = 0; i < c.size(); ++i) {
            const bool libero = std::none_of(c.begin(), c.end(), [&](const QWidget* w) { return Prima(w, c[i]); });
            const QRect r = NellaFinestra(c[i]);
            if (libero && (scelto < 0 || r.top() < NellaFinestra(c[scelto]).top()
                           || (r.top() == NellaFinestra(c[scelto]).top() && r.left() < NellaFinestra(c[scelto]).left())))
                scelto = i;
        }
        ordine << c.takeAt(scelto < 0 ? 0 : scelto);
    }
    return ordine;
}

QString TabControMano(const QWidget* da, const QWidget* a)
{
    if (!da || !a || !Prima(a, da))
        return {};
    return QStringLiteral("Tab goes from %1 \"%2\" back to %3 \"%4\"").arg(Nome(da), TestoMostrato(da), Nome(a), TestoMostrato(a));
}

QStringList DifettiOrdineTab(QWidget* pagina)
{
    QStringList d;
    const QList<QWidget*> controlli = ControlliInOrdineDiLettura(pagina);
    if (controlli.isEmpty())
        return d;
    QWidget* primo = controlli.front();
    primo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (QApplication::focusWidget() != primo) {
        d << QStringLiteral("%1 \"%2\" does not take the keys").arg(Nome(primo), TestoMostrato(primo));
        return d;
    }
    QList<QWidget*> giro{primo};
    // round the whole window once at most: its own controls outside the page too
    for (int i = 0; i < 200; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (!f)
            break;
        QTest::keyClick(f, Qt::Key_Tab);
        QWidget* ora = QApplication::focusWidget();
        if (!ora || ora == primo)
            break;
        if (pagina->isAncestorOf(ora) && !giro.contains(ora))
            giro << ora;
    }
    for (qsizetype i = 1; i < giro.size(); ++i)
        if (const QString f = TabControMano(giro[i - 1], giro[i]); !f.isEmpty())
            d << f;
    for (QWidget* w : controlli) {
        // a grid's cell may take the keys in a box laid over it
        const QRect r = NellaFinestra(w);
        const bool raggiunto = std::any_of(giro.begin(), giro.end(), [&](const QWidget* f) {
            return f == w || w->isAncestorOf(f) || r.contains(NellaFinestra(f).center());
        });
        if (!raggiunto)
            d << QStringLiteral("Tab never reaches %1 \"%2\"").arg(Nome(w), TestoMostrato(w));
    }
    return d;
}

namespace {

// The control Tab gives the keys to after w, as Qt walks the focus chain.
QWidget* ProssimoConTab(QWidget* w)
{
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if (n->window() == w->window() && n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus)
            && !n->focusProxy())
            return n;
    return nullptr;
}

} // namespace

// The page's way out in sight, by the names it goes by: its Exit, and Exit
// or Cancel of a step; the lowest when there are several.
QPushButton* EsciInVista(QWidget* pagina)
{
    QPushButton* esci = nullptr;
    for (QPushButton* b : pagina->findChildren<QPushButton*>())
        for (const char* n : {"Esci", "EsciTar", "EsciF", "AnnullaNF"})
            if (b->objectName() == QLatin1String(n) && b->isVisible()
                && (!esci || NellaFinestra(b).top() > NellaFinestra(esci).top()))
                esci = b;
    return esci;
}

QStringList DifettiRigaInBasso(QWidget* pagina)
{
    QStringList d;
    QPushButton* esci = EsciInVista(pagina);
    if (!esci)
        return d;
    const QRect re = NellaFinestra(esci);
    QList<QPushButton*> riga;
    for (QPushButton* b : pagina->findChildren<QPushButton*>()) {
        const QRect r = NellaFinestra(b);
        if (b->isVisible() && b->parentWidget() == esci->parentWidget() && r.top() <= re.bottom() && re.top() <= r.bottom())
            riga << b;
    }
    std::sort(riga.begin(), riga.end(), [](const QWidget* a, const QWidget* b) { return NellaFinestra(a).left() < NellaFinestra(b).left(); });
    if (!QFontInfo(esci->font()).bold())
        d << QStringLiteral("%1 \"%2\" is not bold").arg(Nome(esci), TestoMostrato(esci));
    // a step of the guided set-up reads Back, Exit, Next as its arrows point;
    // a question's row Save, No, Cancel
    const bool passo = std::any_of(riga.begin(), riga.end(), [](const QWidget* b) {
        return b->objectName() == QLatin1String("IndietroTar") || b->objectName() == QLatin1String("NoF")
            || b->objectName() == QLatin1String("AvantiTar");
    });
    if (!passo && riga.front() != esci)
        d << QStringLiteral("%1 \"%2\" is not at the left end of its row: %3 \"%4\" stands left of it")
                 .arg(Nome(esci), TestoMostrato(esci), Nome(riga.front()), TestoMostrato(riga.front()));
    for (QPushButton* b : riga) {
        if (b->height() != esci->height())
            d << QStringLiteral("%1 \"%2\" is %3 px tall beside %4 \"%5\", %6 px")
                     .arg(Nome(b), TestoMostrato(b))
                     .arg(b->height())
                     .arg(Nome(esci), TestoMostrato(esci))
                     .arg(esci->height());
        if (b != esci && QFontInfo(b->font()).bold() != QFontInfo(esci->font()).bold())
            d << QStringLiteral("%1 \"%2\" is not drawn in the weight of %3 \"%4\"")
                     .arg(Nome(b), TestoMostrato(b), Nome(esci), TestoMostrato(esci));
    }
    // a second row of the page's buttons just above it, in their type and
    // size, reads as the row split in two: it belongs in the row
    if (riga.size() == 1)
        for (const QPushButton* b : pagina->findChildren<QPushButton*>()) {
            const QRect r = NellaFinestra(b);
            if (b != esci && b->isVisible() && b->parentWidget() == esci->parentWidget() && b->size() == esci->size()
                && QFontInfo(b->font()).bold() && r.bottom() < re.top() && re.top() - r.bottom() < esci->height()) {
                d << QStringLiteral("%1 \"%2\" stands in a row of its own above %3 \"%4\", not in the bottom row")
                         .arg(Nome(b), TestoMostrato(b), Nome(esci), TestoMostrato(esci));
                break;
            }
        }
    // Tab along the row, over the buttons that take it
    QList<QPushButton*> attivi;
    for (QPushButton* b : riga)
        if (b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            attivi << b;
    for (qsizetype i = 1; i < attivi.size(); ++i)
        if (QWidget* dopo = ProssimoConTab(attivi[i - 1]); dopo != attivi[i])
            d << QStringLiteral("Tab goes from %1 \"%2\" to %3, not to %4 \"%5\" on its right")
                     .arg(Nome(attivi[i - 1]), TestoMostrato(attivi[i - 1]),
                          dopo ? Nome(dopo) + QStringLiteral(" \"") + TestoMostrato(dopo) + QLatin1Char('"') : QStringLiteral("nothing"),
                          Nome(attivi[i]), TestoMostrato(attivi[i]));
    return d;
}

QStringList DifettiControlliSopraLaRiga(QWidget* pagina)
{
    QStringList d;
    const QPushButton* esci = EsciInVista(pagina);
    if (!esci)
        return d;
    QWidget* fondo = esci->parentWidget();
    const int riga = esci->y();
    // a page drawn by hand has its row where every such page has it
    if (pagina->property("alDisegno").toBool() && fondo == pagina
        && std::abs(pagina->height() - int(1.2 * esci->height()) - riga) > 2)
        d << QStringLiteral("the bottom row stands %1 px above the page's bottom, not %2 px as on every page")
                 .arg(pagina->height() - esci->geometry().bottom() - 1)
                 .arg(int(1.2 * esci->height()) - esci->height());
    if (pagina->property("alDisegno").toBool() && esci->size() != QSize(Twip(1695), Twip(495)))
        d << QStringLiteral("%1 \"%2\" is %3x%4 px, not the page buttons' %5x%6")
                 .arg(Nome(esci), TestoMostrato(esci))
                 .arg(esci->width())
                 .arg(esci->height())
                 .arg(Twip(1695))
                 .arg(Twip(495));
    // what shows above the row: the background, the row and empty captions show nothing
    std::vector<QRect> pezzi;
    std::vector<QString> nomi;
    QRect blocco;
    for (const QWidget* w : fondo->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->objectName() == QLatin1String("SfondoFinestre")
            || (w->width() >= fondo->width() * 9 / 10 && w->height() >= fondo->height() * 9 / 10)
            || w->y() >= riga)
            continue;
        if (const auto* l = qobject_cast<const QLabel*>(w); l && TestoMostrato(l).trimmed().isEmpty() && l->pixmap().isNull())
            continue;
        // a chart beside the row reaches down to it
        const QRect r = w->geometry().intersected(QRect(0, 0, fondo->width(), riga));
        pezzi.push_back(r);
        nomi.push_back(Nome(w));
        blocco |= r;
    }
    if (pezzi.empty() || riga < 1)
        return d;
    // one block: no wide band of bare background across it
    std::vector<std::size_t> ordine(pezzi.size());
    for (std::size_t i = 0; i < ordine.size(); ++i)
        ordine[i] = i;
    std::sort(ordine.begin(), ordine.end(), [&](std::size_t a, std::size_t b) { return pezzi[a].top() < pezzi[b].top(); });
    std::size_t sopra = ordine.front();
    for (const std::size_t i : ordine) {
        if (const int vuoto = pezzi[i].top() - pezzi[sopra].bottom() - 1; vuoto > riga / 4) {
            d << QStringLiteral("%1 px of bare background between the bottom of %2 and %3, above the bottom row")
                     .arg(vuoto)
                     .arg(nomi[sopra], nomi[i]);
            return d;
        }
        if (pezzi[i].bottom() > pezzi[sopra].bottom())
            sopra = i;
    }
    // in the middle of the room above the row, not bunched under the page's top
    const int alto = blocco.top(), basso = riga - blocco.bottom() - 1;
    if (std::abs(alto - basso) > riga / 5)
        d << QStringLiteral("the controls stand %1 px under the page's top and %2 px above its bottom row, not in the middle")
                 .arg(alto)
                 .arg(basso);
    return d;
}

bool FissoCarattere()
{
    QFont f(QStringLiteral("DejaVu Sans"), 9);
    QApplication::setFont(f);
    return QFontInfo(f).family() == QStringLiteral("DejaVu Sans");
}

QString TestoMostrato(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        const bool ricco =
            l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        return ricco ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return SenzaAcceleratore(g->title());
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return SenzaAcceleratore(b->text());
    return {};
}

QStringList DifettiUnita(const QWidget* radice, const QSet<QString>& unita)
{
    QStringList d;
    if (!radice || !radice->isVisible())
        return d;
    // a symbol after the name, with or without the colon: "Inj. 1 ms", "Maximum error % :"
    // (each expression made once: a page has hundreds of texts)
    static const QRegularExpression parola(QStringLiteral("^\\p{L}{3,}$"));
    std::vector<std::pair<QString, QRegularExpression>> finali;
    for (const QString& u : unita) {
        if (u.isEmpty() || u.contains(parola))
            continue; // a word ("pulses") is a unit only alone
        finali.emplace_back(u, QRegularExpression(QStringLiteral("\\s%1\\s*:?$").arg(QRegularExpression::escape(u))));
    }
    auto finale = [&finali](const QString& t) -> QString {
        for (const auto& [u, e] : finali)
            if (t.contains(e))
                return u;
        return {};
    };
    QList<const QWidget*> tutti;
    tutti << radice;
    for (const QWidget* w : radice->findChildren<QWidget*>())
        tutti << w;
    for (const QWidget* w : tutti) {
        if (!w->isVisible() || qobject_cast<const QPushButton*>(w))
            continue;
        QStringList testi{TestoMostrato(w)};
        if (const auto* t = qobject_cast<const QTableView*>(w); t && t->model())
            for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical})
                for (int i = 0; i < (o == Qt::Horizontal ? t->model()->columnCount() : t->model()->rowCount()); ++i)
                    testi << t->model()->headerData(i, o).toString();
        for (QString t : testi) {
            t = t.simplified();
            if (t.isEmpty() || t.size() > 60)
                continue;
            QString senzaDuePunti = t;
            static const QRegularExpression duePunti(QStringLiteral("\\s*:$"));
            senzaDuePunti.remove(duePunti);
            if (UnitaDoppia(t))
                d << QStringLiteral("%1 \"%2\" gives its unit twice").arg(Nome(w), t);
            else if (unita.contains(senzaDuePunti))
                d << QStringLiteral("%1 \"%2\" is a bare unit, not [%2]").arg(Nome(w), senzaDuePunti);
            else if (const QString u = finale(t); !u.isEmpty() && !t.endsWith(QLatin1Char('.')))
                d << QStringLiteral("%1 \"%2\" ends in the bare unit %3, not [%3]").arg(Nome(w), t, u);
        }
    }
    return d;
}

QStringList DifettiGrassetto(const QWidget* radice)
{
    QStringList d;
    if (!radice || !radice->isVisible())
        return d;
    for (const QWidget* w : radice->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w)
                                 || qobject_cast<const QRadioButton*>(w)))
            continue;
        const QString t = TestoMostrato(w).simplified();
        if (t.isEmpty() || !QFontInfo(w->font()).bold())
            continue;
        // a frame's or the page's title, a message line: each its own
        static const QRegularExpression suo(QStringLiteral("_Caption$|^Titolo|^lblTitle$|^Segnalazione|^Msg|^SegnaloDisab$"));
        if (suo.match(w->objectName()).hasMatch())
            continue;
        d << QStringLiteral("%1 \"%2\" is bold").arg(Nome(w), t);
    }
    return d;
}

QStringList DifettiImpaginazione(const QWidget* radice)
{
    QStringList d;
    if (radice && radice->isVisible())
        Visito(radice, d);
    return d;
}

QString DidascaliaMancante(const QWidget* box)
{
    if (!box || !box->isVisible())
        return {};
    if (const auto* t = qobject_cast<const QTreeView*>(box); t && !t->isHeaderHidden() && t->model()
        && !t->model()->headerData(0, Qt::Horizontal).toString().trimmed().isEmpty())
        return {};
    if (const auto* t = qobject_cast<const QTableView*>(box); t && t->horizontalHeader()->isVisible() && t->model()
        && !t->model()->headerData(0, Qt::Horizontal).toString().trimmed().isEmpty())
        return {};
    const QWidget* finestra = box->window();
    const QRect b = NellaFinestra(box);
    // a caption a line or so above, over the box's start, or just before its
    // first line (a label beside a tall list's foot names something else)
    const int riga = std::max(QFontMetrics(box->font()).height(), 12);
    for (const QLabel* l : finestra->findChildren<QLabel*>()) {
        if (l == box || !l->isVisible() || TestoMostrato(l).trimmed().isEmpty())
            continue;
        const QRect r = NellaFinestra(l);
        const bool sopra = r.bottom() <= b.top() + 2 && b.top() - r.bottom() <= riga && r.left() < b.right()
            && r.right() > b.left() && std::abs(r.left() - b.left()) <= b.width() / 2;
        const bool prima = r.right() <= b.left() + 2 && b.left() - r.right() <= 3 * riga && r.top() < b.top() + riga
            && r.bottom() > b.top();
        if (sopra || prima)
            return {};
    }
    // the box right above it, which it fills (a folder tree under the
    // destination's path), names them both
    for (const QWidget* w : finestra->findChildren<QWidget*>()) {
        const auto* l = qobject_cast<const QLabel*>(w);
        if (w == box || !w->isVisible() || !(qobject_cast<const QLineEdit*>(w) || (l && l->frameShape() != QFrame::NoFrame)))
            continue;
        const QRect r = NellaFinestra(w);
        if (r.bottom() <= b.top() + 2 && b.top() - r.bottom() <= riga && r.left() < b.right() && r.right() > b.left()
            && std::abs(r.left() - b.left()) <= riga && DidascaliaMancante(w).isEmpty())
            return {};
    }
    return QStringLiteral("%1 (%2) has no caption above it or before it saying what it holds")
        .arg(box->objectName(), QString::fromLatin1(box->metaObject()->className()));
}

QString UnitaNonMostrata(const QWidget* box, const QString& unita)
{
    const QString u = unita.trimmed();
    if (u.isEmpty() || !box->isVisible())
        return {};
    const QString segno = QLatin1Char('[') + u + QLatin1Char(']');
    if (TestoMostrato(box).contains(segno))
        return {};
    const QWidget* finestra = box->window();
    const QRect b = NellaFinestra(box);
    // the nearest label on each side: a caption far along the row or down
    // the page names something else
    const int lontano = std::max(finestra->width() / 4, 1);
    const QLabel* vicino[4] = {};
    int distanza[4] = {lontano, 3 * b.height() + 4, 3 * b.height() + 4, 3 * b.height() + 4};
    for (const QLabel* l : finestra->findChildren<QLabel*>()) {
        if (l == box || !l->isVisible() || TestoMostrato(l).trimmed().isEmpty())
            continue;
        const QRect r = NellaFinestra(l);
        const bool riga = r.top() <= b.bottom() && r.bottom() >= b.top();
        const bool colonna = r.left() <= b.right() && r.right() >= b.left();
        constexpr int fuori = -100; // not on that side
        const int d[4] = {riga && r.right() <= b.left() + 2 ? b.left() - r.right() : fuori,
                          riga && r.left() >= b.right() - 2 ? r.left() - b.right() : fuori,
                          colonna && r.bottom() <= b.top() + 2 ? b.top() - r.bottom() : fuori,
                          colonna && r.top() >= b.bottom() - 2 ? r.top() - b.bottom() : fuori};
        for (int k = 0; k < 4; ++k)
            if (d[k] >= -2 && d[k] < distanza[k]) {
                distanza[k] = d[k];
                vicino[k] = l;
            }
    }
    QStringList visti;
    for (const QLabel* l : vicino) {
        if (!l)
            continue;
        if (TestoMostrato(l).contains(segno))
            return {};
        visti << QLatin1Char('"') + TestoMostrato(l).simplified() + QLatin1Char('"');
    }
    return QStringLiteral("%1 shows its value without %2 (beside it: %3)")
        .arg(box->objectName(), segno, visti.isEmpty() ? QStringLiteral("nothing") : visti.join(QStringLiteral(", ")));
}

std::vector<VoceLingua> VociFile(const QString& percorso)
{
    std::vector<VoceLingua> voci;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return voci;
    QString sezione;
    for (QString riga : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        riga = riga.trimmed();
        if (riga.startsWith(QLatin1Char('[')) && riga.endsWith(QLatin1Char(']'))) {
            sezione = riga.mid(1, riga.size() - 2).trimmed();
            continue;
        }
        const qsizetype uguale = riga.indexOf(QLatin1Char('='));
        if (uguale <= 0 || riga.startsWith(QLatin1Char(';')) || sezione.isEmpty())
            continue;
        QString v = riga.mid(uguale + 1).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        voci.push_back({sezione, riga.left(uguale).trimmed(), v});
    }
    return voci;
}

} // namespace gasecu::test
