#include "platform/data_folder.h"
#include "temp_folder.h"

#include <cstdlib>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
struct EnvVar {
    std::string name;
    std::optional<std::string> old;
    EnvVar(const char* n, const char* value) : name(n)
    {
        if (const char* o = std::getenv(n))
            old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvVar()
    {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

} // namespace

TEST(DataFolder, FollowsTheXdgVariableElseHome)
{
    EnvVar home("HOME", "/home/fitter");
    struct Caso {
        const char* variabile;
        fs::path (*cartella)();
        const char* predefinita;
    };
    for (const Caso& c : {Caso{"XDG_DATA_HOME", userDataFolder, "/home/fitter/.local/share/gasecu"},
                          Caso{"XDG_CACHE_HOME", userCacheFolder, "/home/fitter/.cache/gasecu"}}) {
        SCOPED_TRACE(c.variabile);
        {
            EnvVar xdg(c.variabile, "/data/xdg");
            EXPECT_EQ(c.cartella(), fs::path("/data/xdg/gasecu"));
        }
        {
            EnvVar xdg(c.variabile, nullptr);
            EXPECT_EQ(c.cartella(), fs::path(c.predefinita));
        }
        {
            EnvVar xdg(c.variabile, "relative/dir"); // not absolute: ignored
            EXPECT_EQ(c.cartella(), fs::path(c.predefinita));
        }
    }
}

TEST(DataFolder, ShippedDataSitsBesideTheExecutable)
{
    // Test executables live in build/bin, the shipped data in build/share/gasecu.
    const fs::path shipped = shippedDataFolder();
    EXPECT_TRUE(fs::is_directory(shipped)) << shipped;
    // what the program reads, and not the build's inputs it was made from
    EXPECT_TRUE(fs::exists(shipped / "ENGLISH.LFG"));
    for (const char* d : {"diagdb", "sensordb", "eobd"})
        EXPECT_FALSE(fs::exists(shipped / d)) << d;
    for (const auto& e : fs::recursive_directory_iterator(shipped)) {
        EXPECT_NE(e.path().extension(), ".sql") << e.path();
        EXPECT_NE(e.path().extension(), ".py") << e.path();
    }
}

TEST(DataFolder, SeedingCopiesWhatIsMissingAndOverwritesNothing)
{
    TempFolder t;
    const fs::path shipped = t / "share";
    const fs::path user = t / "user" / "gasecu";
    fs::create_directories(shipped / "SENSORI");
    fs::create_directories(shipped / "pictures");
    TempFolder::put(shipped / "ENGLISH.LFG", "shipped english");
    TempFolder::put(shipped / "ITALIANO.LFG", "shipped italian");
    TempFolder::put(shipped / "SENSORI" / "DB.SQLITE", "shipped db");
    TempFolder::put(shipped / "pictures" / "logo.svg", "logo");

    ASSERT_TRUE(seedDataFolder(user, shipped));
    EXPECT_EQ(TempFolder::get(user / "ENGLISH.LFG"), "shipped english");
    EXPECT_EQ(TempFolder::get(user / "SENSORI" / "DB.SQLITE"), "shipped db");

    // The user's own changes survive a later start, whatever the case of the name.
    TempFolder::put(user / "ENGLISH.LFG", "user english");
    fs::remove(user / "ITALIANO.LFG");
    TempFolder::put(user / "italiano.lfg", "user italian");
    fs::remove_all(user / "SENSORI");
    fs::create_directories(user / "sensori");
    TempFolder::put(user / "sensori" / "db.sqlite", "user db");
    fs::remove(user / "pictures" / "logo.svg");

    ASSERT_TRUE(seedDataFolder(user, shipped));
    EXPECT_EQ(TempFolder::get(user / "ENGLISH.LFG"), "user english");
    EXPECT_FALSE(fs::exists(user / "ITALIANO.LFG"));
    EXPECT_FALSE(fs::exists(user / "SENSORI"));
    EXPECT_EQ(TempFolder::get(user / "sensori" / "db.sqlite"), "user db");
    EXPECT_EQ(TempFolder::get(user / "pictures" / "logo.svg"), "logo");

    // Every copy took its own name: no temporary file is left behind.
    for (const auto& e : fs::recursive_directory_iterator(user))
        EXPECT_EQ(e.path().filename().string().find(".seed"), std::string::npos) << e.path();
}

// A temporary that an interrupted write left in the shipped data is never
// copied to the user's folder; the file it was to become is.
TEST(DataFolder, SeedingSkipsTheTemporariesOfInterruptedWrites)
{
    TempFolder t;
    const fs::path shipped = t / "share";
    const fs::path user = t / "user" / "gasecu";
    fs::create_directories(shipped / "SENSORI");
    TempFolder::put(shipped / "SENSORI" / "SENSORI.MDB", "shipped db");
    TempFolder::put(shipped / "SENSORI" / ".SENSORI.MDB.gasecu-a1B2c3", "half a db");
    TempFolder::put(shipped / "SENSORI" / ".EOBD.MDB.gasecu-repair-Zz09Aa", "half a repair");
    ASSERT_TRUE(seedDataFolder(user, shipped));
    EXPECT_EQ(TempFolder::get(user / "SENSORI" / "SENSORI.MDB"), "shipped db");
    EXPECT_FALSE(fs::exists(user / "SENSORI" / ".SENSORI.MDB.gasecu-a1B2c3"));
    EXPECT_FALSE(fs::exists(user / "SENSORI" / ".EOBD.MDB.gasecu-repair-Zz09Aa"));
}

// The SQL the databases are built from and the pictures' script stay out of the
// user's folder, whether seeded whole or in the start's two steps; copies an
// earlier start left there are the user's and stay as they are.
TEST(DataFolder, SeedingLeavesTheBuildsInputsBehind)
{
    for (const bool aPassi : {false, true}) {
        SCOPED_TRACE(aPassi ? "in two steps" : "whole");
        TempFolder t;
        const fs::path shipped = t / "share";
        const fs::path user = t / "user" / "gasecu";
        for (const char* d : {"diagdb", "sensordb", "eobd", "pictures", "SENSORI"})
            fs::create_directories(shipped / d);
        TempFolder::put(shipped / "ENGLISH.LFG", "english");
        TempFolder::put(shipped / "diagdb" / "00_schema.sql", "create table");
        TempFolder::put(shipped / "diagdb" / "10_codes.sql", "insert");
        TempFolder::put(shipped / "sensordb" / "10_ecu.sql", "insert");
        TempFolder::put(shipped / "eobd" / "10_service01.sql", "insert");
        TempFolder::put(shipped / "SENSORI" / "EOBD.MDB", "db");
        TempFolder::put(shipped / "SENSORI" / "stray.sql", "insert");
        TempFolder::put(shipped / "pictures" / "logo.svg", "logo");
        TempFolder::put(shipped / "pictures" / "make_pictures.py", "print()");
        TempFolder::put(shipped / "pictures" / "draw.py", "print()");
        // a folder of that name below the top is data
        fs::create_directories(shipped / "START_MAPS" / "eobd");
        TempFolder::put(shipped / "START_MAPS" / "eobd" / "MAP.FFG", "map");
        fs::create_directories(user / "diagdb");
        fs::create_directories(user / "pictures");
        TempFolder::put(user / "diagdb" / "00_schema.sql", "the user's");
        TempFolder::put(user / "pictures" / "make_pictures.py", "the user's");

        const auto seed = [&] {
            if (!aPassi)
                return seedDataFolder(user, shipped);
            const auto primo = [](const fs::path& p) { return p.extension() == ".LFG"; };
            return seedDataFolder(user, shipped, primo)
                && seedDataFolder(user, shipped, [&](const fs::path& p) { return !primo(p); });
        };
        ASSERT_TRUE(seed());
        EXPECT_EQ(TempFolder::get(user / "ENGLISH.LFG"), "english");
        EXPECT_EQ(TempFolder::get(user / "SENSORI" / "EOBD.MDB"), "db");
        EXPECT_EQ(TempFolder::get(user / "pictures" / "logo.svg"), "logo");
        EXPECT_EQ(TempFolder::get(user / "START_MAPS" / "eobd" / "MAP.FFG"), "map");
        EXPECT_FALSE(fs::exists(user / "sensordb"));
        EXPECT_FALSE(fs::exists(user / "eobd"));
        EXPECT_FALSE(fs::exists(user / "SENSORI" / "stray.sql"));
        EXPECT_FALSE(fs::exists(user / "diagdb" / "10_codes.sql"));
        EXPECT_EQ(TempFolder::get(user / "diagdb" / "00_schema.sql"), "the user's");
        EXPECT_EQ(TempFolder::get(user / "pictures" / "make_pictures.py"), "the user's");
        EXPECT_FALSE(fs::exists(user / "pictures" / "draw.py")) << "a script the user has no copy of";
    }
}

TEST(DataFolder, SeedingFailsWhenTheFolderCannotBeMade)
{
    TempFolder t;
    TempFolder::put(t / "blocker", "x");
    EXPECT_FALSE(seedDataFolder(t / "blocker" / "gasecu", t.path()));
}

namespace {

// A shipped file replaced as a package replaces it: a new file renamed over the old.
void ship(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    TempFolder::put(p.string() + ".new", bytes);
    fs::rename(p.string() + ".new", p);
}

} // namespace

// A newer shipped tree reaches every copy that still holds what was seeded;
// what the user (or the program) changed stays as it is, at this upgrade and
// the next; a file no longer shipped goes with the folders only it kept,
// unless its copy was changed.
TEST(DataFolder, ANewerShippedFileReplacesOnlyACopyNobodyChanged)
{
    struct Caso {
        const char* file;
        const char* v1;
        const char* utente;  // what the user's copy holds before the upgrade; nullptr: as seeded, "": removed
        const char* v2;      // nullptr: no longer shipped
        const char* atteso;  // nullptr: no copy
    };
    const Caso casi[] = {
        {"ENGLISH.LFG", "texts 1", nullptr, "texts 2 with a new key", "texts 2 with a new key"},
        {"ITALIANO.LFG", "testi 1", "testi miei", "testi 2", "testi miei"},
        {"SENSORI/SENSORIQKD.MDB", "db 1", nullptr, "db 2", "db 2"},
        {"SENSORI/EOBD.MDB", "eobd 1", "eobd 1 with an index the program added", "eobd 2",
         "eobd 1 with an index the program added"},
        {"CARICATORE/KER-1.S19", "loader 1", nullptr, "loader 1", "loader 1"},
        {"CARICATORE/KER-2.S19", "loader 2", "", "loader 2b", "loader 2b"},  // missing: seeded again
        {"pictures/logo.svg", "<svg 1/>", nullptr, "<svg 2/>", "<svg 2/>"},
        {"VTR_MAPS/LPG/OLD/MODEL/OLD.FFG", "old map", nullptr, nullptr, nullptr},
        {"VTR_MAPS/LPG/KEPT/KEPT.FFG", "kept map", "kept map, tuned", nullptr, "kept map, tuned"},
        {"START_MAPS/LPG/NEW.FFG", nullptr, nullptr, "new start map", "new start map"},
    };
    for (const bool aPassi : {false, true}) {
        SCOPED_TRACE(aPassi ? "in two steps" : "whole");
        TempFolder t;
        const fs::path shipped = t / "share";
        const fs::path user = t / "user" / "gasecu";
        const auto seed = [&] {
            if (!aPassi)
                return seedDataFolder(user, shipped);
            const auto primo = [](const fs::path& p) { return !fs::is_directory(p); };
            return seedDataFolder(user, shipped, primo)
                && seedDataFolder(user, shipped, [&](const fs::path& p) { return !primo(p); });
        };
        for (const Caso& c : casi)
            if (c.v1)
                ship(shipped / c.file, c.v1);
        ASSERT_TRUE(seed());
        for (const Caso& c : casi) {
            if (!c.utente)
                continue;
            if (*c.utente)
                TempFolder::put(user / c.file, c.utente);
            else
                fs::remove(user / c.file);
        }
        // the newer build names what the first shipped in its history
        const QByteArray prima = shippedFileHashes(shipped);
        for (const Caso& c : casi) {
            if (c.v2)
                ship(shipped / c.file, c.v2);
            else if (c.v1)
                fs::remove(shipped / c.file);
        }
        ASSERT_TRUE(writeShippedHistory(shipped, prima));
        ASSERT_TRUE(seed());
        for (const Caso& c : casi) {
            SCOPED_TRACE(c.file);
            if (c.atteso)
                EXPECT_EQ(TempFolder::get(user / c.file), c.atteso);
            else
                EXPECT_FALSE(fs::exists(user / c.file));
        }
        EXPECT_FALSE(fs::exists(user / "VTR_MAPS" / "LPG" / "OLD"));
        EXPECT_TRUE(fs::is_directory(user / "VTR_MAPS" / "LPG"));

        // The next version again: a changed copy is never taken back, even
        // once it holds bytes a version shipped.
        ship(shipped / "ITALIANO.LFG", "testi 3");
        TempFolder::put(user / "SENSORI" / "SENSORIQKD.MDB", "db 2");  // written by the program, same bytes
        ship(shipped / "SENSORI" / "SENSORIQKD.MDB", "db 3");
        ASSERT_TRUE(seed());
        EXPECT_EQ(TempFolder::get(user / "ITALIANO.LFG"), "testi miei");
        EXPECT_EQ(TempFolder::get(user / "SENSORI" / "SENSORIQKD.MDB"), "db 3");
    }
}

// A folder seeded before seeding kept its list: a copy that holds the shipped
// bytes follows the next version, any other is the user's.
TEST(DataFolder, ACopyFromBeforeTheListFollowsOnlyWhenItHoldsTheShippedBytes)
{
    TempFolder t;
    const fs::path shipped = t / "share";
    const fs::path user = t / "user" / "gasecu";
    ship(shipped / "ENGLISH.LFG", "texts 1");
    ship(shipped / "ITALIANO.LFG", "testi 1");
    fs::create_directories(user);
    TempFolder::put(user / "ENGLISH.LFG", "texts 1");
    TempFolder::put(user / "ITALIANO.LFG", "testi di un'officina");
    ASSERT_TRUE(seedDataFolder(user, shipped));
    const QByteArray prima = shippedFileHashes(shipped);
    ship(shipped / "ENGLISH.LFG", "texts 2");
    ship(shipped / "ITALIANO.LFG", "testi 2");
    ASSERT_TRUE(writeShippedHistory(shipped, prima));
    ASSERT_TRUE(seedDataFolder(user, shipped));
    EXPECT_EQ(TempFolder::get(user / "ENGLISH.LFG"), "texts 2");
    EXPECT_EQ(TempFolder::get(user / "ITALIANO.LFG"), "testi di un'officina");
}

// The step before the window renews the copies of what it shows that a newer
// version changed, and makes none that are missing: those come with the rest.
TEST(DataFolder, AStepOnlyRenewingLeavesTheMissingCopiesForTheNext)
{
    TempFolder t;
    const fs::path shipped = t / "share";
    const fs::path user = t / "user" / "gasecu";
    ship(shipped / "ENGLISH.LFG", "texts");
    ship(shipped / "pictures" / "background.svg", "<svg 1/>");
    ship(shipped / "pictures" / "menu" / "button.svg", "<svg button/>");
    ASSERT_TRUE(seedDataFolder(user, shipped));
    const QByteArray primi = shippedFileHashes(shipped);
    ship(shipped / "pictures" / "background.svg", "<svg 2/>");
    ship(shipped / "pictures" / "menu" / "button.svg", "<svg button 2/>");
    ship(shipped / "pictures" / "menu" / "new.svg", "<svg new/>");
    ASSERT_TRUE(writeShippedHistory(shipped, primi));
    fs::remove(user / "pictures" / "menu" / "button.svg");

    DataFolderSeeding semina(user, shipped);
    const auto prima = [](const fs::path& p) { return !fs::is_directory(p); };
    ASSERT_TRUE(semina.step(prima, [](const fs::path& p) { return p.filename() == "pictures"; }));
    EXPECT_EQ(TempFolder::get(user / "pictures" / "background.svg"), "<svg 2/>");
    EXPECT_FALSE(fs::exists(user / "pictures" / "menu" / "button.svg"));
    EXPECT_FALSE(fs::exists(user / "pictures" / "menu" / "new.svg"));
    ASSERT_TRUE(semina.step([&](const fs::path& p) { return !prima(p); }));
    ASSERT_TRUE(semina.finish());
    EXPECT_EQ(TempFolder::get(user / "pictures" / "menu" / "button.svg"), "<svg button 2/>");
    EXPECT_EQ(TempFolder::get(user / "pictures" / "menu" / "new.svg"), "<svg new/>");
}
