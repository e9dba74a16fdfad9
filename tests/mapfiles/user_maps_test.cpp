/*
 * Checks the rules that keep a user map's name and place on disk within bounds, then how option
 * bits are read back from a saved map image. The path tests work on a temporary program folder,
 * because the functions under test find their root in the global CartellaProgramma rather than in
 * an argument. Each test there must therefore hold a Cartella object for its whole length. The
 * option test writes its images with CreoImmagineMappa and reads them through
 * LeggoOpzioneFileMappa, so writer and reader are checked against each other.
 */
#include "mapfiles/map_image.h"
#include "mapfiles/map_options.h"
#include "mapfiles/user_maps.h"
#include "platform/files.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gasecu;
namespace fs = std::filesystem;

TEST(UserMapNames, FieldRules)
{
    struct Caso {
        const char* nome;
        bool valido;
    } casi[] = {
        {"Fiat_Punto-1.2", false}, // a point is refused
        {"Fiat_Punto-12", true},
        {"#$%&()+-_09AZaz", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a b", false},
        {"a/b", false},
        {"a\\b", false},
        {"Citroën", false},
        {"x\ny", false},
    };
    // The names are decoded as UTF-8, so the accented letter is tested as one character outside
    // the accepted set, not as two stray bytes.
    for (const Caso& c : casi)
        EXPECT_EQ(NomeMappaValido(QString::fromUtf8(c.nome)), c.valido) << c.nome;
    EXPECT_TRUE(CarattereNomeMappa(QLatin1Char('_')));
    EXPECT_FALSE(CarattereNomeMappa(QLatin1Char(' ')));
    EXPECT_FALSE(CarattereNomeMappa(QLatin1Char('.')));
}

namespace {
// The order of the members matters: radice is built from dir, so dir must be declared first. The
// destructor empties the global path before dir is destroyed and its folder removed, so the next
// test does not inherit a path to a deleted folder.
struct Cartella {
    QTemporaryDir dir;
    fs::path radice{dir.path().toStdString()};
    Cartella() { CartellaProgramma = radice; }
    ~Cartella() { CartellaProgramma.clear(); }
};
} // namespace

TEST(UserMapNames, SavedOnlyUnderUserMaps)
{
    Cartella c;
    ASSERT_TRUE(CreoCartelleMappeUtente());
    EXPECT_TRUE(fs::is_directory(c.radice / "USER_MAPS" / "LPG"));
    EXPECT_TRUE(fs::is_directory(c.radice / "USER_MAPS" / "CNG"));
    ASSERT_TRUE(createFolders(c.radice / "USER_MAPS" / "LPG" / "FIAT"));

    // Only LPG/FIAT exists at this point. The lower-case brand must resolve to that folder, while
    // the levels not yet on disk keep the spelling they were given.
    auto base = BaseMappaUtente({"LPG", "fiat", "Punto", "QKS", "test"});
    ASSERT_TRUE(base.has_value());
    // an existing folder is used in its own spelling
    EXPECT_EQ(*base, c.radice / "USER_MAPS" / "LPG" / "FIAT" / "Punto" / "QKS" / "test");
    // The relative path is built from the names alone: blanks around the brand go, its typed case
    // stays although FIAT is on disk, and the map's own name is left out.
    EXPECT_EQ(PercorsoRelativoMappa({"LPG", " fiat ", "Punto", "QKS", "test"}), "USER_MAPS\\LPG\\fiat\\Punto\\QKS");

    EXPECT_FALSE(BaseMappaUtente({"LPG", "..", "Punto", "QKS", "test"}).has_value());
    EXPECT_FALSE(BaseMappaUtente({"LPG", "A", "B", "C", ".."}).has_value());
    EXPECT_FALSE(BaseMappaUtente({"", "A", "B", "C", "test"}).has_value());
    // LIQUID is an ordinary folder name, yet it is refused because the first level has to be one
    // of the fuel folders.
    EXPECT_FALSE(BaseMappaUtente({"LIQUID", "A", "B", "C", "test"}).has_value());
    // a link in the tree that leads out of it
    ASSERT_TRUE(createFolders(c.radice / "fuori"));
    // Every name here passes the character rule, so only a check on where the folder really leads
    // can refuse it.
    fs::create_directory_symlink(c.radice / "fuori", c.radice / "USER_MAPS" / "LPG" / "Esce");
    EXPECT_FALSE(BaseMappaUtente({"LPG", "Esce", "B", "C", "test"}).has_value());
}

TEST(UserMapNames, ListShowsEachMapOnce)
{
    Cartella c;
    const fs::path ecu = c.radice / "USER_MAPS" / "LPG" / "A" / "B" / "C";
    ASSERT_TRUE(createFolders(ecu));
    for (const char* f : {"uno.FFG", "uno.MFG", "due.ffg", "tre.MFG", "altro.txt"})
        ASSERT_TRUE(writeFileWhole(ecu / f, "x"));
    // The uno pair counts as one entry, the lower-case extension of due still matches, and the
    // result comes back sorted. Adding .MFG brings in tre without listing uno twice.
    EXPECT_EQ(ElencoMappeUtente(ecu, ".FFG"), QStringList({"due", "uno"}));
    EXPECT_EQ(ElencoMappeUtente(ecu, ".FFG", ".MFG"), QStringList({"due", "tre", "uno"}));
    EXPECT_TRUE(EsisteCoppiaMappa(ecu / "DUE", ".FFG"));
    EXPECT_FALSE(EsisteCoppiaMappa(ecu / "tre", ".FFG"));
    EXPECT_TRUE(EsisteCoppiaMappa(ecu / "tre", ".FFG", ".MFG"));
}

// Option bits of records 481 to 483: any option (-1), or a code's enable bit
// when the code is available for the ECU.
TEST(MapOptions, OptionBitTable)
{
    Cartella c;
    std::vector<std::uint16_t> parole(4000, 0);
    // Record n sits at index n - 1, and each record holds sixteen codes from bit 0 up. Code 34 is
    // 2 * 16 + 2, hence the third record and bit 2, value 4.
    parole[482] = 4; // record 483: bit 2, code 34
    parole[480] = 0x8001; // record 481: codes 0 and 15
    const fs::path img = c.radice / "OWLMAPPA.TMP";
    ASSERT_TRUE(writeFileWhole(img, CreoImmagineMappa(parole)));
    std::vector<std::uint16_t> soloTerzo(4000, 0);
    soloTerzo[482] = 4;
    const fs::path img3 = c.radice / "terzo.TMP";
    ASSERT_TRUE(writeFileWhole(img3, CreoImmagineMappa(soloTerzo)));
    const fs::path vuota = c.radice / "vuota.TMP";
    ASSERT_TRUE(writeFileWhole(vuota, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));

    // Code availability is injected: version 5 is the minimum, so 10 passes and 4 does not, and
    // the flag says whether the ECU type has the code at all.
    const RequisitiDiagnosi tutti = [](int) { return RequisitoDiagnosi{5, true}; };
    const RequisitiDiagnosi nonPrevisti = [](int) { return RequisitoDiagnosi{5, false}; };
    struct Caso {
        const char* nome;
        fs::path file;
        int indice;
        int versione;
        RequisitiDiagnosi requisiti;
        bool atteso;
    };
    // The three records cover codes 0 to 47, so 48 is the first index with no bit behind it and
    // must give false instead of reading the next word. Code 15 is the top bit of 0x8001, which
    // would be lost if the word were taken as a signed number.
    const Caso casi[] = {
        {"any option, only record 483 set", img3, -1, 10, tutti, true},
        {"no option set", vuota, -1, 10, tutti, false},
        {"code 34 available and set", img3, 34, 10, tutti, true},
        {"code 34 on an older software", img3, 34, 4, tutti, false},
        {"code 34 not foreseen for the type", img3, 34, 10, nonPrevisti, false},
        {"code 33 not set", img3, 33, 10, tutti, false},
        {"code 0", img, 0, 10, tutti, true},
        {"code 15 of a word above 32767", img, 15, 10, tutti, true},
        {"code 16 not set", img, 16, 10, tutti, false},
        {"index past the table", img, 48, 10, tutti, false},
        {"index far past the table", img, 300, 10, tutti, false},
        {"missing file, any option", c.radice / "nessuno", -1, 10, tutti, false},
        {"missing file, a code", c.radice / "nessuno", 34, 10, tutti, false},
        {"no diagnostic table", img3, 34, 10, RequisitiDiagnosi{}, false},
    };
    for (const Caso& k : casi)
        EXPECT_EQ(LeggoOpzioneFileMappa(k.file, k.indice, k.versione, k.requisiti), k.atteso) << k.nome;
}
