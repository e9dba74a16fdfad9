// The merge of a user map with the variator software's S1 records.
#include "pages/savemap/save_map.h"
#include "platform/files.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// Points the global CartellaProgramma at a new temporary folder for as long as the object lives.
// The member prima takes the old value before the constructor body overwrites it, and the
// destructor restores it before dir removes the folder.
struct Cartella {
    QTemporaryDir dir;
    fs::path prima = CartellaProgramma;
    Cartella() { CartellaProgramma = fs::path(dir.path().toStdString()); }
    ~Cartella() { CartellaProgramma = prima; }
    fs::path file(const char* nome, const QByteArray& testo) const
    {
        const fs::path p = CartellaProgramma / nome;
        // EXPECT, not ASSERT: a fatal assertion can't be used in a function that returns a value,
        // so the path comes back even after a failed write.
        EXPECT_TRUE(writeFileWhole(p, testo));
        return p;
    }
};

TEST(UniscoFileS19, LeRigheDellaMappaPoiS1PoiLaChiusura)
{
    struct Caso {
        const char* nome;
        QByteArray mappa, software, atteso;
    };
    // In the first case the software's S0, S2DD, S8 and S9 lines are dropped; S1CC and S1EE keep
    // their order and go ahead of the map's own S8.
    const Caso casi[] = {
        {"map lines, software S1, the map's S8 last", "S0030000FC\r\nS2AA\r\nS2BB\r\nS804000000FB\r\n",
         "S0030000FC\r\nS1CC\r\nS2DD\r\nS1EE\r\nS804111111FF\r\nS9030000FC\r\n",
         "S0030000FC\r\nS2AA\r\nS2BB\r\nS1CC\r\nS1EE\r\nS804000000FB\r\n"},
        {"a software without S1 records changes nothing", "S2AA\r\nS804000000FB\r\n", "S0030000FC\r\nS9030000FC\r\n",
         "S2AA\r\nS804000000FB\r\n"},
        {"a map without S8 ends with an empty line", "S2AA\r\nS2BB\r\n", "S1CC\r\n", "S2AA\r\nS2BB\r\nS1CC\r\n\r\n"},
        {"a lower-case s8 is a closing record, the last one is kept", "S2AA\r\ns8first\r\nS2BB\r\nS8last\r\n",
         "s1cc\r\n", "S2AA\r\nS2BB\r\ns1cc\r\nS8last\r\n"},
        {"LF line ends", "S2AA\nS804000000FB\n", "S1CC\n", "S2AA\r\nS1CC\r\nS804000000FB\r\n"},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        // A new folder for each case, so a MAP_VAR.tmp left by one can't be read as the result of
        // the next.
        Cartella c;
        const fs::path r = UniscoFileS19(c.file("m.FFG", k.mappa), c.file("v.S19", k.software));
        EXPECT_EQ(r, CartellaProgramma / "MAP_VAR.tmp");
        EXPECT_EQ(readFileWhole(r), k.atteso);
    }
}

TEST(UniscoFileS19, SenzaUnIngressoNonLasciaNessunFile)
{
    struct Caso {
        const char* nome;
        bool mappa, software;
    };
    for (const Caso k : {Caso{"no map", false, true}, Caso{"no software", true, false}}) {
        SCOPED_TRACE(k.nome);
        Cartella c;
        // A merge of an earlier run is never sent in its place.
        c.file("MAP_VAR.tmp", "S2OLD\r\n");
        const fs::path m = k.mappa ? c.file("m.FFG", "S2AA\r\n") : CartellaProgramma / "m.FFG";
        const fs::path v = k.software ? c.file("v.S19", "S1CC\r\n") : CartellaProgramma / "v.S19";
        // Holds for an empty path as well as for one with no file behind it.
        EXPECT_FALSE(fs::exists(UniscoFileS19(m, v)));
    }
}

TEST(UniscoFileS19, UnErroreDiScritturaNonLasciaMezzoFile)
{
    Cartella c;
    const fs::path m = c.file("m.FFG", "S2AA\r\n"), v = c.file("v.S19", "S1CC\r\n");
    // The merged file cannot be put in place: a folder stands in its way.
    ASSERT_TRUE(createFolders(CartellaProgramma / "MAP_VAR.tmp" / "x"));
    const fs::path r = UniscoFileS19(m, v);
    // Not fs::exists: the folder created above may still be at that path.
    EXPECT_FALSE(fs::is_regular_file(r));
}

} // namespace
