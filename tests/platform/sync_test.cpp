// The syncs a write waits for, seen as the system is asked for them: this
// executable stands in for fsync, fdatasync and syncfs (and passes each on), so
// a sync that goes, changes kind or is made on something else shows here.
#include "platform/data_folder.h"
#include "platform/database.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/kept_copy.h"
#include "platform/sync_watch.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What reached the system, as it reached it.
struct Chiamata {
    bool disco; // syncfs; otherwise fsync or fdatasync
    fs::path su;
    bool soloDati = false; // fdatasync
    bool operator==(const Chiamata&) const = default;
    auto operator<=>(const Chiamata&) const = default;
};

std::mutex chiamateLock;
bool registro = false;
std::vector<Chiamata> chiamate;
// Not 0: the next syncs fail with this cause, as a failing disk's would.
int falloCon = 0;

void annoto(bool disco, int fd, bool soloDati = false)
{
    std::error_code ec;
    const fs::path su = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    const std::lock_guard<std::mutex> l(chiamateLock);
    if (registro)
        chiamate.push_back({disco, su, soloDati});
}

} // namespace

extern "C" int fsync(int fd)
{
    annoto(false, fd);
    if (falloCon != 0) {
        errno = falloCon;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    annoto(false, fd, true);
    if (falloCon != 0) {
        errno = falloCon;
        return -1;
    }
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int syncfs(int fd)
{
    annoto(true, fd);
    if (falloCon != 0) {
        errno = falloCon;
        return -1;
    }
    return int(::syscall(SYS_syncfs, fd));
}

namespace gasecu {
namespace {

struct Visto {
    SyncKind tipo;
    fs::path su;
    std::string stato; // what the row's probe said of the disk at that moment
    bool operator==(const Visto&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Visto& v)
{
    const char* k = v.tipo == SyncKind::File ? "file" : "folder";
    return o << k << ' ' << v.su << " [" << v.stato << ']';
}

// Both records on for one piece of work, synced writes on.
struct Sorveglio {
    std::vector<Visto> visti;
    std::mutex vistiLock;
    std::function<std::string()> sonda;
    bool prima = writesSynced();
    explicit Sorveglio(std::function<std::string()> s) : sonda(std::move(s))
    {
        setWritesSynced(true);
        {
            const std::lock_guard<std::mutex> l(chiamateLock);
            chiamate.clear();
            registro = true;
        }
        // a write may sync on several threads at once
        setSyncWatcher([this](SyncKind k, const fs::path& p) {
            const std::string stato = sonda ? sonda() : "";
            const std::lock_guard<std::mutex> l(vistiLock);
            visti.push_back({k, p, stato});
        });
    }
    ~Sorveglio()
    {
        setSyncWatcher({});
        const std::lock_guard<std::mutex> l(chiamateLock);
        registro = false;
        setWritesSynced(prima);
    }
    std::vector<Chiamata> fatte() const
    {
        const std::lock_guard<std::mutex> l(chiamateLock);
        return chiamate;
    }
};

// The seam itself: each of its calls is the system's own, made on the file or
// folder it was given, and told with the kind it has.
TEST(Sync, OgniSincronizzazioneEQuellaDelSistema)
{
    TempFolder t;
    TempFolder::put(t / "F", "x");
    const struct {
        const char* nome;
        fs::path su;
        int flag;
        bool (*sincronizzo)(int);
        bool disco;
        SyncKind tipo;
    } casi[] = {
        {"a file's data", t / "F", O_RDWR, syncOpen, false, SyncKind::File},
        {"a file's data alone", t / "F", O_RDWR, syncDataOf, false, SyncKind::File},
        {"a folder's entries", t.path(), O_RDONLY | O_DIRECTORY, syncOpen, false, SyncKind::Folder},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const int fd = ::open(c.su.c_str(), c.flag | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Sorveglio s({});
        EXPECT_TRUE(c.sincronizzo(fd));
        ::close(fd);
        EXPECT_EQ(s.fatte(), (std::vector<Chiamata>{{c.disco, c.su, c.sincronizzo == syncDataOf}}));
        EXPECT_EQ(s.visti, (std::vector<Visto>{{c.tipo, c.su, ""}}));
    }
}

// A sync the disk refuses leaves its own cause for the caller's message, though
// the one told of it looked at the disk meanwhile (and was refused too).
TEST(Sync, UnaSincronizzazioneRifiutataLasciaLaSuaCausa)
{
    TempFolder t;
    TempFolder::put(t / "F", "x");
    const struct {
        const char* nome;
        fs::path su;
        int flag;
        bool (*sincronizzo)(int);
        int causa;
    } casi[] = {
        {"a file's data", t / "F", O_RDWR, syncOpen, EIO},
        {"a file's data alone", t / "F", O_RDWR, syncDataOf, ENOSPC},
        {"a folder's entries", t.path(), O_RDONLY | O_DIRECTORY, syncOpen, EIO},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const int fd = ::open(c.su.c_str(), c.flag | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        bool ok = true;
        int dopo = 0;
        {
            Sorveglio s([&t] { return fs::exists(t / "assente") ? "c'è" : "manca"; });
            falloCon = c.causa;
            ok = c.sincronizzo(fd);
            dopo = errno;
            falloCon = 0;
            EXPECT_EQ(s.visti.size(), 1u);
        }
        ::close(fd);
        EXPECT_FALSE(ok);
        EXPECT_EQ(dopo, c.causa) << std::strerror(dopo);
    }
}

// Each synced write of the platform, with the syncs it must make in order and
// what the disk held at each: a sync missing, of another kind, on another file
// or too late fails its row; and every sync the system got was told.
struct Scrittura {
    const char* riga;
    const char* nome;
    // Prepares the folder; gives the probe of the disk's state at a sync.
    std::function<std::function<std::string()>(const fs::path&)> prepara;
    std::function<void(const fs::path&)> faccio;
    // The syncs expected, given the folder and the sync seen (for the names of temporaries).
    std::function<std::vector<Visto>(const fs::path&, const std::vector<Visto>&)> attesi;
    // SQLite's own syncs may come first: the row's syncs are the last ones.
    bool primaAltre = false;
};

fs::path su(const std::vector<Visto>& v, std::size_t i) { return i < v.size() ? v[i].su : fs::path(); }

const Scrittura Scritture[] = {
    {"WholeFile", "a whole-file write: the data before the rename, then the rename",
     [](const fs::path& d) {
         TempFolder::put(d / "M.INI", "old");
         return std::function<std::string()>([d] { return TempFolder::get(d / "M.INI"); });
     },
     [](const fs::path& d) { ASSERT_TRUE(writeFileWhole(d / "M.INI", "new")); },
     [](const fs::path& d, const std::vector<Visto>& v) {
         EXPECT_EQ(su(v, 0).parent_path(), d) << "the temporary beside the file";
         EXPECT_NE(su(v, 0), d / "M.INI");
         return std::vector<Visto>{{SyncKind::File, su(v, 0), "old"}, {SyncKind::Folder, d, "new"}};
     }},
    {"WorkFile", "a work file no later start reads: whole, and never synced (a sync would only wait for the disk)",
     [](const fs::path& d) {
         TempFolder::put(d / "OWLMAPPA.TMP", "old");
         return std::function<std::string()>([] { return std::string(); });
     },
     [](const fs::path& d) {
         ASSERT_TRUE(writeWorkFileWhole(d / "OWLMAPPA.TMP", "new"));
         EXPECT_EQ(TempFolder::get(d / "OWLMAPPA.TMP"), "new");
     },
     [](const fs::path&, const std::vector<Visto>&) { return std::vector<Visto>{}; }},
    {"KeptCopy", "a copy kept beside a damaged file: its data before it takes its name",
     [](const fs::path& d) {
         TempFolder::put(d / "S.INI", "damaged");
         return std::function<std::string()>([d] { return fs::exists(d / "S.INI.1") ? "named" : "unnamed"; });
     },
     [](const fs::path& d) {
         ASSERT_TRUE(keepCopy(d / "S.INI", "damaged", [&](int n) { return d / ("S.INI." + std::to_string(n)); }));
     },
     [](const fs::path& d, const std::vector<Visto>& v) {
         EXPECT_EQ(su(v, 0).parent_path(), d);
         return std::vector<Visto>{{SyncKind::File, su(v, 0), "unnamed"}};
     }},
    {"RepairedDatabase", "a repaired database: the new file's data before it replaces the old",
     [](const fs::path& d) {
         {
             auto db = Database::open(d / "S.DB", true);
             EXPECT_TRUE(db && db->exec("CREATE TABLE T (N INTEGER)") && db->exec("INSERT INTO T VALUES (7)"));
         }
         return std::function<std::string()>([d] {
             return std::to_string(std::distance(fs::directory_iterator(d), fs::directory_iterator())) + " files";
         });
     },
     [](const fs::path& d) {
         QString e;
         ASSERT_TRUE(Database::repair(d / "S.DB", &e)) << e.toStdString();
     },
     [](const fs::path& d, const std::vector<Visto>& v) {
         const fs::path nuovo = v.empty() ? fs::path() : v.back().su;
         EXPECT_EQ(nuovo.parent_path(), d);
         EXPECT_NE(nuovo, d / "S.DB");
         return std::vector<Visto>{{SyncKind::File, nuovo, "2 files"}};
     },
     true},
    {"FileSet", "a set of files: each staged file's data, their folder, the journal, its folder, then every folder the moves changed; never the whole disk",
     [](const fs::path& d) {
         fs::create_directories(d / "dati" / "LPG");
         TempFolder::put(d / "dati" / "LPG" / "M.FFG", "old");
         TempFolder::put(d / "dati" / "X.INI", "gone");
         return std::function<std::string()>([d] {
             const fs::path u = d / "dati";
             const bool posto = TempFolder::get(u / "LPG" / "M.FFG") == "new" && fs::exists(u / "SW" / "R" / "S.S19")
                 && !fs::exists(u / "X.INI") && fs::is_directory(u / "VUOTA");
             return std::string(JournalIn(workFolderOf(u)) ? "journal" : "no journal") + (posto ? ", in place" : "");
         });
     },
     [](const fs::path& d) {
         const fs::path u = d / "dati";
         FileSet s(workFolderOf(u));
         ASSERT_TRUE(s.write(u / "LPG" / "M.FFG", "new"));
         ASSERT_TRUE(s.write(u / "SW" / "R" / "S.S19", "sw"));
         s.remove(u / "X.INI");
         s.makeFolder(u / "VUOTA");
         ASSERT_TRUE(s.commit());
     },
     [](const fs::path& d, const std::vector<Visto>& v) {
         const fs::path u = d / "dati", lavoro = workFolderOf(u);
         for (std::size_t i : {0u, 1u, 3u})
             EXPECT_EQ(su(v, i).parent_path(), lavoro) << "staged and journal written in the work folder";
         EXPECT_EQ(TempFolder::get(u / "LPG" / "M.FFG") + TempFolder::get(u / "SW" / "R" / "S.S19"), "newsw");
         return std::vector<Visto>{
             {SyncKind::File, su(v, 0), "no journal"},
             {SyncKind::File, su(v, 1), "no journal"},
             {SyncKind::Folder, lavoro, "no journal"},
             {SyncKind::File, su(v, 3), "no journal"},
             {SyncKind::Folder, lavoro, "journal"},
             {SyncKind::Folder, u, "journal, in place"},
             {SyncKind::Folder, u / "LPG", "journal, in place"},
             {SyncKind::Folder, u / "SW", "journal, in place"},
             {SyncKind::Folder, u / "SW" / "R", "journal, in place"},
         };
     }},
    {"Seeding", "the seeding: every copy's data before any takes its name, then each folder of the copies, then the list",
     [](const fs::path& d) {
         fs::create_directories(d / "spedita" / "SUB");
         TempFolder::put(d / "spedita" / "A.INI", "a");
         TempFolder::put(d / "spedita" / "SUB" / "B.INI", "b");
         return std::function<std::string()>([d] {
             const fs::path u = d / "dati";
             return std::to_string(int(fs::exists(u / "A.INI")) + int(fs::exists(u / "SUB" / "B.INI"))) + " named";
         });
     },
     [](const fs::path& d) { ASSERT_TRUE(seedDataFolder(d / "dati", d / "spedita")); },
     [](const fs::path& d, const std::vector<Visto>& v) {
         const fs::path u = d / "dati";
         // the copies' data are synced side by side, in no set order
         std::vector<fs::path> copie{su(v, 0).parent_path(), su(v, 1).parent_path()};
         std::sort(copie.begin(), copie.end());
         EXPECT_EQ(copie, (std::vector<fs::path>{u, u / "SUB"})) << "each copy's temporary beside its name";
         EXPECT_EQ(su(v, 4).parent_path(), u) << "the list's temporary in the folder";
         return std::vector<Visto>{
             {SyncKind::File, su(v, 0), "0 named"}, {SyncKind::File, su(v, 1), "0 named"},
             {SyncKind::Folder, u, "2 named"},      {SyncKind::Folder, u / "SUB", "2 named"},
             {SyncKind::File, su(v, 4), "2 named"}, {SyncKind::Folder, u, "2 named"},
         };
     }},
};

void PrintTo(const Scrittura& s, std::ostream* o) { *o << s.nome; }

class ScrittureSincronizzate : public ::testing::TestWithParam<Scrittura> {};

TEST_P(ScrittureSincronizzate, OgniSincronizzazioneAlSuoPosto)
{
    const Scrittura& r = GetParam();
    TempFolder t;
    const fs::path d = t.path();
    auto sonda = r.prepara(d);
    std::vector<Visto> visti;
    std::vector<Chiamata> fatte;
    {
        Sorveglio s(sonda);
        r.faccio(d);
        visti = s.visti;
        fatte = s.fatte();
    }
    const std::vector<Visto> attesi = r.attesi(d, visti);
    const std::vector<Visto> ultimi(visti.end() - std::ptrdiff_t(std::min(visti.size(), attesi.size())), visti.end());
    EXPECT_EQ(r.primaAltre ? ultimi : visti, attesi);
    // what was told is what the system got, and nothing else reached it (in
    // any order: several threads may sync at once)
    std::vector<Chiamata> dette;
    for (const Visto& v : visti)
        dette.push_back({false, v.su});
    if (!r.primaAltre) {
        std::vector<Chiamata> a, b = dette;
        for (const Chiamata& c : fatte)
            a.push_back({c.disco, c.su});
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
    for (const Chiamata& c : dette)
        EXPECT_TRUE(std::any_of(fatte.begin(), fatte.end(), [&](const Chiamata& f) { return f.disco == c.disco && f.su == c.su; }))
            << c.su << " told, never made";
}

INSTANTIATE_TEST_SUITE_P(Piattaforma, ScrittureSincronizzate, ::testing::ValuesIn(Scritture),
                         [](const auto& i) { return std::string(i.param.riga); });

} // namespace
} // namespace gasecu
