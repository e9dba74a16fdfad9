// The seeding at an upgrade: what a list or a link in the data folder may not
// make it touch, what earlier versions' hashes let it bring, and what it tells
// of a step that failed.
#include "platform/data_folder.h"
#include "temp_folder.h"
#include "tests/support/other_user.h"

#include <QCryptographicHash>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// A shipped file replaced as a package replaces it: a new file renamed over the old.
void shipFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    TempFolder::put(p.string() + ".new", bytes);
    fs::rename(p.string() + ".new", p);
}

std::string blake2b(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Blake2b_256).toHex().toStdString();
}

// Every entry below folder with what it holds (a link as its target), to
// compare a folder before and after.
std::map<std::string, std::string> listing(const fs::path& folder)
{
    std::map<std::string, std::string> l;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        if (e.is_symlink())
            l[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            l[rel] = "folder";
        else
            l[rel] = TempFolder::get(e.path());
    }
    return l;
}

// What the seeding says in the log, while alive.
struct LogLines {
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler old;
    LogLines()
    {
        lines().clear();
        old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines() << m; });
    }
    ~LogLines() { qInstallMessageHandler(old); }
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& l : lines())
            n += l.contains(part);
        return n;
    }
};

} // namespace

// A list line whose path climbs out of the data folder, is absolute or runs
// through a link, and a folder link where the shipped data have a folder: a
// start with an upgrade reads, writes and removes nothing outside the data
// folder; the bad lines are dropped from the list and told once in the log.
TEST(DataFolderSeeding, NothingOutsideTheDataFolderIsTouched)
{
    TempFolder t;
    const fs::path share1 = t / "share1", share2 = t / "share2";
    const fs::path data = t / "home" / "data" / "gasecu";
    const fs::path outside = t / "outside";
    shipFile(share1 / "ENGLISH.LFG", "texts 1");
    shipFile(share1 / "ITALIANO.LFG", "testi 1");
    shipFile(share1 / "CARICATORE" / "KER-1.S19", "loader 1");
    shipFile(share1 / "MARK" / "BRAND.BMP", "brand 1");
    ASSERT_TRUE(seedDataFolder(data, share1));

    // what lies beside the data folder: files a crafted line names, with the
    // very bytes its hash names, and the folders the user's links point to
    shipFile(outside / "victim.txt", "loader 1");
    shipFile(outside / "sub" / "v2.txt", "loader 1");
    shipFile(outside / "loaders" / "KER-1.S19", "loader 1");
    shipFile(outside / "brands" / "BRAND.BMP", "brand 1");
    shipFile(outside / "english.txt", "texts 1");
    fs::remove_all(data / "CARICATORE");
    fs::create_directory_symlink(outside / "loaders", data / "CARICATORE");
    fs::remove_all(data / "MARK");
    fs::create_directory_symlink("../../../outside/brands", data / "MARK");
    fs::remove(data / "ENGLISH.LFG");
    fs::create_symlink(outside / "english.txt", data / "ENGLISH.LFG");
    fs::create_directory_symlink(outside / "sub", data / "OLD");
    const std::string print = "1 8 0 0";
    const std::string hash = blake2b("loader 1");
    std::string list = TempFolder::get(data / ".gasecu-shipped");
    for (const std::string& path : {std::string("../../outside/victim.txt"), std::string("CARICATORE/../../../outside/sub/v2.txt"),
                                    (outside / "victim.txt").string(), std::string("OLD/v2.txt"), std::string("./ITALIANO.LFG"),
                                    std::string("CARICATORE//KER-1.S19")})
        list += "S\t" + hash + "\t" + print + "\t" + path + "\n";
    TempFolder::put(data / ".gasecu-shipped", list);
    const auto before = listing(outside);

    // the upgrade: every shipped file changed, a loader added, one gone
    shipFile(share2 / "ENGLISH.LFG", "texts 2");
    shipFile(share2 / "ITALIANO.LFG", "testi 2");
    shipFile(share2 / "CARICATORE" / "KER-2.S19", "loader 2");
    shipFile(share2 / "MARK" / "BRAND.BMP", "brand 2");
    ASSERT_TRUE(writeShippedHistory(share2, shippedFileHashes(share1)));
    LogLines log;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "the next start" : "the upgrade's start");
        DataFolderSeeding seeding(data, share2);
        EXPECT_TRUE(seeding.step());
        EXPECT_TRUE(seeding.finish());
        EXPECT_EQ(listing(outside), before);
        EXPECT_TRUE(seeding.failures().empty());
        // told each start where the user's link keeps the shipped files from coming
        const std::vector<fs::path> linked{data / "CARICATORE", data / "MARK"};
        std::vector<fs::path> told = seeding.linkedFolders();
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, linked);
    }
    EXPECT_EQ(log.count(".gasecu-shipped dropped"), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(TempFolder::get(data / "ITALIANO.LFG"), "testi 2");
    EXPECT_TRUE(fs::is_symlink(data / "CARICATORE"));
    EXPECT_TRUE(fs::is_symlink(data / "MARK"));
    EXPECT_TRUE(fs::is_symlink(data / "ENGLISH.LFG"));
    EXPECT_TRUE(fs::is_symlink(data / "OLD"));
    const std::string kept = TempFolder::get(data / ".gasecu-shipped");
    for (const char* bad : {"..", "outside", "OLD/", "./", "//"})
        EXPECT_EQ(kept.find(bad), std::string::npos) << bad << " in\n" << kept;
}

// A folder seeded by any earlier version, with its list, without it or with
// a damaged one: every copy that holds what some version shipped follows the
// new one, a file no longer shipped goes, and every copy the user changed
// stays, as it does at the next upgrade.
TEST(DataFolderSeeding, AnUpgradeFromAnyEarlierVersionBringsWhatChangedAndKeepsTheUsersFiles)
{
    struct File {
        const char* path;
        const char* versions[3]; // nullptr: not shipped by that version
    };
    const File files[] = {
        {"ENGLISH.LFG", {"texts 1", "texts 2", "texts 3"}},
        {"ITALIANO.LFG", {"testi 1", "testi 2", "testi 3"}},
        {"ESPANOL.LFG", {"textos 1", "textos 1", "textos 3"}},
        {"SENSORI/SENSORIQKD.MDB", {"db 1", "db 2", "db 3"}},
        {"CARICATORE/KER-1.S19", {"loader 1", "loader 1", "loader 1"}},
        {"VTR_MAPS/LPG/OLD/OLD.FFG", {"old map 1", "old map 2", nullptr}},
        {"START_MAPS/LPG/NEW.FFG", {nullptr, nullptr, "new map"}},
    };
    // the user's changes, whichever version seeded the folder
    const std::map<std::string, std::string> users{{"ITALIANO.LFG", "testi dell'officina"},
                                                   {"SENSORI/SENSORIQKD.MDB", "db with a table the program added"}};
    const std::map<std::string, std::string> removed{{"ESPANOL.LFG", ""}};
    enum class List { Kept, None, Truncated, Garbage, Empty, EveryHashWrong, EveryLineTheUsers };
    const std::pair<List, const char*> lists[] = {
        {List::Kept, "its list"}, {List::None, "no list"}, {List::Truncated, "a truncated list"},
        {List::Garbage, "a list of garbage"}, {List::Empty, "an empty list"},
        {List::EveryHashWrong, "every hash wrong"}, {List::EveryLineTheUsers, "every line the user's"},
    };
    for (int seededBy : {0, 1}) {
        for (const auto& [state, name] : lists) {
            SCOPED_TRACE(std::string("seeded by version ") + std::to_string(seededBy + 1) + ", " + name);
            TempFolder t;
            const fs::path data = t / "data" / "gasecu";
            std::string history;
            for (int v = 0; v < 3; ++v) {
                const fs::path share = t / ("share" + std::to_string(v + 1));
                fs::create_directories(share);
                for (const File& f : files) {
                    if (f.versions[v])
                        shipFile(share / f.path, f.versions[v]);
                    // as the build writes it: the earlier versions' and its own
                    if (f.versions[v])
                        history += blake2b(f.versions[v]) + "\t" + f.path + "\n";
                }
            }
            TempFolder::put(t / "share3" / ShippedHistoryName, "# hashes of the earlier versions\n" + history);
            ASSERT_TRUE(seedDataFolder(data, t / ("share" + std::to_string(seededBy + 1))));
            for (const auto& [path, bytes] : users)
                TempFolder::put(data / path, bytes);
            for (const auto& [path, bytes] : removed)
                fs::remove(data / path);
            // a file the user put where an old version had one of its own
            TempFolder::put(data / "VTR_MAPS" / "LPG" / "OLD" / "MINE.FFG", "my map");
            const fs::path listFile = data / ".gasecu-shipped";
            std::string list = TempFolder::get(listFile);
            switch (state) {
            case List::Kept:
                break;
            case List::None:
                fs::remove(listFile);
                break;
            case List::Truncated:
                TempFolder::put(listFile, list.substr(0, list.size() / 3));
                break;
            case List::Garbage:
                TempFolder::put(listFile, std::string(300, '\x7f') + "\n\t\tS\tU\n");
                break;
            case List::Empty:
                TempFolder::put(listFile, "");
                break;
            case List::EveryHashWrong:
            case List::EveryLineTheUsers: {
                std::string damaged;
                std::size_t at = 0;
                while (at < list.size()) {
                    const std::size_t end = list.find('\n', at);
                    std::string line = list.substr(at, end - at);
                    if (state == List::EveryLineTheUsers)
                        line[0] = 'U';
                    else
                        line.replace(2, 64, std::string(64, '0'));
                    damaged += line + "\n";
                    at = end + 1;
                }
                TempFolder::put(listFile, damaged);
                break;
            }
            }
            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE(start ? "the next start" : "the upgrade's start");
                DataFolderSeeding seeding(data, t / "share3");
                const auto first = [](const fs::path& p) { return !fs::is_directory(p); };
                EXPECT_TRUE(seeding.step(first, {}));
                EXPECT_TRUE(seeding.step([&](const fs::path& p) { return !first(p); }));
                EXPECT_TRUE(seeding.finish());
                EXPECT_TRUE(seeding.failures().empty());
                for (const File& f : files) {
                    SCOPED_TRACE(f.path);
                    const auto user = users.find(f.path);
                    if (user != users.end())
                        EXPECT_EQ(TempFolder::get(data / f.path), user->second);
                    else if (f.versions[2])
                        EXPECT_EQ(TempFolder::get(data / f.path), f.versions[2]);
                    else
                        EXPECT_FALSE(fs::exists(data / f.path));
                }
                EXPECT_EQ(TempFolder::get(data / "VTR_MAPS" / "LPG" / "OLD" / "MINE.FFG"), "my map");
                EXPECT_FALSE(fs::exists(data / ShippedHistoryName));
            }
            // the next version again: the user's copies stay his
            shipFile(t / "share3" / "ITALIANO.LFG", "testi 4");
            shipFile(t / "share3" / "ENGLISH.LFG", "texts 4");
            ASSERT_TRUE(seedDataFolder(data, t / "share3"));
            EXPECT_EQ(TempFolder::get(data / "ITALIANO.LFG"), "testi dell'officina");
            EXPECT_EQ(TempFolder::get(data / "ENGLISH.LFG"), "texts 4");
        }
    }
}

// A step that cannot write a copy (no room, a folder it may not write in, a
// file where a folder must be) says which file and why, once, and changes
// nothing else: the other copies are made, the old copy stays, no temporary
// is left, and the next start tries again.
TEST(DataFolderSeeding, AStepThatFailsSaysWhichFileAndWhy)
{
    struct Case {
        const char* name;
        const char* blocked;   // the copy that cannot be written
        int cause;
        bool asAnotherUser;    // a folder's permissions bind only such a user
    };
    const Case cases[] = {
        {"no room", "ENGLISH.LFG", EFBIG, false},
        {"a read-only sub-folder", "SENSORI/SENSORIQKD.MDB", EACCES, true},
        {"a file in place of a folder", "SOFTWARE", ENOTDIR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const fs::path share1 = t / "share1", share2 = t / "share2";
        const fs::path data = t / "data" / "gasecu";
        const std::map<std::string, std::pair<std::string, std::string>> shipped{
            {"ENGLISH.LFG", {"texts 1", "texts 2" + std::string(4000, '.')}},
            {"ITALIANO.LFG", {"testi 1", "testi 2"}},
            {"SENSORI/SENSORIQKD.MDB", {"db 1", "db 2"}},
            {"SOFTWARE/C3MY7012001.HEX", {"software 1", "software 2"}},
        };
        for (const auto& [path, v] : shipped) {
            shipFile(share1 / path, v.first);
            shipFile(share2 / path, v.second);
        }
        ASSERT_TRUE(writeShippedHistory(share2, shippedFileHashes(share1)));
        ASSERT_TRUE(seedDataFolder(data, share1));
        if (c.cause == ENOTDIR) {
            fs::remove_all(data / "SOFTWARE");
            TempFolder::put(data / "SOFTWARE", "a file of the user's");
        }
        if (c.asAnotherUser) {
            fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            for (const auto& e : fs::recursive_directory_iterator(t / "data"))
                ASSERT_EQ(::chown(e.path().c_str(), test::AltroUtente, test::AltroUtente), 0);
            ASSERT_EQ(::chown((t / "data").c_str(), test::AltroUtente, test::AltroUtente), 0);
            fs::permissions(data / "SENSORI", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        }
        const auto before = listing(data);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start ? "the next start" : "the upgrade's start");
            std::vector<SeedingFailure> failures;
            {
                std::optional<test::ComeAltroUtente> user;
                if (c.asAnotherUser) {
                    user.emplace();
                    if (!user->riuscito() || ::geteuid() == 0)
                        GTEST_SKIP() << "cannot run as another user here";
                }
                std::optional<FileSizeLimit> room;
                if (c.cause == EFBIG)
                    room.emplace(1000);
                DataFolderSeeding seeding(data, share2);
                EXPECT_FALSE(seeding.step());
                seeding.finish();
                failures = seeding.failures();
            }
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].file, data / c.blocked);
            EXPECT_EQ(failures[0].cause, c.cause);
            auto after = listing(data);
            for (const auto& [path, v] : shipped) {
                SCOPED_TRACE(path);
                if (fs::path(path) == c.blocked || fs::path(path).parent_path() == c.blocked) {
                    EXPECT_EQ(after[path], before.count(path) ? before.at(path) : std::string());
                } else {
                    EXPECT_EQ(after[path], v.second);
                }
                after.erase(path);
            }
            after.erase(".gasecu-shipped");
            for (const auto& [path, bytes] : after)
                EXPECT_TRUE(before.count(path)) << "left behind: " << path;
        }
        std::error_code ec;
        fs::permissions(data / "SENSORI", fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

// A data folder an earlier version seeded (its shipped files as it shipped
// them, its databases as it built them), with the user's changes, started with
// this build's shipped data: every file the user did not change is this
// version's, his stay. One folder was seeded before the list, and is started
// with no list, a damaged one or an empty one; one was seeded by the last
// release with its list, whose lines name what it seeded: the history must
// name each version a release shipped.
TEST(DataFolderSeeding, AFolderAnEarlierVersionSeededTakesThisVersionsData)
{
    const fs::path share = shippedDataFolder(); // the build's, beside bin/
    ASSERT_TRUE(fs::exists(share / ShippedHistoryName)) << share;
    std::vector<std::string> shippedNow;
    for (const auto& e : fs::recursive_directory_iterator(share)) {
        const std::string rel = fs::relative(e.path(), share).string();
        if (e.is_regular_file() && rel != ShippedHistoryName)
            shippedNow.push_back(rel);
    }
    const std::map<std::string, std::string> users{{"ITALIANO.LFG", "[SEGNALAZIONI]\r\nTITOLO_1=Officina\r\n"},
                                                   {"SENSORI/SENSORIQKD.MDB", "a database the program changed"}};
    const char* const itsOwn = "its own";
    const struct {
        const char* fixture;
        const char* folder;
        int changedAtLeast; // files this version ships otherwise
        std::vector<const char*> lists;
        int starts; // the next start too, where it may undo what the first did
    } seeded[] = {
        {"data-previous-version.tar.xz", "previous", 10, {"", "none", "\x7f\x7f garbage\n\t\t\n", "S\tdeadbeef\t1 2 3 4\tENGLISH.LFG\n"}, 2},
        {"data-seeded-with-list.tar.xz", "seeded", 1, {itsOwn}, 1},
    };
    for (const auto& f : seeded) {
        SCOPED_TRACE(f.fixture);
        TempFolder t;
        const std::string untar = "tar -xJf '" + std::string(std::getenv("GASECU_SOURCE_DIR")) + "/tests/platform/fixtures/"
            + f.fixture + "' -C '" + t.path().string() + "'";
        ASSERT_EQ(std::system(untar.c_str()), 0) << untar;
        const fs::path previous = t / f.folder;
        int changed = 0;
        for (const std::string& rel : shippedNow)
            changed += fs::exists(previous / rel) && TempFolder::get(previous / rel) != TempFolder::get(share / rel);
        ASSERT_GE(changed, f.changedAtLeast) << "the fixture is no earlier version";
        for (const char* list : f.lists) {
            SCOPED_TRACE(std::string("list: ") + list);
            const fs::path data = t / "data" / "gasecu";
            fs::remove_all(data);
            fs::create_directories(data.parent_path());
            fs::copy(previous, data, fs::copy_options::recursive);
            for (const auto& [rel, bytes] : users)
                TempFolder::put(data / rel, bytes);
            TempFolder::put(data / "VTR_MAPS" / "MINE.FFG", "my map");
            if (list != itsOwn && std::string(list) != "none")
                TempFolder::put(data / ".gasecu-shipped", list);
            for (int start = 0; start < f.starts; ++start) {
                SCOPED_TRACE(start ? "the next start" : "the upgrade's start");
                ASSERT_TRUE(seedDataFolder(data, share));
                for (const std::string& rel : shippedNow) {
                    const auto user = users.find(rel);
                    const std::string want = user != users.end() ? user->second : TempFolder::get(share / rel);
                    EXPECT_TRUE(TempFolder::get(data / rel) == want)
                        << rel << " is not " << (user != users.end() ? "the user's" : "this version's");
                }
                EXPECT_EQ(TempFolder::get(data / "VTR_MAPS" / "MINE.FFG"), "my map");
            }
        }
    }
}

// What no list line, history or upgrade may make the seeding remove: the
// user's map and settings named by a line with their very hash, a shipped
// file the user changed that an upgrade stops shipping, and a file this
// version still ships that the walk does not visit. A copy nobody changed of
// a file no longer shipped still goes, with the folders only it kept but not
// the map folder the start makes.
TEST(DataFolderSeeding, WhatNoLineOrUpgradeRemoves)
{
    enum class Lista { Kept, Lost };
    struct Caso {
        const char* nome;
        const char* path;    // the file the case is about
        const char* bytes;   // what the data folder holds there
        bool shippedBefore;  // version 1 and 2 shipped it with these bytes
        bool userChanges;    // the user changes it before version 2's start
        bool inHistory;      // the history names it with these bytes (a hand-made history when not shipped)
        Lista lista;
        bool stays;
    };
    const char* mappa = "USER_MAPS/LPG/MINE/MY.F3K";
    const Caso casi[] = {
        {"the user's map named by a line", mappa, "my map", false, false, false, Lista::Kept, true},
        {"the settings named by a line", "PARAM5B.INI", "[5_BAUD]\nPausa=25\n", false, false, false, Lista::Kept, true},
        {"the user's map named by the history too", mappa, "my map", false, false, true, Lista::Kept, true},
        {"a changed file no longer shipped", "CARICATORE/KER-OLD.S19", "loader, tuned", true, true, true, Lista::Kept,
         true},
        {"a changed file no longer shipped, the list lost", "CARICATORE/KER-OLD.S19", "loader, tuned", true, true, true,
         Lista::Lost, true},
        {"a shipped file the walk skips", "sensordb/tables.sql", "create table t;", true, false, true, Lista::Lost, true},
        {"an unchanged file no longer shipped", "VTR_MAPS/LPG/OLD/OLD.FFG", "old map", true, false, true, Lista::Kept,
         false},
        {"an unchanged file no longer shipped, the list lost", "VTR_MAPS/LPG/OLD/OLD.FFG", "old map", true, false, true,
         Lista::Lost, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TempFolder t;
        const fs::path share1 = t / "share1", share2 = t / "share2", data = t / "data" / "gasecu";
        for (const fs::path& share : {share1, share2}) {
            shipFile(share / "ENGLISH.LFG", "texts");
            shipFile(share / "CARICATORE" / "KER-1.S19", "loader 1");
            shipFile(share / "VTR_MAPS" / "LPG" / "SAMPLE.FFG", "sample");
            // a changed file's newer version finds the change and makes the copy the user's
            if (c.shippedBefore)
                shipFile(share / c.path, !c.userChanges ? c.bytes : share == share1 ? "loader 1" : "loader 2");
        }
        const auto start = [&](const fs::path& share) {
            DataFolderSeeding seeding(data, share);
            seeding.keepUsers({"USER_MAPS", "PARAM5B.INI"}, {"VTR_MAPS/LPG", "USER_MAPS/LPG"});
            EXPECT_TRUE(seeding.step());
            EXPECT_TRUE(seeding.finish());
        };
        std::error_code ec;
        const bool skipped = std::string(c.path).find(".sql") != std::string::npos;
        start(share1);
        if (!c.shippedBefore || c.userChanges || skipped) { // an older version seeded the skipped one
            fs::create_directories((data / c.path).parent_path());
            TempFolder::put(data / c.path, c.bytes);
        }
        start(share2); // a changed copy is the user's from here on
        // version 3: this file no longer shipped, unless the walk skips it
        const fs::path share3 = t / "share3";
        fs::copy(share2, share3, fs::copy_options::recursive);
        if (!skipped) // as a package removes it, with the folders only it kept
            for (fs::path p = share3 / c.path; p != share3 && fs::remove(p, ec);)
                p = p.parent_path();
        std::string history = blake2b("texts") + "\tENGLISH.LFG\n";
        for (const char* v : {c.bytes, "loader 1", "loader 2"})
            if (c.inHistory && (v == c.bytes) != c.userChanges)
                history += blake2b(v) + "\t" + c.path + "\n";
        if (c.userChanges)
            history += blake2b(c.bytes) + "\tUSER_MAPS/NOT/THIS.F3K\n";
        TempFolder::put(share3 / ShippedHistoryName, history);
        const fs::path list = data / ".gasecu-shipped";
        if (c.lista == Lista::Lost)
            fs::remove(list);
        else if (!c.shippedBefore) // a line with the file's present bytes, as a hand-made or foreign list has
            TempFolder::put(list, TempFolder::get(list) + "S\t" + blake2b(c.bytes) + "\t1 2 3 4\t" + c.path + "\n");
        LogLines log;
        start(share3);
        start(share3);
        if (c.stays) {
            EXPECT_EQ(TempFolder::get(data / c.path), c.bytes);
        } else {
            EXPECT_FALSE(fs::exists(data / c.path));
            EXPECT_FALSE(fs::exists((data / c.path).parent_path())) << "a folder only that file kept stays";
        }
        EXPECT_TRUE(fs::is_directory(data / "VTR_MAPS" / "LPG"));
        if (!c.shippedBefore)
            EXPECT_TRUE(fs::is_directory(data / "USER_MAPS" / "LPG" / "MINE") || std::string(c.path) == "PARAM5B.INI");
        if (!c.shippedBefore && c.lista == Lista::Kept) {
            EXPECT_EQ(log.count("naming no file a version of the program shipped"), 1)
                << log.lines().join('\n').toStdString();
            EXPECT_EQ(TempFolder::get(list).find(c.path), std::string::npos) << "the line stays in the list";
        }
    }
}

namespace {

// Two versions of the shipped data, each case's file as v1 in the first and
// as v2 in the second (none when v2 is null); the second's history names the
// first's files, as the build writes it.
template <class Casi>
void shipTwoVersions(const fs::path& share1, const fs::path& share2, const Casi& casi)
{
    for (const auto& c : casi) {
        shipFile(share1 / c.path, c.v1);
        if (c.v2)
            shipFile(share2 / c.path, c.v2);
    }
    ASSERT_TRUE(writeShippedHistory(share2, shippedFileHashes(share1)));
}

// The list's line for path made to hold hash, as a list restored from a
// backup or written by hand may hold it.
void lineHolds(const fs::path& list, const std::string& path, const std::string& hash)
{
    std::string text = TempFolder::get(list), out;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (line.size() > 67 && line.compare(line.size() - path.size() - 1, std::string::npos, "\t" + path) == 0)
            line.replace(2, 64, hash);
        out += line + "\n";
    }
    TempFolder::put(list, out);
}

} // namespace

// A line of the list holding the hash of the bytes the user's copy holds now
// is no proof that the copy is as shipped: an upgrade neither replaces a
// changed copy nor removes one of a file no longer shipped, and says once in
// the log that it keeps it. A copy nobody changed still follows.
TEST(DataFolderSeeding, ALineHoldingAChangedCopysHashLeavesTheCopyAsItIs)
{
    struct Caso {
        const char* path;
        const char* v1;
        const char* utente;
        const char* v2; // nullptr: no longer shipped
    };
    const Caso casi[] = {
        {"ITALIANO.LFG", "testi 1", "testi dell'officina", "testi 2"},
        {"SENSORI/SENSORIQKD.MDB", "db 1", "db 1 with the workshop's own ECU row", "db 2"},
        {"CARICATORE/KER-OLD.S19", "loader 1", "loader 1, tuned", nullptr},
    };
    TempFolder t;
    const fs::path share1 = t / "share1", share2 = t / "share2", data = t / "data" / "gasecu";
    shipFile(share1 / "ENGLISH.LFG", "texts 1");
    shipFile(share2 / "ENGLISH.LFG", "texts 2");
    shipTwoVersions(share1, share2, casi);
    ASSERT_TRUE(seedDataFolder(data, share1));
    for (const Caso& c : casi) {
        TempFolder::put(data / c.path, c.utente);
        lineHolds(data / ".gasecu-shipped", c.path, blake2b(c.utente));
    }
    LogLines log;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "the next start" : "the upgrade's start");
        ASSERT_TRUE(seedDataFolder(data, share2));
        for (const Caso& c : casi)
            EXPECT_EQ(TempFolder::get(data / c.path), c.utente) << c.path;
        EXPECT_EQ(TempFolder::get(data / "ENGLISH.LFG"), "texts 2");
    }
    // and at the next upgrade, still without a second word
    for (const Caso& c : casi)
        if (c.v2)
            shipFile(share2 / c.path, std::string(c.v2) + ", newer");
    ASSERT_TRUE(seedDataFolder(data, share2));
    for (const Caso& c : casi)
        EXPECT_EQ(TempFolder::get(data / c.path), c.utente) << c.path;
    for (const Caso& c : casi)
        EXPECT_EQ(log.count(QString::fromStdString((data / c.path).string()) + " "), 1)
            << c.path << "\n" << log.lines().join('\n').toStdString();
}

// A data file that is itself a link the user made is his: the start never
// replaces or removes it, nor writes through it, whatever the file behind it
// holds (a shipped version's bytes too), and says so once in the log.
TEST(DataFolderSeeding, ADataFileThatIsALinkIsLeftAsItIs)
{
    struct Caso {
        const char* path;
        const char* dietro; // what the linked file holds; nullptr: a link to nothing
        bool ancoraSpedito;
    };
    const Caso casi[] = {
        {"ENGLISH.LFG", "texts 1", true},
        {"ITALIANO.LFG", nullptr, true},
        {"CARICATORE/KER-OLD.S19", "loader 1", false},
    };
    TempFolder t;
    const fs::path share1 = t / "share1", share2 = t / "share2", data = t / "data" / "gasecu", outside = t / "outside";
    for (const fs::path& share : {share1, share2})
        shipFile(share / "ESPANOL.LFG", "textos");
    shipFile(share1 / "ENGLISH.LFG", "texts 1");
    shipFile(share1 / "ITALIANO.LFG", "testi 1");
    shipFile(share1 / "CARICATORE" / "KER-OLD.S19", "loader 1");
    shipFile(share2 / "ENGLISH.LFG", "texts 2");
    shipFile(share2 / "ITALIANO.LFG", "testi 2");
    ASSERT_TRUE(writeShippedHistory(share2, shippedFileHashes(share1)));
    ASSERT_TRUE(seedDataFolder(data, share1));
    fs::create_directories(outside);
    for (const Caso& c : casi) {
        const fs::path dove = outside / fs::path(c.path).filename();
        if (c.dietro)
            TempFolder::put(dove, c.dietro);
        fs::remove(data / c.path);
        fs::create_symlink(dove, data / c.path);
    }
    const auto before = listing(outside);
    LogLines log;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "the next start" : "the upgrade's start");
        ASSERT_TRUE(seedDataFolder(data, share2));
        for (const Caso& c : casi) {
            SCOPED_TRACE(c.path);
            ASSERT_TRUE(fs::is_symlink(data / c.path));
            EXPECT_EQ(fs::read_symlink(data / c.path), outside / fs::path(c.path).filename());
        }
        EXPECT_EQ(listing(outside), before);
    }
    for (const Caso& c : casi)
        if (c.ancoraSpedito)
            EXPECT_EQ(log.count(QString::fromStdString((data / c.path).string()) + " is a link"), 1)
                << c.path << "\n" << log.lines().join('\n').toStdString();
}

// The user's areas are his at their own path and below it (case aside), and
// nowhere else: a settings file that is an area is never replaced or removed,
// even holding a shipped version's bytes, while a path that only begins with
// an area's name follows the shipped files as any other.
TEST(DataFolderSeeding, AnAreaIsItsPathAndWhatLiesBelowItOnly)
{
    struct Caso {
        const char* path;
        const char* v1;
        const char* v2;     // nullptr: no longer shipped
        const char* atteso; // nullptr: removed
    };
    const Caso casi[] = {
        {"CORVANEQKD.INI", "[GRAFICI]\nNGrafici=2\n", "[GRAFICI]\nNGrafici=3\n", "[GRAFICI]\nNGrafici=2\n"},
        {"PARAM5B.INI", "[5_BAUD]\nPausa=25\n", nullptr, "[5_BAUD]\nPausa=25\n"},
        {"user_maps/LPG/SAMPLE.F3K", "map 1", nullptr, "map 1"},
        {"USER_MAPS_OLD/SAMPLE.F3K", "map 1", "map 2", "map 2"},
        {"CORVANEQKD.INI.SAMPLE", "sample 1", nullptr, nullptr},
    };
    TempFolder t;
    const fs::path share1 = t / "share1", share2 = t / "share2", data = t / "data" / "gasecu";
    shipFile(share2 / "ENGLISH.LFG", "texts");
    shipTwoVersions(share1, share2, casi);
    const auto start = [&](const fs::path& share) {
        DataFolderSeeding seeding(data, share);
        seeding.keepUsers({"USER_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"}, {});
        EXPECT_TRUE(seeding.step());
        EXPECT_TRUE(seeding.finish());
    };
    // copies holding the first version's bytes, seeded before the areas were
    // the user's: no list
    start(share1);
    fs::remove(data / ".gasecu-shipped");
    fs::create_directories(data / "user_maps" / "LPG");
    for (const Caso& c : casi)
        TempFolder::put(data / c.path, c.v1);
    start(share2);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.path);
        if (c.atteso)
            EXPECT_EQ(TempFolder::get(data / c.path), c.atteso);
        else
            EXPECT_FALSE(fs::exists(data / c.path));
    }
}
