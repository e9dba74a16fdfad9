// The chart and display settings of the live page as read from the settings
// file: what a stored value gives, and what is written back.
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "pages/live/chart_traces.h"
#include "pages/live/displayed_channels.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace gasecu::test {
namespace {

// Points the program's global folder and settings name at a temporary directory, so each test
// writes a small settings file, runs the real readers on it and then checks two things: the
// globals they filled and the keys found in the file afterwards. The state under test is global,
// so SetUp saves the two path values and TearDown puts them back.
class Impostazioni : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cartella.isValid());
        cartellaPrima = CartellaProgramma;
        nomePrima = NomiFileEdizione.NomeFileImpostazioni;
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        NomiFileEdizione.NomeFileImpostazioni = QStringLiteral("LIVE.INI");
        // Loaded before each test because one of them overwrites units in TabellaCanali and leaves
        // them changed.
        CaricoTabellaCanali();
    }
    void TearDown() override
    {
        // Without this, a later test in the same process would look for its settings in a folder
        // that QTemporaryDir deletes when the fixture is destroyed.
        CartellaProgramma = cartellaPrima;
        NomiFileEdizione.NomeFileImpostazioni = nomePrima;
        AzzeroCanaliRichiesti();
    }
    // Replaces the whole file, since opening the stream truncates it: only this one section exists
    // afterwards, and no key from an earlier case survives. The stream closes on return, so the
    // text is on disk before a reader runs.
    void file(const std::string& sezione, const std::vector<std::pair<std::string, std::string>>& chiavi)
    {
        // Binary mode keeps the explicit CR LF endings as written on every platform.
        std::ofstream f(FileImpostazioni(), std::ios::binary);
        f << "[" << sezione << "]\r\n";
        for (const auto& [k, v] : chiavi)
            f << k << "=" << v << "\r\n";
    }
    QString letto(const char* sezione, const QString& chiave) const
    {
        return LeggoProfilo(FileImpostazioni(), QString::fromLatin1(sezione), chiave, QStringLiteral("<none>"));
    }
    // The chart records as (channel, chart) pairs, where index 0 is the record stored under
    // CanaleP1 and GraficoP1.
    static std::vector<std::pair<int, int>> tracce()
    {
        std::vector<std::pair<int, int>> v;
        for (const auto& p : TracceVivo.ProfiliGrafico)
            v.emplace_back(p.Canale, p.NumeroGrafico);
        // Only unused records at the end are cut. Those in between stay, so positions still match
        // record numbers: with CanaleP5=120 as the only accepted channel, four {-1, -1} pairs come
        // before {120, 1}. A record with a channel but no chart, such as {1, -1}, is kept too.
        while (!v.empty() && v.back() == std::pair{-1, -1})
            v.pop_back();
        return v;
    }

    QTemporaryDir cartella;
    std::filesystem::path cartellaPrima;
    QString nomePrima;
};

// One settings section and the state it must produce. An empty scritte means that nothing is
// checked about the file, not that nothing was written.
struct CasoGrafici {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> chiavi;
    bool djx;
    int grafici;
    std::vector<std::pair<int, int>> tracce; // (channel, chart) of records 1.. in order
    std::vector<std::pair<const char*, const char*>> scritte; // keys written back ("<none>" not written)
};

TEST_F(Impostazioni, RiparazioneDiGrafici)
{
    // A bad NGrafici is corrected in memory only: "x" gives 1 chart and "9" gives 3, while the
    // file keeps its text. Adding the default trace to an empty section, or closing up empty
    // charts, does rewrite the keys, and the latter even gives the unused record 3 a GraficoP3 of
    // -1.
    const CasoGrafici casi[] = {
        {"empty section: the lowest chartable channel", {}, false, 1, {{0, 1}},
         {{"NGrafici", "1"}, {"CanaleP1", "0"}, {"GraficoP1", "1"}}},
        {"the defaults", {{"NGrafici", "2"}, {"CanaleP1", "0"}, {"GraficoP1", "1"}, {"CanaleP2", "1"},
                          {"GraficoP2", "1"}, {"CanaleP3", "7"}, {"GraficoP3", "2"}, {"CanaleP4", "8"}, {"GraficoP4", "2"}},
         false, 2, {{0, 1}, {1, 1}, {7, 2}, {8, 2}}, {{"NGrafici", "2"}, {"GraficoP5", "<none>"}}},
        {"NGrafici not a number, below and above",
         {{"NGrafici", "x"}, {"CanaleP1", "0"}}, false, 1, {{0, 1}}, {{"NGrafici", "x"}}},
        {"NGrafici above 3 with traces on three charts",
         {{"NGrafici", "9"}, {"CanaleP1", "0"}, {"CanaleP2", "1"}, {"GraficoP2", "2"}, {"CanaleP3", "6"}, {"GraficoP3", "3"}},
         false, 3, {{0, 1}, {1, 2}, {6, 3}}, {{"NGrafici", "9"}}},
        {"channel 20 off a DJX, 47 on one, 49 99 154 dropped, 120 an OBD channel",
         {{"CanaleP1", "20"}, {"CanaleP2", "49"}, {"CanaleP3", "99"}, {"CanaleP4", "154"}, {"CanaleP5", "120"}}, false, 1,
         {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {120, 1}}, {{"CanaleP1", "20"}}},
        {"channel 20 on a DJX", {{"CanaleP1", "20"}, {"CanaleP2", "47"}}, true, 1, {{20, 1}}, {}},
        {"a channel the block lacks or the chart cannot draw",
         {{"CanaleP1", "10"}, {"CanaleP2", "13"}, {"CanaleP3", "1"}}, false, 1, {{-1, -1}, {-1, -1}, {1, 1}}, {}},
        {"GraficoP 0 goes to chart 1, 7 to chart 3",
         {{"NGrafici", "3"}, {"CanaleP1", "0"}, {"CanaleP2", "1"}, {"GraficoP2", "0"}, {"CanaleP3", "6"},
          {"GraficoP3", "7"}, {"CanaleP4", "7"}, {"GraficoP4", "2"}},
         false, 3, {{0, 1}, {1, 1}, {6, 3}, {7, 2}}, {}},
        {"GraficoP not a number: kept off every chart",
         {{"CanaleP1", "0"}, {"CanaleP2", "1"}, {"GraficoP2", "a"}}, false, 1, {{0, 1}, {1, -1}}, {}},
        {"traces on chart 3 only: charts 1 and 2 removed",
         {{"NGrafici", "3"}, {"CanaleP1", "0"}, {"GraficoP1", "3"}, {"CanaleP2", "1"}, {"GraficoP2", "3"}}, false, 1,
         {{0, 1}, {1, 1}}, {{"NGrafici", "1"}, {"GraficoP1", "1"}, {"GraficoP2", "1"}, {"GraficoP3", "-1"}}},
        {"a decimal channel is rounded", {{"CanaleP1", "0.6"}}, false, 1, {{1, 1}}, {}},
    };
    for (const auto& c : casi) {
        // Names the failing case in the output, as all cases share the same assertions.
        SCOPED_TRACE(c.nome);
        file("GRAFICI", c.chiavi);
        // The page's channel list is set before the settings are read, with the same djx flag;
        // every chart test here keeps this order.
        ImpostoListaPaginaVivo(c.djx);
        LeggoImpostazioniGrafici(c.djx);
        EXPECT_EQ(TracceVivo.NGrafici, c.grafici);
        EXPECT_EQ(tracce(), c.tracce);
        // NumeroProfili counts only records placed on a chart, so {0, 1}, {1, -1} counts as one
        // although both hold a channel.
        int contati = 0;
        for (const auto& t : c.tracce)
            contati += t.second > 0 ? 1 : 0;
        EXPECT_EQ(TracceVivo.NumeroProfili, contati);
        for (const auto& [k, v] : c.scritte)
            EXPECT_EQ(letto("GRAFICI", QString::fromLatin1(k)), QString::fromLatin1(v)) << k;
    }
}

TEST_F(Impostazioni, ScalaCondivisaDaiTracciatiAScalaFissa)
{
    // Two fixed-range channels on one chart: 9 marks (TONINJB) and 7 (VBATT).
    file("GRAFICI", {{"CanaleP1", "7"}, {"CanaleP2", "9"}});
    // GraficoP1 and GraficoP2 are absent from the file, which puts both traces on chart 1.
    ImpostoListaPaginaVivo(false);
    LeggoImpostazioniGrafici(false);
    ImpostazioneGrafici imp = ImpostoTracce();
    ASSERT_EQ(imp.tracce.size(), 2u);
    EXPECT_EQ(TracceVivo.DivisioniGrafico[0], 9);
    // The step is the range divided by the gaps between marks: 9 marks leave 8 gaps, so 24 / 8 = 3
    // here and 20000 / 8 = 2500 for the second trace.
    EXPECT_DOUBLE_EQ(imp.tracce[0].passo, 24.0 / 8);
    EXPECT_DOUBLE_EQ(imp.tracce[1].passo, 20000.0 / 8) << "the second scale takes the first one's marks";
    EXPECT_TRUE(imp.tracce[0].griglia);
    EXPECT_FALSE(imp.tracce[1].griglia);
    // ProfiloCanale goes from a channel to its record number, counted from 1, while ProfiliGrafico
    // is indexed from 0.
    EXPECT_EQ(ProfiloCanale[7], 1);
    EXPECT_EQ(ProfiloCanale[9], 2);
    ASSERT_TRUE(TolgoTraccia(1, 7).has_value());
    // The traces must be set up again after a removal, since imp is a copy made earlier. The
    // remaining scale goes back to 7 marks, hence 6 gaps.
    imp = ImpostoTracce();
    ASSERT_EQ(imp.tracce.size(), 1u);
    EXPECT_DOUBLE_EQ(imp.tracce[0].passo, 20000.0 / 6) << "alone, the scale uses its own marks";
    EXPECT_FALSE(TolgoTraccia(1, 9).has_value()) << "the last trace stays";
}

// Traces of one unit on one chart take one scale; another unit, or the same
// unit on another chart, a scale of its own.
TEST_F(Impostazioni, LeTracceDiUnaUnitaCondividonoLaScala)
{
    file("GRAFICI", {{"NGrafici", "2"}, {"CanaleP1", "0"}, {"CanaleP2", "7"}, {"CanaleP3", "1"},
                     {"CanaleP4", "6"}, {"GraficoP4", "2"}, {"CanaleP5", "25"}, {"GraficoP5", "2"}});
    // Units are forced here so that the expected grouping does not depend on what the channel
    // table holds.
    for (const auto& [canale, unita] : {std::pair{0, "mbar"}, {1, "mbar"}, {7, "ms"}, {6, "rpm"}, {25, "mbar"}})
        TabellaCanali[std::size_t(canale)].Unita = QString::fromLatin1(unita);
    ImpostoListaPaginaVivo(false);
    LeggoImpostazioniGrafici(false);
    const ImpostazioneGrafici imp = ImpostoTracce();
    std::vector<std::pair<int, int>> scale; // channel, scale
    for (const TracciaImpostata& t : imp.tracce)
        scale.emplace_back(t.canale, t.scala);
    // Scale numbers run on across charts in record order: channel 0 opens 1, channel 7 opens 2,
    // channel 1 reuses 1, then on chart 2 channel 6 opens 3 and channel 25 opens 4.
    EXPECT_EQ(scale, (std::vector<std::pair<int, int>>{{0, 1}, {7, 2}, {1, 1}, {6, 3}, {25, 4}}))
        << "P1 and MAP in mbar share a scale; DELTAP, in mbar on chart 2, has its own";
    // Index 2 is the third record, channel 1: the scale number is also stored in the record, not
    // just returned.
    EXPECT_EQ(TracceVivo.ProfiliGrafico[2].Scala, 1);
    EXPECT_EQ(imp.tracce[0].unita.toStdString(), "mbar");
}

TEST_F(Impostazioni, NumeroDeiGrafici)
{
    // 9 traces on 2 charts: one more chart fits, with 10 it does not.
    std::vector<std::pair<std::string, std::string>> chiavi{{"NGrafici", "2"}};
    const int canali[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Records 1 to 5 go to chart 1 and 6 to 9 to chart 2, which leaves one of the ten records
    // free.
    for (int k = 1; k <= 9; ++k) {
        chiavi.push_back({"CanaleP" + std::to_string(k), std::to_string(canali[k - 1])});
        chiavi.push_back({"GraficoP" + std::to_string(k), k <= 5 ? "1" : "2"});
    }
    file("GRAFICI", chiavi);
    ImpostoListaPaginaVivo(false);
    LeggoImpostazioniGrafici(false);
    ImpostoTracce();
    bool cancello = false;
    ASSERT_TRUE(CambioNumeroGrafici(3, cancello));
    EXPECT_FALSE(cancello) << "the traces drawn keep their points";
    // A newly opened chart is given a trace of its own, and this takes the tenth and last record.
    EXPECT_EQ(TracceVivo.NumeroProfili, 10);
    EXPECT_EQ(TracceVivo.ProfiliGrafico[9].NumeroGrafico, 3);
    EXPECT_EQ(letto("GRAFICI", "GraficoP10"), "3");
    EXPECT_EQ(letto("GRAFICI", "NGrafici"), "3");
    // from 3 to 1: chart 1 drawn, the traces of 2 and 3 kept on their charts
    ASSERT_TRUE(CambioNumeroGrafici(1, cancello));
    EXPECT_FALSE(cancello);
    // The counts per chart include charts that are not drawn, so they still read 5, 4 and 1 with a
    // single chart showing.
    EXPECT_EQ(TracceVivo.TracceGrafico, (std::array<std::int16_t, 3>{5, 4, 1}));
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(letto("GRAFICI", QStringLiteral("GraficoP%1").arg(k)), k <= 5 ? "1" : k <= 9 ? "2" : "3") << k;
    // ImpostoTracce returns just the traces on the charts in view, so calling it afresh after each
    // change of count shows what would be drawn.
    auto disegnate = [] {
        std::vector<std::pair<int, int>> v;
        for (const TracciaImpostata& t : ImpostoTracce().tracce)
            v.emplace_back(t.grafico, t.canale);
        return v;
    };
    const auto suUno = disegnate();
    EXPECT_EQ(suUno.size(), 5u);
    // The program picked this channel, so the test reads it back instead of assuming one. It must
    // not be negative, as it is used as an index below.
    const int terzo = TracceVivo.ProfiliGrafico[9].Canale; // the channel chart 3 was given
    ASSERT_GE(terzo, 0);
    EXPECT_EQ(ProfiloCanale[std::size_t(terzo)], 10) << "a trace out of sight keeps its channel";
    // Refused although only five traces are drawn, because the hidden ones still occupy their
    // records.
    EXPECT_FALSE(AggiungoTraccia(1, 12)) << "an eleventh trace";
    // each count gives its charts whichever way it was reached
    ASSERT_TRUE(CambioNumeroGrafici(2, cancello));
    const auto dueDaUno = disegnate();
    ASSERT_TRUE(CambioNumeroGrafici(3, cancello));
    const auto treDaDue = disegnate();
    ASSERT_TRUE(CambioNumeroGrafici(2, cancello));
    EXPECT_EQ(disegnate(), dueDaUno) << "2 after 3 is 2 after 1";
    ASSERT_TRUE(CambioNumeroGrafici(1, cancello));
    EXPECT_EQ(disegnate(), suUno);
    ASSERT_TRUE(CambioNumeroGrafici(3, cancello));
    EXPECT_EQ(disegnate(), treDaDue) << "3 after 1 is 3 after 2";
    EXPECT_EQ(TracceVivo.NumeroProfili, 10) << "no channel added for a chart that has its traces";
    // a channel out of sight on chart 3, asked for on chart 1, moves there
    ASSERT_TRUE(CambioNumeroGrafici(1, cancello));
    // This succeeds with all ten records taken because the channel already has one: its record
    // changes chart, and the counts go from 5, 4, 1 to 6, 4, 0.
    ASSERT_TRUE(AggiungoTraccia(1, terzo));
    EXPECT_EQ(TracceVivo.ProfiliGrafico[9].NumeroGrafico, 1);
    EXPECT_EQ(letto("GRAFICI", "GraficoP10"), "1");
    EXPECT_EQ(TracceVivo.TracceGrafico, (std::array<std::int16_t, 3>{6, 4, 0}));
}

TEST_F(Impostazioni, TogliereLUnicaTracciaDelSecondoDiTreGrafici)
{
    file("GRAFICI", {{"NGrafici", "3"}, {"CanaleP1", "0"}, {"CanaleP2", "1"}, {"GraficoP2", "2"},
                     {"CanaleP3", "6"}, {"GraficoP3", "3"}, {"CanaleP4", "7"}, {"GraficoP4", "3"}});
    ImpostoListaPaginaVivo(false);
    LeggoImpostazioniGrafici(false);
    ImpostoTracce();
    // Chart 2 loses its only trace and disappears, so chart 3 becomes chart 2 and the counts go
    // from 1, 1, 2 to 1, 2, 0.
    const auto tolto = TolgoTraccia(2, 1);
    ASSERT_TRUE(tolto.has_value());
    EXPECT_EQ(*tolto, 2);
    EXPECT_EQ(TracceVivo.NGrafici, 2);
    EXPECT_EQ(TracceVivo.TracceGrafico, (std::array<std::int16_t, 3>{1, 2, 0}));
    // Records do not shift when one is freed: the third keeps its place and only its chart number
    // changes, while the second stays as a gap with channel -1 and chart 0.
    EXPECT_EQ(TracceVivo.ProfiliGrafico[2].NumeroGrafico, 2);
    EXPECT_EQ(letto("GRAFICI", "NGrafici"), "2");
    EXPECT_EQ(letto("GRAFICI", "GraficoP3"), "2");
    EXPECT_EQ(letto("GRAFICI", "GraficoP4"), "2");
    EXPECT_EQ(letto("GRAFICI", "CanaleP2"), "-1");
    EXPECT_EQ(letto("GRAFICI", "GraficoP2"), "0");
}

TEST_F(Impostazioni, RiparazioneDiVisualizzazione)
{
    // The key's number decides the channel, one less than the number, and the value only decides
    // whether it is shown: CanaleV5=7 shows channel 4, not 7.
    struct Caso {
        const char* nome;
        std::string chiave, valore;
        bool djx;
        int canale; // the channel the key is about
        bool mostrato;
    };
    // Rounding comes before the range check, so "-0.4" becomes 0 and counts as a mark, whereas
    // "-1" does not.
    const Caso casi[] = {
        {"key 21 holding 20 off a DJX", "CanaleV21", "20", false, 20, false},
        {"key 21 holding 20 on a DJX", "CanaleV21", "20", true, 20, true},
        {"key 48 holding 47 on a DJX", "CanaleV48", "47", true, 47, false},
        {"key 48 holding 47 off a DJX", "CanaleV48", "47", false, 47, true},
        {"out of range", "CanaleV5", "60", false, 4, false},
        {"another channel's id still shows its own", "CanaleV5", "7", false, 4, true},
        {"not a number", "CanaleV5", "abc", false, 4, false},
        {"minus one", "CanaleV5", "-1", false, 4, false},
        {"zero", "CanaleV1", "0", false, 0, true},
        {"rounded", "CanaleV1", "-0.4", false, 0, true},
        {"empty", "CanaleV1", "", false, 0, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        file("VISUALIZZAZIONE", {{c.chiave, c.valore}});
        LeggoImpostazioniVisualizzazione(c.djx);
        EXPECT_EQ(Visualizzati.mostrato(c.canale), c.mostrato);
        // The file holds a single key, so the total can only be 1 or 0.
        EXPECT_EQ(Visualizzati.NumeroVisualizzati, c.mostrato ? 1 : 0);
        EXPECT_EQ(letto("VISUALIZZAZIONE", QString::fromStdString(c.chiave)), QString::fromStdString(c.valore))
            << "reading writes nothing back";
    }
    // more than fifteen marks are all honoured
    std::vector<std::pair<std::string, std::string>> tutti;
    // Keys 1 to 20 each hold their own channel, 0 to 19.
    for (int k = 1; k <= 20; ++k)
        tutti.push_back({"CanaleV" + std::to_string(k), std::to_string(k - 1)});
    file("VISUALIZZAZIONE", tutti);
    LeggoImpostazioniVisualizzazione(false);
    EXPECT_EQ(Visualizzati.NumeroVisualizzati, 20);
    // The limit of fifteen applies when a channel is added, not when marks are read, so twenty
    // stay shown but a further one is refused.
    EXPECT_FALSE(MostroCanaleVisualizzato(30)) << "the menu adds no sixteenth box";
    EXPECT_TRUE(NascondoCanaleVisualizzato(3));
    // Hiding channel 3 stores -1 under key 4, a value the reader takes as not shown.
    EXPECT_EQ(letto("VISUALIZZAZIONE", "CanaleV4"), "-1");
}

} // namespace
} // namespace gasecu::test
