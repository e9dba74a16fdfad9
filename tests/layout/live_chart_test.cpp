// The live chart's traces over time: what the fitter reads off the plot.
#include "tests/support/widget_app.h"

#include "live/sample.h"
#include "pages/live/live_chart.h"

#include <gtest/gtest.h>
#include <memory>

namespace gasecu::test {
namespace {

class GraficoVivoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetApp();
        g = std::make_unique<GraficoVivo>();
        g->resize(600, 400);
        ImpostazioneGrafici imp;
        imp.grafici = 1;
        imp.visibile[0] = true;
        TracciaImpostata t;
        t.record = 0;
        t.scala = 1;
        t.grafico = 1;
        t.nome = QStringLiteral("P1");
        imp.tracce.push_back(t);
        g->impostoAsseTempo(0, 30, 5, QStringLiteral("s"));
        g->imposto(imp, true, -1);
    }
    // Samples every 0.15 s from da, n of them, at value v.
    static PuntiGrafico campioni(double da, int n, double v)
    {
        PuntiGrafico p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(da + 0.15 * i, v);
        return p;
    }
    std::unique_ptr<GraficoVivo> g;
    GraficoVivo& grafico() { return *g; }
};

TEST_F(GraficoVivoTest, UnaPausaDeiCampioniLasciaUnBucoNellaLinea)
{
    grafico().aggiungoPunti(1, campioni(0.15, 10, 1200));
    EXPECT_EQ(grafico().buchi(1), 0);
    // the link lost for 17 s, then found again
    grafico().aggiungoPunti(1, campioni(18.6, 10, 1250));
    EXPECT_EQ(grafico().buchi(1), 1) << "no line across the time without data";
    // samples at their usual pace make no gap, nor does the batch after it
    grafico().aggiungoPunti(1, campioni(20.1, 10, 1260));
    EXPECT_EQ(grafico().buchi(1), 1);
}

TEST_F(GraficoVivoTest, LaScalaContieneIValoriDeiPrimiSecondi)
{
    // the first batch starts with the cleared point, a gap
    PuntiGrafico p = campioni(0.15, 6, 1200);
    p.front().second = ValoreMancante;
    p.back().second = 1340;
    grafico().aggiungoPunti(1, p);
    grafico().ridisegno();
    const QCPRange r = grafico().scalaProfilo(1)->range();
    EXPECT_LE(r.lower, 1200);
    EXPECT_GE(r.upper, 1340);
}

} // namespace
} // namespace gasecu::test
