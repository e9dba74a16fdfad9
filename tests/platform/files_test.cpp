#include "platform/files.h"
#include "platform/kept_copy.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"
#include "temp_folder.h"

#include <QStringList>

#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace gasecu;
namespace fs = std::filesystem;

TEST(Resolver, FindsNamesWithoutRegardToCaseAndKeepsTheRealName)
{
    TempFolder t;
    fs::create_directories(t / "Sensori" / "Sub");
    TempFolder::put(t / "Sensori" / "Sub" / "English.lfg", "x");
    TempFolder::put(t / "a.TXT", "x");

    EXPECT_EQ(findEntryNoCase(t.path(), "A.txt"), t / "a.TXT");
    EXPECT_EQ(findEntryNoCase(t.path(), "missing"), std::nullopt);
    EXPECT_EQ(resolveNoCase(t.path(), {"SENSORI", "sub", "ENGLISH.LFG"}), t / "Sensori" / "Sub" / "English.lfg");
    // What is missing keeps the spelling it was given, below the part that exists.
    EXPECT_EQ(resolveNoCase(t.path(), {"sensori", "NEW", "File.Txt"}), t / "Sensori" / "NEW" / "File.Txt");
    // nothing that would climb out of the folder, found or not
    for (const QStringList& climbing : {QStringList{".."}, QStringList{"Sensori", "..", "..", "x"},
                                        QStringList{"missing", "..", "..", "x"}, QStringList{"Sensori/../.."},
                                        QStringList{"."}, QStringList{"a", ""}})
        EXPECT_EQ(resolveNoCase(t.path(), climbing), fs::path()) << climbing.join('|').toStdString();
}

TEST(Resolver, ExactSpellingWinsOverOtherCases)
{
    TempFolder t;
    TempFolder::put(t / "MAP.TMP", "upper");
    TempFolder::put(t / "map.tmp", "lower");
    EXPECT_EQ(findEntryNoCase(t.path(), "map.tmp"), t / "map.tmp");
    EXPECT_EQ(findEntryNoCase(t.path(), "MAP.TMP"), t / "MAP.TMP");
    EXPECT_EQ(findEntryNoCase(t.path(), "Map.Tmp"), t / "MAP.TMP"); // the same one every time
}

TEST(SafeNames, OnlyOneComponentPasses)
{
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"MAPPA.FFG", true}, {"my map 1", true}, {".hidden", true}, {"a..b", true},
        {"", false}, {".", false}, {"..", false}, {"a/b", false}, {"/etc", false}, {"..\\x", false},
        {"C:\\x", false}, {"x/", false},
    };
    TempFolder t;
    for (const auto& c : cases) {
        EXPECT_EQ(isSafeFileName(c.name), c.safe) << c.name;
        EXPECT_EQ(childPath(t.path(), c.name).has_value(), c.safe) << c.name;
    }
    EXPECT_FALSE(isSafeFileName(QString("a") + QChar(0) + "b"));
    EXPECT_EQ(childPath(t.path(), "x.txt"), t / "x.txt");
    EXPECT_EQ(childPath(fs::path(t.path().native() + "/"), "x.txt").value().filename(), "x.txt");
}

TEST(WholeFile, WritesCreatesAndReplaces)
{
    TempFolder t;
    const auto file = t / "OWLMAPPA.TMP";
    ASSERT_TRUE(writeFileWhole(file, "first"));
    // the rewrite keeps the mode, the group's and the others' bits too
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(writeFileWhole(file, QByteArray("second\0x", 8)));
    EXPECT_EQ(TempFolder::get(file), std::string("second\0x", 8));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(readFileWhole(file).value(), QByteArray("second\0x", 8));
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1);
}

TEST(WholeFile, FullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder t;
    const auto file = t / "OWLMAPPA.TMP";
    TempFolder::put(file, "old contents");
    QString error;
    {
        FileSizeLimit full(16);
        EXPECT_FALSE(writeFileWhole(file, QByteArray(4096, 'n'), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TempFolder::get(file), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1);
}

// A synced write has its data on the disk before the rename shows it in
// place of the old file, then the rename itself; with the setting off it
// waits for neither.
TEST(WholeFile, ASyncedWriteReachesTheDiskBeforeItReplacesTheFile)
{
    const bool prima = writesSynced();
    for (bool sincronizzata : {true, false}) {
        SCOPED_TRACE(sincronizzata ? "synced" : "not synced");
        TempFolder t;
        const auto file = t / "OWLMAPPA.TMP";
        TempFolder::put(file, "old");
        struct Sync {
            fs::path di;
            std::string nelFile; // what the file held at the sync
        };
        std::vector<Sync> sync;
        setSyncWatcher([&](SyncKind, const fs::path& p) { sync.push_back({p, TempFolder::get(file)}); });
        setWritesSynced(sincronizzata);
        EXPECT_TRUE(writeFileWhole(file, "new"));
        setWritesSynced(prima);
        setSyncWatcher({});
        EXPECT_EQ(TempFolder::get(file), "new");
        if (!sincronizzata) {
            EXPECT_TRUE(sync.empty());
            continue;
        }
        ASSERT_EQ(sync.size(), 2u);
        EXPECT_EQ(sync[0].di.parent_path(), file.parent_path());
        EXPECT_NE(sync[0].di, file);
        EXPECT_EQ(sync[0].nelFile, "old") << "the data synced before the rename";
        EXPECT_EQ(sync[1].di, file.parent_path());
        EXPECT_EQ(sync[1].nelFile, "new");
    }
}

TEST(WholeFile, MissingFolderAndMissingFileAreErrors)
{
    TempFolder t;
    QString error;
    EXPECT_FALSE(writeFileWhole(t / "none" / "f", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(readFileWhole(t / "none.txt", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// What is not a regular file is refused at once: a FIFO with no writer would
// otherwise hold the reader for good.
TEST(WholeFile, OnlyARegularFileIsRead)
{
    TempFolder t;
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    fs::create_directories(t / "folder");
    ASSERT_TRUE(writeFileWhole(t / "file", "abc"));
    fs::create_symlink(t / "file", t / "link");
    for (const fs::path& p : {t / "fifo", t / "folder", fs::path("/dev/null")}) {
        SCOPED_TRACE(p.string());
        QString error;
        EXPECT_FALSE(readFileWhole(p, &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromStdString(p.string()))) << error.toStdString();
    }
    EXPECT_EQ(readFileWhole(t / "link"), QByteArray("abc"));
}

TEST(WholeFile, SameBytesComparesEveryPieceAndOnlyRegularFiles)
{
    TempFolder t;
    // past one piece read, and exactly two, so that the last piece and an
    // empty end both count
    const QByteArray lungo(40000, 'a'), pari(32768, 'b');
    QByteArray ultimo = lungo;
    ultimo[ultimo.size() - 1] = 'z';
    QByteArray primo = lungo;
    primo[0] = 'z';
    struct Caso {
        QByteArray a, b;
        bool uguali;
    } casi[] = {{lungo, lungo, true}, {pari, pari, true}, {{}, {}, true}, {lungo, ultimo, false},
                {lungo, primo, false}, {lungo, lungo.left(lungo.size() - 1), false}, {pari, pari + "b", false}};
    for (const Caso& c : casi) {
        ASSERT_TRUE(writeFileWhole(t / "a", c.a));
        ASSERT_TRUE(writeFileWhole(t / "b", c.b));
        EXPECT_EQ(sameFileBytes(t / "a", t / "b"), c.uguali) << c.a.size() << " " << c.b.size();
    }
    EXPECT_FALSE(sameFileBytes(t / "a", t / "none"));
    EXPECT_FALSE(sameFileBytes(t / "none", t / "none"));
    fs::create_directories(t / "dir");
    EXPECT_FALSE(sameFileBytes(t / "dir", t / "dir"));
}

TEST(Folders, CreatesEveryMissingParent)
{
    TempFolder t;
    EXPECT_TRUE(createFolders(t / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(t / "a" / "b" / "c"));
    EXPECT_TRUE(createFolders(t / "a")); // already there
    TempFolder::put(t / "file", "x");
    EXPECT_FALSE(createFolders(t / "file"));
    EXPECT_FALSE(createFolders(t / "file" / "sub"));
}

// What a start clears from the data folder: only the temporaries of an
// interrupted write, repair or seed, by the program's mark, never a user's own
// dotted files, even those shaped like a temporary.
TEST(Leftovers, OnlyTheProgramsOwnTemporariesAreLeftovers)
{
    struct Caso {
        const char* nome;
        bool avanzo;
    };
    const Caso casi[] = {
        {".SETTINGS.INI.gasecu-a1B2c3", true},
        {".EOBD.MDB.gasecu-repair-Zz9y8X", true},
        {".EOBD.MDB.gasecu-repair-Zz9y8X-journal", true},
        {".EOBD.MDB.gasecu-repair-Zz9y8X-wal", true},
        {".ENGLISH.LFG.gasecu-seed", true},
        {".x.gasecu-seed", true},
        {"SETTINGS.INI.gasecu-a1B2c3", false},
        {".SETTINGS.INI.gasecu-a1B2c", false},
        {".SETTINGS.INI.gasecu-a1B2c3d", false},
        {".SETTINGS.INI.gasecu-a1-2c3", false},
        {".EOBD.MDB.gasecu-repair-Zz9y8X-log", false},
        {".EOBD.MDB.gasecu-repair-Zz9y8X-wal-journal", false},
        {".EOBD.MDB.gasecu-repair-", false},
        {"..gasecu-seed", false},
        {".gasecu-seed", false},
        {".hidden", false},
        {".a.gasecu-b\xc3\xa9" "cdef", false},
        // a user's own, shaped like the temporaries of other programs
        {".notes.backup", false},
        {".profile.config", false},
        {".MAPA.F3K.ABC123", false},
        {".SETTINGS.INI.a1B2c3", false},
        {".EOBD.MDB.repair.Zz9y8X", false},
        {".ENGLISH.LFG.seed", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(isLeftoverName(c.nome), c.avanzo) << c.nome;

    TempFolder t;
    TempFolder::put(t / ".NOTES.TXT.gasecu-abc123", "x");
    TempFolder::put(t / ".NOTES.TXT.abc123", "mine");
    TempFolder::put(t / ".notes", "mine");
    EXPECT_EQ(removeLeftovers(t.path()), 1);
    EXPECT_FALSE(fs::exists(t / ".NOTES.TXT.gasecu-abc123"));
    EXPECT_TRUE(fs::exists(t / ".NOTES.TXT.abc123"));
    EXPECT_TRUE(fs::exists(t / ".notes"));

    // The names the writes make are the ones a start clears.
    const fs::path f = t / "M.FFG";
    std::string tmpl = temporaryTemplate(t.path(), f);
    const int fd = ::mkstemp(tmpl.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string rep = repairTemplate(t.path(), f);
    ::close(::mkstemp(rep.data()));
    EXPECT_TRUE(isLeftoverName(fs::path(tmpl).filename().string())) << tmpl;
    EXPECT_TRUE(isLeftoverName(fs::path(rep).filename().string()) && isLeftoverName(fs::path(rep + "-wal").filename().string())) << rep;
    EXPECT_TRUE(isLeftoverName(seedName(f).filename().string()));
    EXPECT_EQ(seedName(f).parent_path(), t.path());
}

// What each clearing takes from a folder tree: the start's (every leftover at
// any depth) and a copy's into a fitter's folder (only that file's, beside
// it). Folders and links are never taken, nor what they lead to.
TEST(Leftovers, EachClearingTakesOnlyItsOwn)
{
    enum Tipo { File, Cartella, Collegamento };
    const struct Voce {
        const char* nome;
        Tipo tipo;
        bool dallAvvio, dallaCopia; // removed by removeLeftovers, by removeLeftoversOf(M.FFG)
    } voci[] = {
        {".M.FFG.gasecu-a1B2c3", File, true, true},
        {".M.FFG.gasecu-seed", File, true, true},
        {".M.FFG.gasecu-repair-a1B2c3-journal", File, true, true},
        {".XM.FFG.gasecu-a1B2c3", File, true, false},   // another file's
        {".N.FFG.gasecu-a1B2c3", File, true, false},
        {".M.FFGXgasecu-a1B2c3", File, false, false},
        {".M.FFGX.gasecu-a1B2c3", File, true, false},
        {".M.FFG.gasecu-a1B2c", File, false, false},
        {".M.FFG.a1B2c3", File, false, false},
        {"M.FFG", File, false, false},
        {"SUB/.M.FFG.gasecu-a1B2c3", File, true, false}, // below: the start's only
        {"SUB/DEEP/.N.INI.gasecu-Zz9yX8", File, true, false},
        {".D.gasecu-abcdef", Cartella, false, false},
        {".L.gasecu-abcdef", Collegamento, false, false},
        {".M.FFG.gasecu-zzzzzz", Collegamento, false, false},
    };
    for (const bool copia : {false, true}) {
        SCOPED_TRACE(copia ? "a copy's clearing" : "the start's clearing");
        TempFolder t;
        TempFolder fuori;
        TempFolder::put(fuori / ".O.INI.gasecu-a1B2c3", "outside");
        const fs::path d = t / "maps";
        fs::create_directories(d / "SUB" / "DEEP");
        fs::create_directory_symlink(fuori.path(), d / "LINKED");
        for (const Voce& v : voci) {
            if (v.tipo == File)
                TempFolder::put(d / v.nome, "x");
            else if (v.tipo == Cartella)
                fs::create_directories(d / v.nome);
            else
                fs::create_symlink(fuori / ".O.INI.gasecu-a1B2c3", d / v.nome);
        }
        int attesi = 0;
        for (const Voce& v : voci)
            attesi += copia ? v.dallaCopia : v.dallAvvio;
        EXPECT_EQ(copia ? removeLeftoversOf(d / "M.FFG") : removeLeftovers(d), attesi);
        for (const Voce& v : voci)
            EXPECT_EQ(fs::symlink_status(d / v.nome).type() == fs::file_type::not_found, copia ? v.dallaCopia : v.dallAvvio)
                << v.nome;
        EXPECT_EQ(TempFolder::get(fuori / ".O.INI.gasecu-a1B2c3"), "outside") << "a link was followed";
    }
}

// A copy kept beside a damaged file leaves the folder holding the file and
// its copies only, whether the copy is made, takes the next free name or
// cannot be made at all.
TEST(KeptCopy, LeavesNothingButTheCopyBehind)
{
    const struct {
        const char* nome;
        bool primaPresa;  // a copy 1 is there already
        bool discoPieno;
        std::optional<int> presa; // the copy's number, none when it fails
    } casi[] = {
        {"first copy", false, false, 1},
        {"next free name", true, false, 2},
        {"full disk", false, true, std::nullopt},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        TempFolder t;
        const auto file = t / "S.INI";
        TempFolder::put(file, "damaged");
        const auto nome = [&](int n) { return t / ("S.INI." + std::to_string(n)); };
        if (c.primaPresa)
            TempFolder::put(nome(1), "earlier");
        std::optional<fs::path> copia;
        {
            std::optional<FileSizeLimit> pieno;
            if (c.discoPieno)
                pieno.emplace(2);
            copia = keepCopy(file, QByteArray(4096, 'x'), nome);
        }
        std::set<fs::path> attesi{file};
        if (c.primaPresa)
            attesi.insert(nome(1));
        if (c.presa) {
            ASSERT_TRUE(copia);
            EXPECT_EQ(*copia, nome(*c.presa));
            EXPECT_EQ(TempFolder::get(*copia), std::string(4096, 'x'));
            attesi.insert(*copia);
        } else {
            EXPECT_FALSE(copia);
        }
        std::set<fs::path> presenti;
        for (const auto& e : fs::directory_iterator(t.path()))
            presenti.insert(e.path());
        EXPECT_EQ(presenti, attesi);
    }
}
