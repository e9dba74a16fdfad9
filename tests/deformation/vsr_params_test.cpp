// The VSR set in the map image, its change check and its table rows.
#include "pages/deformation/vsr_params.h"
#include "link/core/prova.h"

#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/menu_state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

namespace gasecu::test {
namespace {

// Every test works on the same global objects, VSR, StatoMenu and the edition flags, so the
// fixture resets them before each test; the map image is written to and read back from a real
// file.
class ParametriVSR : public ::testing::Test {
protected:
    void SetUp() override
    {
        AzzeroValoriParametri();
        AzzeroDescrittoriParametri();
        StatoMenu = {};
        AzzeroEdizione();
        ASSERT_TRUE(cartella.isValid());
    }
    void TearDown() override
    {
        AzzeroEdizione();
        prova::Stato().CollegamentoAttivo = false;
    }
    // googletest builds a new fixture, and so a new folder, for each test: the file does not exist
    // until scrivoImmagine writes it.
    std::filesystem::path file() const { return std::filesystem::path(cartella.path().toStdString()) / "OWLMAPPA.TMP"; }
    // Builds an image of parole words, zero except those listed. Keys are record numbers counted
    // from 1, so record 161 lands at index 160, and -1 is stored as 0xFFFF. It returns void
    // because ASSERT_TRUE requires it.
    void scrivoImmagine(const std::map<int, int>& valori, int parole = 4000)
    {
        std::vector<std::uint16_t> v(static_cast<std::size_t>(parole));
        for (auto [n, x] : valori)
            v[std::size_t(n - 1)] = std::uint16_t(std::int16_t(x));
        ASSERT_TRUE(writeFileWhole(file(), CreoImmagineMappa(v)));
    }
    // Gives the six digits of record n as text. Records are 8 bytes apart, so record 3350 starts
    // at byte 26792. An unreadable file gives an empty array, which matches no expected record.
    QByteArray record(int n) const
    {
        const auto d = LeggoFileImmagineMappa(file());
        return d ? d->mid((n - 1) * 8, 6) : QByteArray();
    }
    QTemporaryDir cartella;
};

// Percentages are stored in 128ths: 64 reads as 50, and 100 as 78.125, rounded to 78.1. TonMinimo
// is stored in 125ths, so 125 reads as 1.0. The table starts at record 3366 with eight cells a
// row, which puts Cella(2, 5) at 3366 + 21 = 3387.
TEST_F(ParametriVSR, CaricoConLeConversioniDeiRecord)
{
    scrivoImmagine({{161, 8}, {163, 0x30}, {3346, 900}, {3349, 20}, {3350, 0x83}, {3351, 1500}, {3359, 64},
                    {3360, 300}, {3364, 125}, {3365, 1200}, {3387, 100}, {3366, 128}});
    VSR.TonMinimo().ValoreCopia = 77;
    ASSERT_TRUE(LeggoParametriVSRDaFile(file()));
    EXPECT_EQ(ConfigImpiantoVSR, 8);
    EXPECT_EQ(ConfigSensoreVSR, 0x30);
    EXPECT_EQ(VSR.Semplificato(0).Valore, 900);
    EXPECT_EQ(VSR.Semplificato(3).Valore, 20);
    EXPECT_EQ(VSR.Flag().Valore, 0x83);
    EXPECT_EQ(VSR.Giri(0).Valore, 1500);
    EXPECT_EQ(VSR.DCInjGMax().Valore, 50);
    EXPECT_EQ(VSR.MAP(0).Valore, 300);
    EXPECT_DOUBLE_EQ(VSR.TonMinimo().Valore, 1.0);
    EXPECT_EQ(VSR.TonMinimo().ValoreCopia, 77) << "the copy is the ECU's, not the file's";
    EXPECT_EQ(VSR.GiriMinimi().Valore, 1200);
    EXPECT_DOUBLE_EQ(VSR.Cella(2, 5).Valore, 78.1);
    EXPECT_EQ(VSR.Cella(0, 0).Valore, 100);
    EXPECT_DOUBLE_EQ(VSR.Cella(2, 5).ValoreLetto, 78.1);
    // Loading fills Valore and ValoreLetto alike, so no change is pending afterwards.
    EXPECT_FALSE(ControlloModifichePagVSR());
}

TEST_F(ParametriVSR, FileAssenteOCortoNonCambiaNulla)
{
    VSR.Flag().Valore = 3;
    EXPECT_FALSE(LeggoParametriVSRDaFile(file()));
    // The last VSR record is 3397, so 3396 words are one too few, and the 1 in record 3350 must
    // not reach Flag.
    scrivoImmagine({{3350, 1}}, 3396);
    EXPECT_FALSE(LeggoParametriVSRDaFile(file()));
    EXPECT_EQ(VSR.Flag().Valore, 3);
    EXPECT_FALSE(SalvoParametriVSRFileMappa(file(), false));
    EXPECT_EQ(VSR.Flag().ValoreLetto, 0);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

// Loaded and saved with nothing edited, every VSR record comes back as it was.
TEST_F(ParametriVSR, IRecordTornanoComeErano)
{
    // The fixed seed repeats the same words on each run, so a failing case can be reproduced.
    std::mt19937 caso(0xB5);
    std::uniform_int_distribution<int> parola(-32768, 32767);
    for (int k = 0; k < 30; ++k) {
        std::map<int, int> valori;
        // The first three rounds fill every record with 0, -1 or 32767; the others use random
        // words over the whole signed 16-bit range.
        for (int r = recordvsr::Semplificato; r <= recordvsr::Ultimo; ++r)
            valori[r] = k < 3 ? std::array{0, -1, 32767}[std::size_t(k)] : parola(caso);
        scrivoImmagine(valori);
        // Read before saving, because the save overwrites this same file.
        const auto prima = LeggoFileImmagineMappa(file());
        ASSERT_TRUE(LeggoParametriVSRDaFile(file()));
        ASSERT_TRUE(SalvoParametriVSRFileMappa(file(), false));
        for (const auto& [r, v] : valori)
            EXPECT_EQ(record(r), prima->mid((r - 1) * 8, 6)) << "record " << r << ", case " << k;
    }
}

// Saving reverses the load conversions and rounds to the nearest unit: 33 gives 42.24, stored as
// 42; 33.3 gives 42.624, stored as 43; 1.5 * 125 = 187.5 is stored as 188. Records hold decimal
// digits, so 0x11 appears as 000017.
TEST_F(ParametriVSR, SalvoNeiRecordConLeConversioni)
{
    scrivoImmagine({{161, 5}, {163, 6}});
    VSR.Semplificato(1).Valore = 1000;
    VSR.Flag().Valore = 0x11;
    VSR.Giri(7).Valore = 6000;
    VSR.DCInjGMax().Valore = 33;
    VSR.MAP(3).Valore = 2000;
    VSR.TonMinimo().Valore = 1.5;
    VSR.GiriMinimi().Valore = 800;
    VSR.Cella(0, 0).Valore = 50;
    VSR.Cella(3, 7).Valore = 33.3;
    VSR.Cella(1, 1).Valore = 100;
    ASSERT_TRUE(SalvoParametriVSRFileMappa(file(), false));
    EXPECT_EQ(record(3347), "001000");
    EXPECT_EQ(record(3350), "000017");
    EXPECT_EQ(record(3358), "006000");
    EXPECT_EQ(record(3359), "000042");
    EXPECT_EQ(record(3363), "002000");
    EXPECT_EQ(record(3364), "000188");
    EXPECT_EQ(record(3365), "000800");
    EXPECT_EQ(record(3366), "000064");
    EXPECT_EQ(record(3397), "000043");
    EXPECT_EQ(record(3375), "000128");
    EXPECT_EQ(record(161), "000005") << "the configuration words are not written";
    // A successful save also copies Valore into ValoreLetto, which is why the change check then
    // finds nothing.
    EXPECT_EQ(VSR.TonMinimo().ValoreLetto, 1.5);
    EXPECT_EQ(VSR.Cella(3, 7).ValoreLetto, 33.3);
    EXPECT_FALSE(ControlloModifichePagVSR());
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    VSR.TonMinimo().Valore = 10;
    ASSERT_TRUE(SalvoParametriVSRFileMappa(file(), true));
    EXPECT_EQ(record(3364), "001250");
}

TEST_F(ParametriVSR, ControlloModifiche)
{
    VSR.Cella(1, 2).Valore = 5;
    EXPECT_FALSE(ControlloModifichePagVSR()) << "the strategy flag word 0 hides the table";
    // Unlike the table cells, DCInjGMax counts as a change even with the flag word at 0.
    VSR.DCInjGMax().Valore = 40;
    EXPECT_TRUE(ControlloModifichePagVSR());
    VSR.DCInjGMax().Valore = 0;
    // Both sides of the flag are set together so that the flag itself is no difference; only the
    // edited cell can make the check true.
    VSR.Flag().Valore = VSR.Flag().ValoreLetto = 1;
    EXPECT_TRUE(ControlloModifichePagVSR());
    VSR.Cella(1, 2).Valore = 0;
    VSR.Semplificato(2).Valore = 3000;
    EXPECT_TRUE(ControlloModifichePagVSR()) << "a simplified value changed is kept or dropped on leaving";
    FlagEdizione.WN = true;
    EXPECT_TRUE(ControlloModifichePagVSR());
}

// A row message is 19 bytes: three of header, the third being 0x70 plus the row, then two per cell
// with the 128ths value in the first. For 33.3 that is 43, or 0x2B, followed by 0x00.
TEST_F(ParametriVSR, RigheB5)
{
    VSR.Cella(2, 0).Valore = 50;
    VSR.Cella(2, 1).Valore = 33.3;
    VSR.Cella(2, 7).Valore = 100;
    VSR.Cella(2, 7).ValoreLetto = 25;
    EXPECT_EQ(RigaB5VSR(2, Valori::Correnti), (Bytes{0x3B, 0xB5, 0x72, 0x40, 0x00, 0x2B, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0x80, 0x00}));
    // Cell 7 starts at byte 3 + 7 * 2 = 17; the read value 25 gives 32, or 0x20, where the current
    // 100 gave 0x80.
    EXPECT_EQ(RigaB5VSR(2, Valori::Letti)[17], 0x20);

    prova::CodaScrittura() = ListaRichieste{};
    int pos = 1;
    PreparoRigheB5VSR(352, Valori::Letti, pos, 0, 3, Invio::SoloCoda);
    EXPECT_EQ(pos, 1) << "nothing while the link is down";
    EXPECT_TRUE(VoceInLista(Lista::Scrittura, 1).Messaggio.empty());
    prova::Stato().CollegamentoAttivo = true;
    // Rows 0 to 3 are both included, and pos moves on by one per queued row, from 1 to 5, ending
    // at the slot after the last.
    PreparoRigheB5VSR(352, Valori::Letti, pos, 0, 3, Invio::SoloCoda);
    EXPECT_EQ(pos, 5);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(VoceInLista(Lista::Scrittura, 1 + r).Messaggio[2], 0x70 + r);
        EXPECT_EQ(VoceInLista(Lista::Scrittura, 1 + r).Codice, 352);
        EXPECT_EQ(VoceInLista(Lista::Scrittura, 1 + r).Timeout, 2000);
    }
}

} // namespace
} // namespace gasecu::test
