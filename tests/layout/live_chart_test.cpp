// The live chart's traces over time: what the fitter reads off the plot.
#include "tests/support/widget_app.h"

#include "live/sample.h"
#include "shell/language.h"
#include "shell/program.h"
#include "pages/live/live_chart.h"
#include "tests/layout/layout_check.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <cmath>
#include <memory>
#include <vector>

namespace gasecu::test {
namespace {

TracciaImpostata Traccia(int record, int scala, const char* nome, const char* unita)
{
    TracciaImpostata t;
    t.record = record;
    t.scala = scala;
    t.grafico = 1;
    t.nome = QString::fromUtf8(nome);
    t.unita = QString::fromUtf8(unita);
    return t;
}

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
    // One chart with these traces, each trace k+1 holding n samples at
    // valori[k], drawn on screen.
    void disegno(const std::vector<TracciaImpostata>& tracce, const std::vector<double>& valori, int n)
    {
        ImpostazioneGrafici imp;
        imp.grafici = 1;
        imp.visibile[0] = true;
        imp.tracce = tracce;
        g->imposto(imp, true, -1);
        g->show();
        for (std::size_t k = 0; k < valori.size(); ++k)
            g->aggiungoPunti(int(k) + 1, campioni(0.15, n, valori[k]));
        g->ridisegno();
        g->replot(QCustomPlot::rpImmediateRefresh);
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


// P1 at 1,647 mbar and MAP at 547 mbar on one chart are drawn to one scale,
// apart, in a legend; the petrol time beside them keeps a scale of its own.
TEST_F(GraficoVivoTest, LeTracceDiUnaUnitaSonoDisegnateAUnaScala)
{
    disegno({Traccia(0, 1, "P1", "mbar"), Traccia(1, 1, "MAP", "mbar"), Traccia(2, 2, "Petrol inj. time", "ms")},
            {1647, 547, 4.2}, 20);
    const QCPAxis* mbar = grafico().scalaProfilo(1);
    ASSERT_NE(mbar, nullptr);
    EXPECT_EQ(grafico().scalaProfilo(2), mbar) << "one scale for the traces in mbar";
    EXPECT_NE(grafico().scalaProfilo(3), mbar);
    EXPECT_GT(std::abs(mbar->coordToPixel(1647) - mbar->coordToPixel(547)), 40) << "P1 and MAP lie apart";
    EXPECT_EQ(mbar->label().toStdString(), "P1, MAP [mbar]") << "named by its traces, as the legend names them";
    EXPECT_EQ(grafico().scalaProfilo(3)->label().toStdString(), "Petrol inj. time [ms]");
    EXPECT_EQ(grafico().profilo(1)->name().toStdString(), "P1 [mbar]");
    const QStringList difetti = DifettiImpaginazione(&grafico());
    EXPECT_TRUE(difetti.isEmpty()) << difetti.join(QLatin1Char('\n')).toStdString();
}

// Every trace of a chart leaves a mark on the plot: one lying
// under another of its scale (the simulator's P1 equals MAP) and one at the
// lowest value of a fixed range (no gas injected, 0 ms) as well.
TEST_F(GraficoVivoTest, OgniTracciaLasciaUnSegnoVisibile)
{
    TracciaImpostata p1 = Traccia(0, 1, "P1", "mbar"), map = Traccia(1, 1, "MAP", "mbar");
    TracciaImpostata gas = Traccia(2, 2, "Gas inj. time", "ms");
    p1.colore = 0x0000FF;
    map.colore = 0xFF0000;
    gas.colore = 0x00A000;
    gas.fissa = true;
    gas.minimo = 0;
    gas.massimo = 24;
    gas.passo = 3;
    disegno({p1, map, gas}, {1013, 1013, 0}, 150);
    for (int profilo : {1, 2, 3})
        EXPECT_GT(SegnoTraccia(&grafico(), const_cast<QCPGraph*>(grafico().profilo(profilo))), 50)
            << grafico().profilo(profilo)->name().toStdString() << " is not seen";
    const QCPAxis* ms = grafico().scalaProfilo(3);
    EXPECT_GT(std::abs(ms->coordToPixel(0) - ms->axisRect()->rect().bottom()), 2) << "0 ms lies on the axis line";
    EXPECT_NE(grafico().profilo(1)->pen().style(), grafico().profilo(2)->pen().style())
        << "the legend tells the coinciding lines apart";
}

// Two traces of one scale on the same pixels (the simulator's P1 equals MAP)
// read as one line: a line at the foot of the plot says which lies on which,
// in each language, and goes once they part. Two traces beyond their fixed
// scale (both injection times past 24 ms) are drawn nowhere: nothing is said
// of them.
TEST_F(GraficoVivoTest, DueTracceSullaStessaLineaLoDicono)
{
    CartellaProgramma = QFile::encodeName(qEnvironmentVariable("GASECU_DATA_DIR")).toStdString();
    const struct {
        const char* lingua;
        double primo, secondo;
        bool tempi; // the injection times on their fixed 0..24 ms scale, not P1 and MAP
        const char* detto; // empty: nothing said
    } casi[] = {
        {"ENGLISH", 1013, 1013, false, "MAP lies on P1: one line, two traces"},
        {"ITALIANO", 1013, 1013, false, "MAP coincide con P1: una linea, due tracce"},
        {"ESPANOL", 1013, 1013, false, "MAP coincide con P1: una línea, dos trazas"},
        {"ENGLISH", 1647, 547, false, ""},
        {"ENGLISH", 12, 12, true, "Gas inj. time lies on Petrol inj. time: one line, two traces"},
        {"ENGLISH", 24, 24, true, "Gas inj. time lies on Petrol inj. time: one line, two traces"},
        {"ENGLISH", 30, 30, true, ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.lingua) + " " + std::to_string(c.primo) + " " + std::to_string(c.secondo));
        LinguaCorrente = QString::fromLatin1(c.lingua);
        g = std::make_unique<GraficoVivo>();
        g->resize(600, 400);
        g->impostoAsseTempo(0, 30, 5, QStringLiteral("s"));
        std::vector<TracciaImpostata> tracce{Traccia(0, 1, "P1", "mbar"), Traccia(1, 1, "MAP", "mbar")};
        if (c.tempi) {
            tracce = {Traccia(0, 1, "Petrol inj. time", "ms"), Traccia(1, 1, "Gas inj. time", "ms")};
            for (TracciaImpostata& t : tracce) {
                t.fissa = true;
                t.minimo = 0;
                t.massimo = 24;
                t.passo = 3;
            }
        }
        disegno(tracce, {c.primo, c.secondo}, 150);
        QStringList detti;
        for (int i = 0; i < grafico().itemCount(); ++i)
            if (auto* t = qobject_cast<QCPItemText*>(grafico().item(i)); t && t->visible())
                detti << t->text();
        EXPECT_EQ(detti.join(QLatin1Char('|')).toStdString(), c.detto);
    }
    CartellaProgramma.clear();
    LinguaCorrente.clear();
}

// A value that stands still (the gas level at 500 mV on its 0..1000 channel)
// is drawn on a span its channel reads in, with whole-number marks, not on a
// scale of a tenth around it that makes a steady level look like noise.
TEST_F(GraficoVivoTest, UnValoreFermoHaUnaScalaCheSiLegge)
{
    TracciaImpostata t = Traccia(0, 1, "Gas level", "mV");
    t.minimo = 0;
    t.massimo = 1000;
    disegno({t}, {500}, 40);
    const QCPAxis* y = grafico().scalaProfilo(1);
    ASSERT_NE(y, nullptr);
    EXPECT_GE(y->range().size(), 40) << y->range().lower << ".." << y->range().upper;
    EXPECT_TRUE(y->range().contains(500));
    for (const QString& m : y->tickVectorLabels())
        EXPECT_FALSE(m.contains(QLatin1Char('.'))) << "a mark of " << m.toStdString();
}

// Gas temperature at 30 °C and gas level at 500 mV, both steady on one chart,
// each on its own scale: they lie on two rows, not one over the other.
TEST_F(GraficoVivoTest, DueValoriFermiDiUnGraficoNonSiCoprono)
{
    TracciaImpostata temperatura = Traccia(0, 1, "Gas temperature", "°C");
    temperatura.massimo = 120;
    TracciaImpostata livello = Traccia(1, 2, "Gas level", "mV");
    livello.massimo = 1000;
    disegno({temperatura, livello}, {30, 500}, 40);
    const QCPAxis* gradi = grafico().scalaProfilo(1);
    const QCPAxis* mV = grafico().scalaProfilo(2);
    ASSERT_NE(gradi, nullptr);
    ASSERT_NE(mV, nullptr);
    ASSERT_NE(gradi, mV);
    EXPECT_GT(std::abs(gradi->coordToPixel(30) - mV->coordToPixel(500)), 20) << "the two lines on one row";
    EXPECT_TRUE(gradi->range().contains(30));
    EXPECT_TRUE(mV->range().contains(500));
    const QStringList difetti = DifettiImpaginazione(&grafico());
    EXPECT_TRUE(difetti.isEmpty()) << difetti.join(QLatin1Char('\n')).toStdString();
}

// A fixed scale's marks fall on round values, written with the decimals
// their step needs and no more, whatever the channel's value format.
TEST_F(GraficoVivoTest, LeTaccheCadonoSuValoriTondi)
{
    struct Caso {
        const char* nome;
        double minimo, massimo, passo;
        const char* formato;
    };
    const Caso casi[] = {
        {"petrol time 0..24 ms, 9 marks", 0, 24, 3, "#0.00"},
        {"battery 0..20000 mV, 7 marks", 0, 20000, 20000.0 / 6, "#0"},
        {"correction -100..100 %, 11 marks", -100, 100, 20, "#0"},
        {"a tenth of a volt", 0, 1.2, 0.15, "#0.000"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ImpostazioneGrafici imp;
        imp.grafici = 1;
        imp.visibile[0] = true;
        TracciaImpostata t = Traccia(0, 1, "X", "u");
        t.fissa = true;
        t.minimo = c.minimo;
        t.massimo = c.massimo;
        t.passo = c.passo;
        t.formato = QString::fromLatin1(c.formato);
        imp.tracce = {t};
        grafico().imposto(imp, true, -1);
        grafico().show();
        grafico().replot(QCustomPlot::rpImmediateRefresh);
        const QCPAxis* y = grafico().scalaProfilo(1);
        ASSERT_NE(y, nullptr);
        QVector<double> tacche;
        QStringList testi;
        for (int i = 0; i < y->tickVector().size(); ++i)
            if (y->range().contains(y->tickVector()[i])) {
                tacche << y->tickVector()[i];
                testi << y->tickVectorLabels()[i];
            }
        ASSERT_GE(tacche.size(), 3) << "marks along the scale";
        const double passo = tacche[1] - tacche[0];
        const double mantissa = passo / std::pow(10.0, std::floor(std::log10(passo) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
            << "a step of " << passo;
        const int decimali = std::max(0, int(-std::floor(std::log10(passo) + 1e-9)));
        for (int i = 0; i < tacche.size(); ++i) {
            const QString atteso = QString::number(tacche[i], 'f', decimali);
            EXPECT_EQ(testi[i].toStdString(), (atteso == QLatin1String("-0") ? QStringLiteral("0") : atteso).toStdString());
        }
    }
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
