#include "pages/live/live_chart.h"

#include "live/sample.h"
#include "shell/chart_look.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gasecu {

namespace {

// Most points a profile keeps; older ones go first.
constexpr int CapacitaProfilo = 10000;
const QColor Griglia(128, 128, 128);

void impostoTempo(QCPAxis* asse, std::pair<double, double> r, double passo, const QString& titolo)
{
    asse->setRange(r.first, r.second);
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(passo > 0 ? passo : 5);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    asse->setTicker(ticker);
    asse->setNumberFormat(QStringLiteral("f"));
    asse->setNumberPrecision(0);
    asse->setLabel(titolo);
    asse->grid()->setPen(QPen(Griglia, 0, Qt::DotLine));
}

// A sample far later than the steps before it (the link lost and found
// again) follows a time without data: the line breaks there instead of
// crossing it as if values had been read.
bool dopoUnaPausa(const QCPGraphDataContainer& d, double tempo)
{
    if (d.size() < 2)
        return false;
    const auto ultimo = d.constEnd() - 1, prima = ultimo - 1;
    if (std::isnan(ultimo->value) || std::isnan(prima->value))
        return false;
    const double passo = ultimo->key - prima->key;
    return passo > 0 && tempo - ultimo->key > std::max(1.0, 5 * passo);
}

} // namespace

GraficoVivo::GraficoVivo(QWidget* genitore) : QCustomPlot(genitore)
{
    setObjectName(QStringLiteral("GraficoDati"));
    for (auto& d : dati_)
        d = QSharedPointer<QCPGraphDataContainer>::create();
    setNoAntialiasingOnDrag(true);
    plotLayout()->clear();
}

void GraficoVivo::impostoAsseTempo(double minimo, double massimo, double passo, const QString& titolo)
{
    tempo_ = {minimo, massimo};
    passoTempo_ = passo;
    titoloTempo_ = titolo;
    for (const Area& a : aree_)
        impostoTempo(a.rettangolo->axis(QCPAxis::atBottom), tempo_, passoTempo_, titoloTempo_);
}

void GraficoVivo::impostoScalaTempo(double minimo, double massimo)
{
    tempo_ = {minimo, massimo};
    if (bloccato_)
        return;
    for (const Area& a : aree_)
        a.rettangolo->axis(QCPAxis::atBottom)->setRange(minimo, massimo);
}

void GraficoVivo::imposto(const ImpostazioneGrafici& imp, bool cancello, int profiloMod)
{
    clearPlottables();
    profili_.fill(nullptr);
    automatica_.fill(false);
    campo_.fill(0);
    plotLayout()->clear();
    aree_.clear();
    if (cancello)
        for (auto& d : dati_)
            d->clear();
    if (profiloMod >= 1 && profiloMod <= MassimoProfili) {
        auto& d = dati_[std::size_t(profiloMod - 1)];
        d->clear();
        d->add(QCPGraphData(tempo_.first, std::numeric_limits<double>::quiet_NaN()));
    }
    int riga = 0;
    for (int c = 1; c <= imp.grafici && c <= MassimoGrafici; ++c) {
        if (!imp.visibile[std::size_t(c - 1)])
            continue;
        auto* r = new QCPAxisRect(this, false);
        r->addAxis(QCPAxis::atBottom);
        impostoTempo(r->axis(QCPAxis::atBottom), tempo_, passoTempo_, titoloTempo_);
        plotLayout()->addElement(riga++, 0, r);
        r->setRangeDrag(Qt::Horizontal | Qt::Vertical);
        r->setRangeZoom(Qt::Horizontal | Qt::Vertical);
        aree_.push_back({c, r});
    }
    // equal heights: 100 / the charts shown
    for (int i = 0; i < riga; ++i)
        plotLayout()->setRowStretchFactor(i, 1.0);
    // One value scale per scale number: the traces of one unit on a chart
    // share it, so that they are drawn to one measure and none hides another.
    struct Scala {
        int numero;
        QCPAxis* asse;
        std::vector<const TracciaImpostata*> tracce;
    };
    std::vector<Scala> scale;
    for (const TracciaImpostata& t : imp.tracce) {
        QCPAxisRect* r = nullptr;
        for (const Area& a : aree_)
            if (a.grafico == t.grafico)
                r = a.rettangolo;
        if (!r)
            continue;
        auto s = std::find_if(scale.begin(), scale.end(), [&](const Scala& x) { return x.numero == t.scala; });
        if (s == scale.end()) {
            QCPAxis* y = r->addAxis(t.secondoTitolo ? QCPAxis::atRight : QCPAxis::atLeft);
            scale.push_back({t.scala, y, {}});
            s = scale.end() - 1;
        }
        s->tracce.push_back(&t);
        QCPAxis* y = s->asse;
        auto* g = new QCPGraph(r->axis(QCPAxis::atBottom), y);
        g->setData(dati_[std::size_t(t.record)]);
        g->setName(TitoloConUnita(t.nome, t.unita));
        if (t.punti)
            g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
        g->setAdaptiveSampling(true);
        profili_[std::size_t(t.record)] = g;
    }
    for (Scala& s : scale) {
        const TracciaImpostata& primo = *s.tracce.front();
        QCPAxis* y = s.asse;
        QStringList nomi;
        bool fissa = true;
        double minimo = primo.minimo, massimo = primo.massimo, passo = 0;
        std::vector<QColor> voluti;
        for (const TracciaImpostata* t : s.tracce) {
            nomi << t->nome;
            fissa = fissa && t->fissa;
            minimo = std::min(minimo, t->minimo);
            massimo = std::max(massimo, t->massimo);
            if (passo <= 0)
                passo = t->passo;
            voluti.push_back(ColoreQt(std::uint32_t(t->colore)));
        }
        // the traces of one scale in colours told apart, dashed over each other
        const std::vector<QColor> colori = ColoriDiUnaScala(voluti);
        for (std::size_t k = 0; k < s.tracce.size(); ++k)
            if (QCPGraph* g = profili_[std::size_t(s.tracce[k]->record)])
                g->setPen(PennaTraccia(colori[k], s.tracce[k]->spessore, k));
        y->setLabel(TitoloScala(nomi, primo.unita));
        // one trace: its colour names it; several: the legend does
        y->setLabelColor(s.tracce.size() == 1 ? colori.front() : QColor(Qt::black));
        y->setTickLabelColor(Qt::black);
        y->grid()->setVisible(primo.griglia);
        y->grid()->setPen(QPen(Griglia, 0, Qt::DotLine));
        // a value at either end of a fixed range (an injection time of 0 ms)
        // is drawn just inside the plot, not on its axis line
        if (fissa) {
            const double margine = massimo > minimo ? 0.02 * (massimo - minimo) : 1;
            y->setRange(minimo - margine, massimo + margine);
        }
        // the chart's mark count gives the step asked; the marks fall on round values
        ImpostoTacchetteTonde(y, fissa ? passo : 0);
        for (const TracciaImpostata* t : s.tracce) {
            automatica_[std::size_t(t->record)] = !fissa;
            campo_[std::size_t(t->record)] = std::max(0.0, t->massimo - t->minimo);
        }
    }
    for (const Area& a : aree_) {
        QList<QCPAbstractPlottable*> tracce;
        for (const TracciaImpostata& t : imp.tracce)
            if (QCPGraph* g = profili_[std::size_t(t.record)]; g && g->keyAxis()->axisRect() == a.rettangolo)
                tracce << g;
        if (!tracce.isEmpty())
            LegendaSopra(this, a.rettangolo, tracce);
    }
    for (const Area& a : aree_) {
        a.rettangolo->setRangeDragAxes(a.rettangolo->axes(QCPAxis::atBottom), a.rettangolo->axes(QCPAxis::atLeft));
        // until the samples come (a new page, a link lost)
        MotivoSenzaTracce(this, a.rettangolo, LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("GRAFICO_VUOTO")));
    }
    blocco(bloccato_);
    ridisegno();
}

void GraficoVivo::aggiungoPunti(int profilo, const PuntiGrafico& punti)
{
    if (profilo < 1 || profilo > MassimoProfili || bloccato_)
        return;
    auto& d = dati_[std::size_t(profilo - 1)];
    // The data is kept in time order: a gap takes the time of the point after
    // it (or just after the last one), so the line breaks where it stood.
    double ultimo = d->isEmpty() ? -std::numeric_limits<double>::infinity() : (d->constEnd() - 1)->key;
    for (std::size_t i = 0; i < punti.size(); ++i) {
        auto [tempo, valore] = punti[i];
        if (!(valore < ValoreMancante) || !std::isfinite(valore)) {
            valore = std::numeric_limits<double>::quiet_NaN();
            tempo = std::isfinite(ultimo) ? ultimo : tempo;
            for (std::size_t j = i + 1; !std::isfinite(ultimo) && j < punti.size(); ++j)
                if (punti[j].second < ValoreMancante) {
                    tempo = punti[j].first;
                    break;
                }
        }
        if (!std::isnan(valore) && dopoUnaPausa(*d, tempo))
            d->add(QCPGraphData(ultimo, std::numeric_limits<double>::quiet_NaN()));
        d->add(QCPGraphData(tempo, valore));
        ultimo = std::max(ultimo, tempo);
    }
    if (d->size() > CapacitaProfilo)
        d->removeBefore((d->constBegin() + (d->size() - CapacitaProfilo))->key);
}

void GraficoVivo::ridisegno()
{
    if (bloccato_)
        return;
    // An automatic scale holds every trace drawn to it over the time shown.
    struct Asse {
        QCPAxis* asse;
        QCPRange r;
        double campo; // the widest range its channels may take
    };
    std::vector<Asse> assi;
    for (int p = 0; p < MassimoProfili; ++p) {
        QCPGraph* g = profili_[std::size_t(p)];
        if (!g || !automatica_[std::size_t(p)])
            continue;
        bool trovato = false;
        const QCPRange r = g->getValueRange(trovato, QCP::sdBoth, g->keyAxis()->range());
        if (!trovato)
            continue;
        auto a = std::find_if(assi.begin(), assi.end(), [&](const Asse& x) { return x.asse == g->valueAxis(); });
        if (a == assi.end()) {
            assi.push_back({g->valueAxis(), r, campo_[std::size_t(p)]});
        } else {
            a->r.expand(r);
            a->campo = std::max(a->campo, campo_[std::size_t(p)]);
        }
    }
    for (const auto& [asse, r, campo] : assi) {
        // a little room above and below, so that the line at its highest
        // and lowest is drawn inside the plot, not on its edge; a steady
        // value gets a span its channel can read in (a level of 500 mV on
        // 475..525, not on 499.0..501.0 as if it were noise)
        double margine = std::max(0.05 * r.size(), 0.025 * campo);
        if (margine <= 0)
            margine = 1;
        // Steady values on the scales of one chart would each sit in the
        // middle and draw one line over the other: the k-th of the chart's n
        // automatic scales holds its steady value at (k + 1) / (n + 1) of
        // the height.
        int k = 0, n = 0;
        for (const Asse& altro : assi)
            if (altro.asse->axisRect() == asse->axisRect()) {
                k += altro.asse == asse ? n : 0;
                ++n;
            }
        if (n > 1 && r.size() < margine) {
            const double campoAsse = r.size() + 2 * margine;
            const double sotto = r.center() - campoAsse * double(k + 1) / double(n + 1);
            asse->setRange(sotto, sotto + campoAsse);
            continue;
        }
        asse->setRange(r.lower - margine, r.upper + margine);
    }
    replot(QCustomPlot::rpQueuedReplot);
}

void GraficoVivo::blocco(bool bloccato)
{
    const bool sblocco = bloccato_ && !bloccato;
    bloccato_ = bloccato;
    setInteractions(bloccato ? QCP::Interactions(QCP::iRangeDrag | QCP::iRangeZoom) : QCP::Interactions());
    if (sblocco) {
        // back to the running time axis and the fixed scales
        for (const Area& a : aree_)
            a.rettangolo->axis(QCPAxis::atBottom)->setRange(tempo_.first, tempo_.second);
        ridisegno();
    }
}

int GraficoVivo::graficoSotto(const QPoint& p) const
{
    for (const Area& a : aree_)
        if (a.rettangolo->outerRect().contains(p))
            return a.grafico;
    return -1;
}

QRect GraficoVivo::rettangoloGrafico(int grafico) const
{
    for (const Area& a : aree_)
        if (a.grafico == grafico)
            return a.rettangolo->outerRect();
    return {};
}

int GraficoVivo::punti(int profilo) const
{
    return profilo >= 1 && profilo <= MassimoProfili ? dati_[std::size_t(profilo - 1)]->size() : 0;
}

int GraficoVivo::buchi(int profilo) const
{
    if (profilo < 1 || profilo > MassimoProfili)
        return 0;
    int n = 0;
    for (const auto& d : *dati_[std::size_t(profilo - 1)])
        n += std::isnan(d.value) ? 1 : 0;
    return n;
}

const QCPAxis* GraficoVivo::scalaProfilo(int profilo) const
{
    const QCPGraph* g = this->profilo(profilo);
    return g ? g->valueAxis() : nullptr;
}

const QCPGraph* GraficoVivo::profilo(int profilo) const
{
    return profilo >= 1 && profilo <= MassimoProfili ? profili_[std::size_t(profilo - 1)] : nullptr;
}

} // namespace gasecu
