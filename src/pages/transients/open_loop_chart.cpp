/*
 * Draws the correction curve against engine speed, with live samples behind it, and lets the mouse
 * change a point's height. Lambda samples use the left axis; the curves, cursors and quantity
 * samples share the right one. caricoCurve fills the curves from the parameter image, while a drag
 * changes just the plotted data. A press picks a point, moves shift it, and the release hands its
 * index and value to the page through puntoRilasciato, so the records stay untouched here. The
 * mouse handlers do nothing unless attivo is set and returns true.
 */
#include "pages/transients/open_loop_chart.h"

#include "params/records.h"
#include "shell/conversions.h"

#include <cmath>
#include <limits>

namespace gasecu {

namespace {
// QCustomPlot breaks a line at NaN, so an absent point leaves a gap; puntoVicino skips it as well,
// so it can't be picked.
constexpr double Assente = std::numeric_limits<double>::quiet_NaN();
constexpr int Raggio = 5; // pixels
const QColor Blu(0, 0, 255);
} // namespace

GraficoOpenLoop::GraficoOpenLoop(QWidget* genitore) : QCustomPlot(genitore)
{
    setObjectName(QStringLiteral("GraficoLambda"));
    yAxis->setRange(-200, 1200);
    yAxis2->setVisible(true);
    yAxis2->setTickLabelColor(Blu);
    yAxis2->setLabelColor(Blu);
    // The first record's limits scale the right axis for all sixteen points, and muovo clamps
    // drags to that scale. Min and max are taken because the limits may be stored in descending
    // order.
    const Parametro& p = ImmagineParametri.CurvaOL[0];
    yAxis2->setRange(std::min(p.Minimo, p.Massimo), std::max(p.Minimo, p.Massimo));
    vivo_ = addGraph(xAxis, yAxis);
    curva_ = addGraph(xAxis, yAxis2);
    curva_->setPen(QPen(Blu, 2));
    curva_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 6));
    letta_ = addGraph(xAxis, yAxis2);
    letta_->setPen(QPen(Blu, 1, Qt::DashLine));
    cursore_ = addGraph(xAxis, yAxis2);
    cursore_->setLineStyle(QCPGraph::lsNone);
    cursore_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Blu), QBrush(Blu), 9));
    cursore_->setVisible(false);
    giri_ = addGraph(xAxis, yAxis2);
    giri_->setPen(QPen(Qt::black));
    giri_->setVisible(false);
    quantita_ = addGraph(xAxis, yAxis2);
    quantita_->setLineStyle(QCPGraph::lsNone);
    quantita_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(0, 128, 0), 3));
    etichetta_ = new QLabel(this);
    etichetta_->setObjectName(QStringLiteral("PicLabel"));
    etichetta_->setTextFormat(Qt::PlainText);
    etichetta_->hide();
    connect(this, &QCustomPlot::mousePress, this, &GraficoOpenLoop::premo);
    connect(this, &QCustomPlot::mouseMove, this, &GraficoOpenLoop::muovo);
    connect(this, &QCustomPlot::mouseRelease, this, &GraficoOpenLoop::rilascio);
}

// Seventeen breakpoints bound sixteen cells, hence index 16 for the end of the scale. If the last
// breakpoint isn't above the first, the previous range stays.
void GraficoOpenLoop::caricoCurve()
{
    const auto& m = ImmagineParametri;
    const double primo = m.AsseGiri[0].Valore, ultimo = m.AsseGiri[16].Valore;
    if (ultimo > primo)
        xAxis->setRange(primo, ultimo);
    QVector<double> x(16), y(16), yl(16);
    for (int i = 0; i < 16; ++i) {
        const Parametro& p = m.CurvaOL[i];
        x[i] = Arrotondo(m.PuntiMediGiri[i].Valore, 0);
        // -1 marks a missing value even where the limits would admit it.
        auto valido = [&p](double v) {
            return v != -1 && v >= std::min(p.Minimo, p.Massimo) && v <= std::max(p.Minimo, p.Massimo);
        };
        y[i] = valido(p.Valore) ? p.Valore : Assente;
        yl[i] = valido(p.ValoreLetto) ? p.ValoreLetto : Assente;
    }
    // The true flag promises QCustomPlot that the keys already ascend, so the mid-points must be
    // in rising order.
    curva_->setData(x, y, true);
    letta_->setData(x, yl, true);
    replot();
}

// Also brings the lambda scale back down, since puntoLambda can only raise it. The replot comes
// from caricoCurve.
void GraficoOpenLoop::cancello()
{
    yAxis->setRange(-200, 1200);
    vivo_->data()->clear();
    quantita_->data()->clear();
    caricoCurve();
}

void GraficoOpenLoop::giri(double n)
{
    const QCPRange r = yAxis2->range();
    // Two points with the same key give a vertical line. It spans the percent range as it is at
    // this call.
    giri_->setData({n, n}, {r.lower, r.upper}, true);
    giri_->setVisible(true);
    replot(QCustomPlot::rpQueuedReplot);
}

void GraficoOpenLoop::puntoLambda(double n, double lambda)
{
    // With the top at 1200, a sample of 1234 gives (12 + 1) * 100 = 1300; a sample of exactly 1300
    // then fits and changes nothing.
    if (lambda > yAxis->range().upper)
        yAxis->setRangeUpper((std::floor(lambda / 100) + 1) * 100);
    // QCPGraph keeps its data sorted by key, so the trace joins samples in order of engine speed,
    // not of arrival.
    vivo_->addData(n, lambda);
    replot(QCustomPlot::rpQueuedReplot);
}

void GraficoOpenLoop::puntoQuantita(double n, double percento)
{
    quantita_->addData(n, percento);
    replot(QCustomPlot::rpQueuedReplot);
}

double GraficoOpenLoop::valorePunto(int punto) const
{
    // at() returns constEnd for an index out of range, which becomes NaN here.
    auto it = curva_->data()->at(punto);
    return it == curva_->data()->constEnd() ? Assente : it->value;
}

QPointF GraficoOpenLoop::pixelDiPunto(int punto) const
{
    if (punto < 0 || punto >= curva_->data()->size())
        return {};
    auto it = curva_->data()->at(punto);
    return {xAxis->coordToPixel(it->key), yAxis2->coordToPixel(it->value)};
}

int GraficoOpenLoop::puntoVicino(const QPoint& p) const
{
    for (int n = 0; n < curva_->data()->size(); ++n) {
        auto it = curva_->data()->at(n);
        if (std::isnan(it->value))
            continue;
        const QPointF q(xAxis->coordToPixel(it->key), yAxis2->coordToPixel(it->value));
        // The two distances are tested separately, so the catch area is a square around the point,
        // not a circle.
        if (std::abs(q.x() - p.x()) <= Raggio && std::abs(q.y() - p.y()) <= Raggio)
            return n;
    }
    return -1;
}

void GraficoOpenLoop::premo(QMouseEvent* e)
{
    if (!attivo || !attivo())
        return;
    // A miss gives -1, which leaves trascino_ false and hides the cursor.
    scelto_ = puntoVicino(e->pos());
    trascino_ = scelto_ >= 0;
    cursore_->setVisible(trascino_);
    if (trascino_) {
        auto it = curva_->data()->at(scelto_);
        cursore_->setData({it->key}, {it->value});
        if (puntoScelto)
            puntoScelto(scelto_);
        mostroEtichetta();
    }
    replot();
}

void GraficoOpenLoop::muovo(QMouseEvent* e)
{
    if (!attivo || !attivo())
        return;
    if (trascino_) {
        // The point moves only up and down, within its scale.
        const QCPRange r = yAxis2->range();
        const double y = std::clamp(yAxis2->pixelToCoord(e->pos().y()), r.lower, r.upper);
        auto it = curva_->data()->at(scelto_);
        const double x = it->key;
        // The point is replaced under the same key, so it returns to the same position and scelto_
        // stays valid; this relies on the keys being distinct.
        curva_->data()->remove(x);
        curva_->addData(x, y);
        cursore_->setData({x}, {y});
        mostroEtichetta();
        replot();
        return;
    }
    // Without a drag, the square cursor just marks the point under the mouse.
    const int n = puntoVicino(e->pos());
    cursore_->setVisible(n >= 0);
    if (n >= 0) {
        auto it = curva_->data()->at(n);
        cursore_->setData({it->key}, {it->value});
    }
    replot();
}

void GraficoOpenLoop::rilascio(QMouseEvent*)
{
    if (!attivo || !attivo() || !trascino_)
        return;
    // The drag is ended and the index copied before the callback runs, so the page can reload the
    // chart from inside it.
    trascino_ = false;
    etichetta_->hide();
    cursore_->setVisible(false);
    replot();
    const int n = scelto_;
    if (puntoRilasciato)
        puntoRilasciato(n, valorePunto(n));
}

// Reads the point from cursore_, so callers must set the cursor's data first.
void GraficoOpenLoop::mostroEtichetta()
{
    if (cursore_->data()->isEmpty()) {
        etichetta_->hide();
        return;
    }
    auto it = cursore_->data()->constBegin();
    const double x = it->key, y = it->value;
    if (!xAxis->range().contains(x) || !yAxis2->range().contains(y) || std::isnan(y)) {
        etichetta_->hide();
        return;
    }
    etichetta_->setText(QStringLiteral("[%1,%2]").arg(FormattoNumero(x, "#0"), FormattoNumero(y, "#0")));
    // The size must be adjusted before the placement below uses the label's width and height.
    etichetta_->adjustSize();
    const QRect area = axisRect()->rect();
    // Example: with the area ending at 500 and a label 40 wide, a point at 480 would need 526, so
    // the label starts at 440 instead.
    int lx = int(xAxis->coordToPixel(x)), ly = int(yAxis2->coordToPixel(y));
    // Right of and below the point, unless the plot area ends first.
    lx = area.right() >= lx + 6 + etichetta_->width() ? lx + 6 : lx - etichetta_->width();
    ly = area.bottom() >= ly + 6 + etichetta_->height() ? ly + 6 : ly - etichetta_->height() - 6;
    etichetta_->move(lx, ly);
    etichetta_->raise();
    etichetta_->show();
}

} // namespace gasecu
