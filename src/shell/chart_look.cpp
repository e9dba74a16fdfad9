#include "shell/chart_look.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

// As many traces in a row as the chart's width holds.
void Avvolgo(QCPLegend* legenda, int larghezza)
{
    const QFontMetrics fm(legenda->font());
    int largo = 0;
    for (int i = 0; i < legenda->itemCount(); ++i)
        if (auto* v = qobject_cast<QCPPlottableLegendItem*>(legenda->item(i)))
            largo = std::max(largo, fm.horizontalAdvance(v->plottable()->name()) + legenda->iconSize().width()
                                        + legenda->iconTextPadding() + legenda->columnSpacing() + 4);
    const int spazio = larghezza > 100 ? larghezza - 16 : 400;
    const int perRiga = std::max(1, std::min(legenda->itemCount(), largo > 0 ? spazio / largo : 1));
    if (perRiga == legenda->wrap())
        return;
    legenda->setWrap(perRiga);
    legenda->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// Wraps a chart's legends again, and has its marks chosen again, when it changes size.
class Riavvolgo : public QObject {
public:
    explicit Riavvolgo(QCustomPlot* grafico) : QObject(grafico), grafico_(grafico) { setObjectName(Nome); }
    static inline const QString Nome = QStringLiteral("RiavvolgoLegende");
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == grafico_ && e->type() == QEvent::Resize) {
            QCPLayoutGrid* griglia = grafico_->plotLayout();
            for (int r = 0; r < griglia->rowCount(); ++r)
                if (auto* l = qobject_cast<QCPLegend*>(griglia->element(r, 0)))
                    Avvolgo(l, grafico_->width());
            // The marks are chosen before the plot is laid out at its new
            // size: once it is, they are chosen again for the room it has.
            QTimer::singleShot(0, grafico_, [g = grafico_] { g->replot(QCustomPlot::rpQueuedReplot); });
        }
        return false;
    }

private:
    QCustomPlot* grafico_;
};

void SeguoDimensione(QCustomPlot* grafico)
{
    if (grafico && !grafico->findChild<QObject*>(Riavvolgo::Nome, Qt::FindDirectChildrenOnly))
        grafico->installEventFilter(new Riavvolgo(grafico));
}

} // namespace

QString TitoloConUnita(const QString& nome, const QString& unita)
{
    const QString u = unita.trimmed();
    return u.isEmpty() ? nome.trimmed() : nome.trimmed() + QStringLiteral(" [") + u + QLatin1Char(']');
}

QString TitoloScala(const QStringList& nomi, const QString& unita)
{
    if (nomi.size() == 1 || unita.trimmed().isEmpty())
        return TitoloConUnita(nomi.join(QStringLiteral(", ")), unita);
    return unita.trimmed();
}

double TacchetteTonde::passoTondo(const QCPRange& r) const
{
    const double ampiezza = r.size();
    if (!(ampiezza > 0) || !std::isfinite(ampiezza))
        return 1;
    double voluto = passo_ > 0 ? passo_ : ampiezza / 5;
    double minimo = 0;
    if (asse_ && asse_->axisRect()) {
        const bool verticale = asse_->orientation() == Qt::Vertical;
        const int lungo = verticale ? asse_->axisRect()->height() : asse_->axisRect()->width();
        const QFontMetrics fm(asse_->tickLabelFont());
        // a label and a half between two marks
        const double largo = std::max(fm.horizontalAdvance(QString::number(std::round(r.lower), 'f', 0)),
                                      fm.horizontalAdvance(QString::number(std::round(r.upper), 'f', 0)));
        const double spazio = verticale ? 1.5 * fm.height() : largo + 2.0 * fm.averageCharWidth();
        // a plot not laid out yet says nothing of its room
        if (lungo >= 40)
            minimo = ampiezza * spazio / lungo;
    }
    voluto = std::max(voluto, minimo);
    const double decade = std::pow(10.0, std::floor(std::log10(voluto)));
    double scelto = 0, distanza = 0;
    for (double d : {decade / 10, decade, decade * 10})
        for (double m : {1.0, 2.0, 5.0}) {
            const double c = m * d;
            if (c < minimo * (1 - 1e-9))
                continue;
            const double lontano = std::abs(std::log(c / voluto));
            if (scelto == 0 || lontano < distanza) {
                scelto = c;
                distanza = lontano;
            }
        }
    return scelto > 0 ? scelto : decade * 10;
}

double TacchetteTonde::getTickStep(const QCPRange& range)
{
    usato_ = passoTondo(range);
    return usato_;
}

QString TacchetteTonde::getTickLabel(double tick, const QLocale& locale, QChar, int)
{
    const int decimali = std::max(0, int(-std::floor(std::log10(usato_) + 1e-9)));
    if (std::abs(tick) < usato_ * 1e-6)
        tick = 0; // no "-0"
    return locale.toString(tick, 'f', decimali);
}

void ImpostoTacchetteTonde(QCPAxis* asse, double passo)
{
    asse->setTicker(QSharedPointer<TacchetteTonde>::create(asse, passo));
    SeguoDimensione(asse->parentPlot());
}

QCPLegend* LegendaSopra(QCustomPlot* grafico, QCPAxisRect* area, const QList<QCPAbstractPlottable*>& tracce)
{
    QCPLayoutGrid* griglia = grafico->plotLayout();
    int riga = -1;
    for (int r = 0; r < griglia->rowCount() && riga < 0; ++r)
        if (griglia->element(r, 0) == area)
            riga = r;
    if (riga < 0)
        return nullptr;
    griglia->insertRow(riga);
    auto* legenda = new QCPLegend;
    griglia->addElement(riga, 0, legenda);
    // as high as its rows, the rest to the plot
    griglia->setRowStretchFactor(riga, 0.001);
    legenda->setLayer(QStringLiteral("legend"));
    legenda->setBorderPen(Qt::NoPen);
    legenda->setBrush(Qt::NoBrush);
    legenda->setMargins(QMargins(4, 1, 4, 1));
    legenda->setRowSpacing(0);
    legenda->setColumnSpacing(10);
    legenda->setIconSize(20, 10);
    QFont f = grafico->font();
    legenda->setFont(f);
    legenda->setSelectedFont(f);
    legenda->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    for (QCPAbstractPlottable* t : tracce)
        t->addToLegend(legenda);
    Avvolgo(legenda, grafico->width());
    SeguoDimensione(grafico);
    return legenda;
}

QPen PennaTraccia(const QColor& colore, int spessore, std::size_t ordine)
{
    static constexpr Qt::PenStyle Tratti[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    QPen penna(colore, std::max(1, spessore));
    penna.setStyle(Tratti[ordine % std::size(Tratti)]);
    return penna;
}

void ImpostoTracceGrafico(QCustomPlot* g, const std::vector<TracciaGrafico>& tracce)
{
    g->clearGraphs();
    QCPAxis* assi[2] = {g->yAxis, g->yAxis2};
    QString unita[2];
    int usati = 0;
    QStringList nomi[2];
    std::vector<int> asseTraccia;
    for (const TracciaGrafico& t : tracce) {
        int a = -1;
        for (int i = 0; i < usati; ++i)
            if (!t.unita.trimmed().isEmpty() && unita[i] == t.unita.trimmed())
                a = i;
        if (a < 0)
            a = usati < 2 ? usati++ : 1;
        if (nomi[a].isEmpty()) {
            unita[a] = t.unita.trimmed();
            assi[a]->setRange(t.minimo, t.massimo > t.minimo ? t.massimo : t.minimo + 1);
        } else {
            const QCPRange r = assi[a]->range();
            assi[a]->setRange(std::min(r.lower, t.minimo), std::max(r.upper, t.massimo));
        }
        nomi[a] << t.nome.trimmed();
        asseTraccia.push_back(a);
        QCPGraph* serie = g->addGraph(g->xAxis, assi[a]);
        serie->setName(TitoloConUnita(t.nome, t.unita));
        serie->setPen(PennaTraccia(t.colore, t.spessore, std::size_t(nomi[a].size() - 1)));
    }
    for (int a = 0; a < 2; ++a) {
        QCPAxis* y = assi[a];
        y->setVisible(a < usati);
        if (a >= usati)
            continue;
        y->setLabel(TitoloScala(nomi[a], unita[a]));
        // one trace: its colour names it; several: the legend does
        QColor colore = Qt::black;
        bool grassetto = false;
        for (std::size_t i = 0; i < tracce.size(); ++i)
            if (asseTraccia[i] == a) {
                grassetto = grassetto || tracce[i].grassetto;
                if (nomi[a].size() == 1)
                    colore = tracce[i].colore;
            }
        y->setLabelColor(colore);
        y->setTickLabelColor(colore);
        QFont f = y->labelFont();
        f.setBold(grassetto);
        y->setLabelFont(f);
        y->setTickLabelFont(f);
        ImpostoTacchetteTonde(y);
    }
    ImpostoTacchetteTonde(g->xAxis);
    QList<QCPAbstractPlottable*> elenco;
    for (int i = 0; i < g->graphCount(); ++i) {
        g->graph(i)->removeFromLegend();
        elenco << g->graph(i);
    }
    bool haLegenda = false;
    for (int r = 0; r < g->plotLayout()->rowCount(); ++r)
        if (auto* l = qobject_cast<QCPLegend*>(g->plotLayout()->element(r, 0))) {
            haLegenda = true;
            l->clearItems();
            for (QCPAbstractPlottable* t : elenco)
                t->addToLegend(l);
            Avvolgo(l, g->width());
        }
    if (!haLegenda)
        LegendaSopra(g, g->axisRect(), elenco);
    g->replot();
}

} // namespace gasecu
