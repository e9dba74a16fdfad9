// The live chart's traces over time: what the fitter reads off the plot.
#include "tests/support/widget_app.h"

#include "live/sample.h"
#include "pages/live/live_chart.h"

#include <gtest/gtest.h>
#include <cmath>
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

// The value scale follows what is drawn in the first seconds: each batch as
// it comes, and every point of it lies inside the plot, never on its edge.
struct Andamento {
    const char* nome;
    double (*valore)(double t);
};
void PrintTo(const Andamento& a, std::ostream* os) { *os << a.nome; }

class GraficoVivoAndamento : public GraficoVivoTest, public ::testing::WithParamInterface<Andamento> {};

TEST_P(GraficoVivoAndamento, LaLineaNonEsceDalGrafico)
{
    const Andamento& a = GetParam();
    grafico().show();
    double t = 0.15;
    for (int batch = 0; batch < 8; ++batch) {
        PuntiGrafico p;
        for (int i = 0; i < 6; ++i, t += 0.15)
            p.emplace_back(t, a.valore(t));
        grafico().aggiungoPunti(1, p);
        grafico().ridisegno();
        grafico().replot(QCustomPlot::rpImmediateRefresh);
        const QCPAxis* y = grafico().scalaProfilo(1);
        ASSERT_NE(y, nullptr);
        const QRect area = y->axisRect()->rect();
        ASSERT_GT(area.height(), 20);
        for (const auto& [tempo, v] : p) {
            const double py = y->coordToPixel(v);
            EXPECT_GT(py, area.top() + 1) << a.nome << ": " << v << " at " << tempo << " s, batch " << batch;
            EXPECT_LT(py, area.bottom() - 1) << a.nome << ": " << v << " at " << tempo << " s, batch " << batch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Andamenti, GraficoVivoAndamento,
                         ::testing::Values(Andamento{"rising", [](double t) { return 800 + 150 * t; }},
                                           Andamento{"wave", [](double t) { return 550 + 8 * std::sin(t); }},
                                           Andamento{"below zero", [](double t) { return -20 - 3 * t; }},
                                           Andamento{"steady", [](double) { return 1013.0; }}),
                         [](const ::testing::TestParamInfo<Andamento>& i) {
                             std::string n = i.param.nome;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace gasecu::test
