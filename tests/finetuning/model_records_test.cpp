// The gas model's corrections and its records in the map image.
#include "live/acquisition_blocks.h"
#include "mapfiles/map_image.h"
#include "pages/finetuning/finetuning_records.h"
#include "pages/finetuning/gas_model.h"
#include "pages/finetuning/idle_calibration.h"
#include "platform/files.h"
#include "shell/menu_state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gasecu {
namespace {

using namespace campod0;

// Checks the corrections of the gas model, a line with gain M and offset Q, and the trip of its
// fields through the map image file. The fields live in the global CampoD0, with Valore for the
// current number and ValoreLetto for the one read, so SetUp clears them first and modello() gives
// both the same number, leaving no change pending. Record adds a temporary image file, where tests
// save or load and compare raw records with the fields.
class Modello : public ::testing::Test {
protected:
    void SetUp() override
    {
        AzzeroValoriParametri();
        AzzeroDescrittoriParametri();
        CorrezioneQD = CorrezioneM = 0;
        ModoFile = false;
        StatoMenu = {};
    }
    // ModoFile is a global that outlives the fixture, so it is reset here even when a failed
    // ASSERT ends a test early.
    void TearDown() override { ModoFile = false; }
    static void modello(double m, double q, double tonTick)
    {
        for (auto [f, v] : {std::pair{M, m}, {Q, q}, {TONMinGas, tonTick}}) {
            CampoD0(f).Valore = v;
            CampoD0(f).ValoreLetto = v;
        }
    }
};

TEST_F(Modello, LaBarraDelGuadagnoTieneFermoIlPuntoDiMinimo)
{
    modello(1.2, -0.5, 250); // idle point 2 ms
    CalcoloPuntoMinimo(0);
    const double minimo = QDMinGas;
    EXPECT_NEAR(minimo, 1024 * (1.2 * 2.0 - 0.5), 1e-9);
    struct Caso {
        int v;
        double m;
    };
    // The bar is a percentage of the gain as read, not of the last result: 100 right after -99
    // gives 2.4, not 0.024. Q makes up the difference so the line still passes through the idle
    // point; at 100, Q = 1.9 - 4.8 = -2.9.
    for (const Caso c : {Caso{-99, 0.012}, {100, 2.4}, {10, 1.32}, {0, 1.2}}) {
        CorreggoGuadagno(c.v, 0);
        EXPECT_NEAR(CampoD0(M).Valore, c.m, 1e-12) << c.v;
        EXPECT_NEAR(CampoD0(Q).Valore + CampoD0(M).Valore * 2.0, minimo / 1024, 1e-9) << c.v;
        EXPECT_EQ(CorrezioneM, c.v);
    }
}

TEST_F(Modello, LaBarraDelMinimoSpostaIlTempoGasSenzaToccareIlGuadagno)
{
    modello(1.0, -0.2, 250);
    CalcoloPuntoMinimo(0);
    const double base = QDMinBase;
    // With M held, the correction has to go into Q. The base is 1024 * (2.0 - 0.2) = 1843.2 and
    // -99 leaves 18.432.
    CorreggoMinimo(-99);
    EXPECT_NEAR(QDMinGas, base * 0.01, 1e-9);
    EXPECT_DOUBLE_EQ(CampoD0(M).Valore, 1.0);
    CorreggoMinimo(0);
    EXPECT_NEAR(QDMinGas, base, 1e-9) << "back to 0 gives the idle time without correction";
    EXPECT_NEAR(CampoD0(Q).Valore, -0.2, 1e-9);
}

TEST_F(Modello, LaSogliaSegueLoZeroDellaRettaEntroISuoiLimiti)
{
    struct Caso {
        double q, m;
        int opzioni4;
        double attesa;
    };
    // The threshold is where the line crosses zero, -Q / M, kept between 0 and 4 and rounded to
    // three decimals: 5.2 stops at 4.0, -0.3 at 0. A zero M has no crossing and gives 0. With 2 in
    // the options word the stored 0.777 stays, although the line would give 1.5.
    for (const Caso c : {Caso{-5.2, 1, 0, 4.0}, {0.3, 1, 0, 0.0}, {-1.23456, 1, 0, 1.235}, {-1, 0, 0, 0.0},
                         {-1.5, 1, 2, 0.777}}) {
        CampoD0(Q).Valore = c.q;
        CampoD0(M).Valore = c.m;
        CampoD0(ParolaOpzioni4).Valore = c.opzioni4;
        CampoD0(SogliaTON).Valore = 0.777;
        AggiornoSogliaTON();
        EXPECT_DOUBLE_EQ(CampoD0(SogliaTON).Valore, c.attesa) << c.q << " " << c.m << " " << c.opzioni4;
    }
}

TEST_F(Modello, IlPuntoDiMinimoDigitatoStaTraUnoEVentiMillisecondi)
{
    // The flag lowers the bottom limit from 1 ms to 0.4 ms. Text that is no number gives no value
    // rather than a limit.
    EXPECT_EQ(LimitoTONMinGas("0.5", false), 1.0);
    EXPECT_EQ(LimitoTONMinGas("0,5", true), 0.5);
    EXPECT_EQ(LimitoTONMinGas("0.3", true), 0.4);
    EXPECT_EQ(LimitoTONMinGas("25", false), 20.0);
    EXPECT_EQ(LimitoTONMinGas("ab", false), std::nullopt);
    EXPECT_EQ(LimitoTONMinGas("", false), std::nullopt);
    modello(1.0, -0.2, 250);
    ImpostoTONMinGas(2.5, 0);
    EXPECT_EQ(CampoD0(TONMinGas).Valore, 312) << "2.5 ms is 312.5 ticks, halves to even";
    EXPECT_TRUE(ControlloCambiamentiModello());
    // The check compares fields with their values as read, so both the ticks and the threshold
    // must be level again before it reports no change.
    CampoD0(TONMinGas).Valore = 250;
    CampoD0(SogliaTON).ValoreLetto = CampoD0(SogliaTON).Valore;
    EXPECT_FALSE(ControlloCambiamentiModello());
}

TEST_F(Modello, LeCorrezioniDellaTaraturaMisuranoIlModelloRispettoAlLetto)
{
    modello(1.2, -0.38, 250);
    CampoD0(M).ValoreLetto = 1.25;
    QDMinBase = 2000;
    MotoreTaraturaMinimo::CalcoloObiettivoMinimo();
    // The current model gives 1024 * (1.2 * 2 - 0.38) = 2068.48, which is 3.424 percent above
    // 2000. The gain 1.2 is 0.96 of the 1.25 read, hence -4.
    EXPECT_NEAR(QDMinGas, 2068.48, 1e-9);
    EXPECT_EQ(CorrezioneQD, 3) << "3.424 rounded";
    EXPECT_EQ(CorrezioneM, -4);
    QDMinBase = 0;
    CampoD0(M).ValoreLetto = 0;
    CorrezioneQD = CorrezioneM = 7;
    MotoreTaraturaMinimo::CalcoloObiettivoMinimo();
    EXPECT_EQ(CorrezioneQD, 7) << "no reference, no correction to measure";
    EXPECT_EQ(CorrezioneM, 7);
}

// ---- map image -----------------------------------------------------------------

class Record : public Modello {
protected:
    void SetUp() override
    {
        Modello::SetUp();
        ASSERT_TRUE(cartella.isValid());
        file = std::filesystem::path(cartella.path().toStdString()) / "OWLMAPPA.TMP";
        ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
    }
    void scrivo(int r, long long v) { ASSERT_TRUE(ScrivoRecordMappa(file, r, TestoRecordMappa(v))); }
    double leggo(int r) { return LeggoRecordMappa(file, r).value_or(-999999); }
    QTemporaryDir cartella;
    std::filesystem::path file;
};

TEST_F(Record, GuadagnoEOffsetInDueMetaConSegno)
{
    struct Caso {
        double m, q;
        int m281, m282, q283, q284;
        double mLetto, qLetto;
    };
    // Each number is stored as a 32-bit raw value in two 16-bit records, high word first. M is
    // scaled by 4194.304, so 1.5 becomes 6291 and reads back slightly lower; 70000 is 65536 +
    // 4464. Q is scaled by 1024: 39.0625 is 40000, whose low word shows as -25536 and must be
    // joined as unsigned.
    for (const Caso c : {Caso{1.5, -3.5, 0, 6291, -1, -3584, 6291 / 4194.304, -3.5},
                         {70000 / 4194.304, 39.0625, 1, 4464, 0, -25536, 70000 / 4194.304, 39.0625},
                         {1.0, 0, 0, 4194, 0, 0, 4194 / 4194.304, 0}}) {
        CampoD0(M).Valore = c.m;
        CampoD0(Q).Valore = c.q;
        CampoD0(TONMinGas).Valore = 250;
        CampoD0(SogliaTON).Valore = 1.2;
        ASSERT_EQ(SalvoParametriModiLightSuFile(file), EsitoSalvataggioAff::Salvato);
        EXPECT_EQ(leggo(281), c.m281);
        EXPECT_EQ(leggo(282), c.m282);
        EXPECT_EQ(leggo(283), c.q283);
        EXPECT_EQ(leggo(284), c.q284);
        EXPECT_EQ(leggo(285), 250);
        EXPECT_EQ(leggo(381), 150) << "1.2 ms";
        AzzeroValoriParametri();
        AzzeroDescrittoriParametri();
        ASSERT_TRUE(CaricoModiLightDaFile(file, true));
        EXPECT_NEAR(CampoD0(M).Valore, c.mLetto, 1e-12);
        EXPECT_DOUBLE_EQ(CampoD0(Q).Valore, c.qLetto);
        EXPECT_DOUBLE_EQ(CampoD0(SogliaTON).Valore, 1.2);
        EXPECT_EQ(CampoD0(M).ValoreLetto, CampoD0(M).Valore);
        EXPECT_EQ(CampoD0(M).ValoreCopia, CampoD0(M).Valore);
    }
    EXPECT_TRUE(StatoMenu.MappeDaSalvare) << "online a saved page marks the map as not saved";
}

// With false the load changes Valore but keeps ValoreLetto, so edits still show against the
// earlier reading; the threshold and the options word change on both sides. With true the file
// becomes the reference and the gain correction returns to 0.
TEST_F(Record, SenzaRiferimentoIValoriLettiRestanoTranneSogliaEOpzioni)
{
    scrivo(285, 300);
    scrivo(381, 125);
    scrivo(317, 66);
    scrivo(167, 4);
    scrivo(3157, 1100);
    CampoD0(TONMinGas).ValoreLetto = 111;
    CorrezioneM = 7;
    const auto massimo = CaricoModiLightDaFile(file, false);
    ASSERT_TRUE(massimo);
    EXPECT_EQ(*massimo, 1100);
    EXPECT_EQ(CampoD0(TONMinGas).Valore, 300);
    EXPECT_EQ(CampoD0(TONMinGas).ValoreLetto, 111);
    EXPECT_EQ(CampoD0(NumeroCilindri).Valore, 4);
    EXPECT_DOUBLE_EQ(CampoD0(SogliaTON).ValoreLetto, 1.0);
    EXPECT_EQ(CampoD0(ParolaOpzioni4).ValoreLetto, 66);
    EXPECT_EQ(CorrezioneM, 7) << "the corrections stay with changes kept";
    ASSERT_TRUE(CaricoModiLightDaFile(file, true));
    EXPECT_EQ(CampoD0(TONMinGas).ValoreLetto, 300);
    EXPECT_EQ(CorrezioneM, 0);
}

TEST_F(Record, UnaImmagineCortaOGuastaNonCambiaNulla)
{
    CampoD0(TONMinGas).Valore = 42;
    // 3000 records: record 3157 is missing
    ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(3000, 7))));
    QString errore;
    // Record 285 is present and holds 7, yet TONMinGas stays 42: a load that lacks a needed record
    // applies nothing.
    EXPECT_FALSE(CaricoModiLightDaFile(file, true, &errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_EQ(CampoD0(TONMinGas).Valore, 42);
    QByteArray guasto = CreoImmagineMappa(std::vector<std::uint16_t>(4000, 7));
    guasto.chop(3);
    ASSERT_TRUE(writeFileWhole(file, guasto));
    EXPECT_FALSE(CaricoModiLightDaFile(file, true));
    EXPECT_EQ(SalvoParametriModiLightSuFile(file), EsitoSalvataggioAff::Errore);
    EXPECT_EQ(readFileWhole(file).value(), guasto) << "a corrupt image is left as it is";
    std::filesystem::remove(file);
    EXPECT_FALSE(CaricoModiLightDaFile(file, true));
    EXPECT_EQ(SalvoParametriModiLightSuFile(file), EsitoSalvataggioAff::FileMancante);
}

// In file mode a save makes the saved value the new reference and leaves the map unmarked.
// ValoreLetto takes 1.1 itself, not the rounded 4614 / 4194.304.
TEST_F(Record, InModoFileISalvatiDiventanoLetti)
{
    ModoFile = true;
    CampoD0(M).Valore = 1.1;
    ASSERT_EQ(SalvoParametriModiLightSuFile(file), EsitoSalvataggioAff::Salvato);
    EXPECT_EQ(CampoD0(M).ValoreLetto, 1.1);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

// The idle calibration's run state goes with its engine, and a new page's
// engine starts from none: the page's rows find no step of a page that went.
TEST_F(Modello, IlMotoreDelMinimoNonLasciaIlSuoPassoAllaPaginaDopo)
{
    struct Vista : VistaTaraturaMinimo {
        void segnalazioneMinimo(const QString&) override {}
        void erroreMinimo(std::optional<double>, bool) override {}
        void mostroModello() override {}
        void statoTasti(bool) override {}
    } vista;
    {
        MotoreTaraturaMinimo motore(vista);
        motore.avvio();
        ASSERT_TRUE(motore.inCorso());
        ASSERT_EQ(StatoAffinamento.Passo, PassoTaraturaMinimo::Avvio);
    }
    EXPECT_FALSE(TaraturaMinimoInCorso);
    EXPECT_EQ(StatoAffinamento.Passo, PassoTaraturaMinimo::Nessuno);

    // The state is made dirty by hand to show that the constructor clears it too, without relying
    // on the destructor.
    TaraturaMinimoInCorso = true;
    StatoAffinamento.Passo = PassoTaraturaMinimo::Finestra;
    MotoreTaraturaMinimo nuovo(vista);
    EXPECT_FALSE(nuovo.inCorso());
    EXPECT_EQ(StatoAffinamento.Passo, PassoTaraturaMinimo::Nessuno);
}

} // namespace
} // namespace gasecu
