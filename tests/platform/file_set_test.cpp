// A set of files put in place together, stopped at every step by kill -9:
// the set is the old one or the new one, before and after the next start.
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/disk_room.h"
#include "platform/leftovers.h"
#include "platform/services.h"
#include "platform/sync_watch.h"
#include "platform/virtual_loop.h"
#include "temp_folder.h"
#include "../support/interruptions.h"
#include "../support/other_user.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <sys/stat.h>

using namespace gasecu;
using namespace gasecu::test;
namespace fs = std::filesystem;

namespace {

using Disco = std::map<std::string, std::string>;

// Every entry under a folder: files with their bytes, folders as "/".
Disco leggo(const fs::path& cartella)
{
    Disco d;
    for (const auto& e : fs::recursive_directory_iterator(cartella))
        d[e.path().lexically_relative(cartella).string()] = e.is_directory() ? "/" : TempFolder::get(e.path());
    return d;
}

struct CasoInsieme {
    const char* nome;
    Disco prima, dopo; // the user's folder before and after the set
    // the set's writes (name, bytes) and removals
    std::vector<std::pair<std::string, std::string>> scritture;
    std::vector<std::string> rimozioni;
    std::vector<std::string> cartelle{}; // folders made, even empty
};

const CasoInsieme CasiInsieme[] = {
    {"CoppiaSostituita", // a map and its copy replaced
     {{"LPG", "/"}, {"LPG/M.FFG", "old map"}, {"LPG/M.MFG", "old copy"}},
     {{"LPG", "/"}, {"LPG/M.FFG", "new map"}, {"LPG/M.MFG", "new copy"}},
     {{"LPG/M.FFG", "new map"}, {"LPG/M.MFG", "new copy"}},
     {}},
    {"FileNuoviInCartelleNuove", // and an old one removed
     {{"A.LFG", "old"}, {"X.INI", "gone"}},
     {{"A.LFG", "new"}, {"SOFTWARE", "/"}, {"SOFTWARE/Q.S19", "sw"}, {"SOFTWARE/R", "/"}, {"SOFTWARE/R/S.S19", "sw2"}},
     {{"A.LFG", "new"}, {"SOFTWARE/Q.S19", "sw"}, {"SOFTWARE/R/S.S19", "sw2"}},
     {"X.INI"}},
    {"CartelleVuoteConLInsieme", // made with the set, never before its journal
     {{"A.LFG", "old"}},
     {{"A.LFG", "new"}, {"MAPS", "/"}, {"MAPS/LPG", "/"}, {"MAPS/LPG/X", "/"}, {"MAPS/CNG", "/"}},
     {{"A.LFG", "new"}},
     {},
     {"MAPS/LPG/X", "MAPS/CNG"}},
};

class InsiemeInterrotto : public ::testing::TestWithParam<CasoInsieme> {};

TEST_P(InsiemeInterrotto, DopoOgniArrestoEIlVecchioOIlNuovo)
{
    const CasoInsieme& c = GetParam();
    TempFolder t;
    const fs::path utente = t / "dati", lavoro = workFolderOf(t / "dati");
    auto prepara = [&] {
        fs::remove_all(utente);
        fs::create_directories(utente);
        for (const auto& [n, b] : c.prima)
            b == "/" ? (void)fs::create_directories(utente / n) : TempFolder::put(utente / n, b);
    };
    auto lavora = [&] {
        FileSet s(lavoro);
        for (const auto& [n, b] : c.scritture)
            if (!s.write(utente / n, QByteArray::fromStdString(b)))
                ::_exit(3);
        for (const auto& r : c.rimozioni)
            s.remove(utente / r);
        for (const auto& f : c.cartelle)
            s.makeFolder(utente / f);
        if (!s.commit())
            ::_exit(4);
    };
    bool visteEntrambe[2] = {false, false};
    auto controlla = [&](const Interruzione& i) {
        // What the start does: the journal finished, the work folder cleared.
        FinishInterruptedSets(lavoro);
        ClearWorkFolder(lavoro);
        removeLeftovers(utente);
        Disco d = leggo(utente);
        d.erase(".work");
        ASSERT_TRUE(d == c.prima || d == c.dopo) << "a mixed set";
        visteEntrambe[d == c.dopo] = true;
        if (i.finita) {
            EXPECT_EQ(d, c.dopo);
        }
    };
    Interruzioni prova(prepara, lavora, controlla);
    EXPECT_GT(prova.aOgniPasso(), 3);
    EXPECT_TRUE(visteEntrambe[0] && visteEntrambe[1]) << "the kills fell before and after the journal";
    prova.aCaso(3);
}

INSTANTIATE_TEST_SUITE_P(Casi, InsiemeInterrotto, ::testing::ValuesIn(CasiInsieme),
                         [](const auto& i) { return std::string(i.param.nome); });

// Nothing of a set stands beside the user's files while it is written: its
// files wait in the work folder.
TEST(Insieme, NienteAccantoAiFileDellUtentePrimaDelGiornale)
{
    TempFolder t;
    const fs::path utente = t / "dati";
    fs::create_directories(utente / "LPG");
    TempFolder::put(utente / "LPG" / "M.FFG", "old");
    {
        FileSet s(workFolderOf(utente));
        ASSERT_TRUE(s.write(utente / "LPG" / "M.FFG", "new"));
        ASSERT_TRUE(s.write(utente / "LPG" / "M.MFG", "copy"));
        EXPECT_EQ(leggo(utente / "LPG"), (Disco{{"M.FFG", "old"}}));
        // dropped without a commit: nothing changes, nothing stays
    }
    EXPECT_EQ(leggo(utente / "LPG"), (Disco{{"M.FFG", "old"}}));
    EXPECT_TRUE(fs::is_empty(workFolderOf(utente)));
}

// A file the disk cannot take whole is no part of the set: what was staged
// before it still goes in together, the old file stays.
TEST(Insieme, UnFileCheNonEntraNonFaPartedellInsieme)
{
    TempFolder t;
    const fs::path utente = t / "dati";
    fs::create_directories(utente);
    TempFolder::put(utente / "A.LFG", "old a");
    TempFolder::put(utente / "B.MDB", "old b");
    FileSet s(workFolderOf(utente));
    ASSERT_TRUE(s.write(utente / "A.LFG", "new a"));
    {
        FileSizeLimit disco(64);
        EXPECT_FALSE(s.write(utente / "B.MDB", QByteArray(1000, 'b')));
    }
    EXPECT_EQ(s.cause(), EFBIG);
    EXPECT_EQ(s.targets(), std::vector<fs::path>{utente / "A.LFG"}) << "only what was staged counts";
    ASSERT_TRUE(s.commit());
    EXPECT_EQ(TempFolder::get(utente / "A.LFG"), "new a");
    EXPECT_EQ(TempFolder::get(utente / "B.MDB"), "old b");
    EXPECT_TRUE(fs::is_empty(workFolderOf(utente)));
}

// A folder where a file of the set should go is told before anything moves.
TEST(Insieme, UnaCartellaAlPostoDiUnFileNonCambiaNulla)
{
    TempFolder t;
    const fs::path utente = t / "dati";
    fs::create_directories(utente / "B.MFG");
    TempFolder::put(utente / "A.FFG", "old");
    FileSet s(workFolderOf(utente));
    ASSERT_TRUE(s.write(utente / "A.FFG", "new"));
    ASSERT_TRUE(s.write(utente / "B.MFG", "new"));
    QString errore;
    EXPECT_FALSE(s.commit(&errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_EQ(s.cause(), EEXIST);
    EXPECT_EQ(TempFolder::get(utente / "A.FFG"), "old");
}


// Every sync of a set in its order, with what the disk held then: the journal
// present or not, the targets in place or not.
struct SyncVisto {
    SyncKind tipo;
    fs::path cosa;
    bool giornale, inPosto;
    std::string dati = {}; // a file's bytes when it was synced
};

std::string DatiSincronizzati(SyncKind k, const fs::path& p) { return k == SyncKind::File ? TempFolder::get(p) : ""; }

// Data, folders, journal, moves, folders, journal removed: a power cut at any
// moment finds the journal only once what it names is on the disk, and the
// journal gone only once the moves are.
TEST(Insieme, SincronizzatoInOrdine)
{
    TempFolder t;
    const fs::path utente = t / "dati", lavoro = workFolderOf(utente);
    fs::create_directories(utente / "LPG");
    TempFolder::put(utente / "LPG" / "M.FFG", "old");
    TempFolder::put(utente / "X.INI", "gone");
    const fs::path nuovo = utente / "SOFTWARE" / "R" / "S.S19";
    std::vector<SyncVisto> visti;
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind k, const fs::path& p) {
        visti.push_back({k, p, JournalIn(lavoro),
                         TempFolder::get(utente / "LPG" / "M.FFG") == "new" && fs::exists(nuovo) && !fs::exists(utente / "X.INI"),
                         DatiSincronizzati(k, p)});
    });
    {
        FileSet s(lavoro);
        ASSERT_TRUE(s.write(utente / "LPG" / "M.FFG", "new"));
        ASSERT_TRUE(s.write(nuovo, "sw"));
        s.remove(utente / "X.INI");
        ASSERT_TRUE(s.commit());
    }
    setSyncWatcher({});
    setWritesSynced(prima);
    EXPECT_FALSE(JournalIn(lavoro));

    // each staged file's data, then the work folder's entries, synced before
    // the journal is written: never the whole disk, which waits for every
    // other program's writes
    auto primoGiornale = std::find_if(visti.begin(), visti.end(), [](const SyncVisto& v) { return v.giornale; });
    ASSERT_NE(primoGiornale, visti.end()) << "no sync after the journal was written";
    for (const char* dati : {"new", "sw"}) {
        const auto staged = std::find_if(visti.begin(), primoGiornale, [&](const SyncVisto& v) {
            return v.tipo == SyncKind::File && v.cosa.parent_path() == lavoro && v.dati == dati;
        });
        ASSERT_NE(staged, primoGiornale) << "the staged \"" << dati << "\" was not synced before the journal";
        EXPECT_TRUE(std::any_of(staged, primoGiornale, [&](const SyncVisto& v) { return v.tipo == SyncKind::Folder && v.cosa == lavoro; }))
            << "the work folder's entries were not synced after the staged \"" << dati << "\" and before the journal";
    }
    // the journal's own data and its folder, before any move
    const auto datiGiornale = std::find_if(visti.begin(), visti.end(), [&](const SyncVisto& v) {
        return v.tipo == SyncKind::File && v.cosa.parent_path() == lavoro && QJsonDocument::fromJson(QByteArray::fromStdString(v.dati)).isObject();
    });
    ASSERT_NE(datiGiornale, visti.end()) << "the journal's data were never synced";
    EXPECT_FALSE(datiGiornale->inPosto);
    EXPECT_TRUE(std::any_of(datiGiornale, visti.end(), [&](const SyncVisto& v) {
        return v.tipo == SyncKind::Folder && v.cosa == lavoro && !v.inPosto;
    })) << "the journal's folder was not synced before the moves";
    // each target's folder, and each folder made for them, after the moves
    // and while the journal is still there
    for (const fs::path& f : {utente / "LPG", utente, utente / "SOFTWARE", utente / "SOFTWARE" / "R"}) {
        EXPECT_TRUE(std::any_of(visti.begin(), visti.end(), [&](const SyncVisto& v) {
            return v.tipo == SyncKind::Folder && v.cosa == f && v.inPosto && v.giornale;
        })) << f << " not synced after the moves and before the journal went";
    }
}

// A target on another disk than the work folder (a map folder on a USB
// stick) is staged on its own disk, so the move after the journal is a
// rename there; the file keeps the old one's permissions.
TEST(Insieme, UnaDestinazioneSuUnAltroDiscoVaAlSuoPosto)
{
    QTemporaryDir altro(QStringLiteral("/dev/shm/gasecu-set-XXXXXX"));
    TempFolder t;
    struct stat a {}, b {};
    if (!altro.isValid() || ::stat(altro.path().toLocal8Bit().constData(), &a) != 0 || ::stat(t.path().c_str(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const fs::path chiavetta = fs::path(altro.path().toStdString());
    const fs::path lavoro = workFolderOf(t / "dati");
    fs::create_directories(chiavetta / "LPG");
    TempFolder::put(chiavetta / "LPG" / "M.FFG", "old");
    ::chmod((chiavetta / "LPG" / "M.FFG").c_str(), 0640);
    std::vector<SyncVisto> visti;
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind k, const fs::path& p) { visti.push_back({k, p, JournalIn(lavoro), false, DatiSincronizzati(k, p)}); });
    {
        FileSet s(lavoro);
        ASSERT_TRUE(s.write(chiavetta / "LPG" / "M.FFG", "new"));
        ASSERT_TRUE(s.write(chiavetta / "LPG" / "M.MFG", "copy"));
        QString errore;
        ASSERT_TRUE(s.commit(&errore)) << errore.toStdString();
    }
    setSyncWatcher({});
    setWritesSynced(prima);
    EXPECT_EQ(leggo(chiavetta), (Disco{{"LPG", "/"}, {"LPG/M.FFG", "new"}, {"LPG/M.MFG", "copy"}}));
    struct stat st {};
    ASSERT_EQ(::stat((chiavetta / "LPG" / "M.FFG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (const char* dati : {"new", "copy"})
        EXPECT_TRUE(std::any_of(visti.begin(), visti.end(), [&](const SyncVisto& v) {
            return v.tipo == SyncKind::File && v.cosa.parent_path() == chiavetta / "LPG" && v.dati == dati && !v.giornale;
        })) << "the other disk's staged \"" << dati << "\" was not synced before the journal";
    EXPECT_TRUE(std::any_of(visti.begin(), visti.end(), [&](const SyncVisto& v) {
        return v.tipo == SyncKind::Folder && v.cosa == chiavetta / "LPG" && !v.giornale;
    })) << "the entries staged beside the target were not synced before the journal";
}

// A replaced file keeps its permissions (not the temporary's private ones);
// a new one gets a new file's usual ones.
TEST(Insieme, UnFileSostituitoTieneISuoiPermessi)
{
    TempFolder t;
    const fs::path utente = t / "dati";
    fs::create_directories(utente);
    const struct {
        const char* nome;
        mode_t prima;
    } casi[] = {{"A.FFG", 0644}, {"B.FFG", 0640}, {"C.FFG", 0444}};
    for (const auto& c : casi) {
        TempFolder::put(utente / c.nome, "old");
        ::chmod((utente / c.nome).c_str(), c.prima);
    }
    FileSet s(workFolderOf(utente));
    for (const auto& c : casi)
        ASSERT_TRUE(s.write(utente / c.nome, "new"));
    ASSERT_TRUE(s.write(utente / "D.FFG", "new"));
    ASSERT_TRUE(s.commit());
    auto modo = [&](const char* n) {
        struct stat st {};
        ::stat((utente / n).c_str(), &st);
        return st.st_mode & 07777;
    };
    for (const auto& c : casi)
        EXPECT_EQ(modo(c.nome), c.prima) << c.nome;
    const mode_t maschera = ::umask(0);
    ::umask(maschera);
    EXPECT_EQ(modo("D.FFG"), 0666u & ~maschera);
}

// A folder the fitter may not write in is told before the journal: nothing
// changes, no journal is left for the next start to half replay.
TEST(Insieme, UnaCartellaSenzaPermessoNonCambiaNulla)
{
    TempFolder t;
    const fs::path utente = t / "dati";
    fs::create_directories(utente / "LPG");
    fs::create_directories(utente / "CNG");
    TempFolder::put(utente / "LPG" / "M.FFG", "old");
    TempFolder::put(utente / "CNG" / "M.FFG", "old");
    ::chmod((utente / "CNG").c_str(), 0555);
    setPermissionsCheckedAsUser(true);
    QString errore;
    {
        FileSet s(workFolderOf(utente));
        ASSERT_TRUE(s.write(utente / "LPG" / "M.FFG", "new"));
        ASSERT_TRUE(s.write(utente / "CNG" / "M.FFG", "new"));
        EXPECT_FALSE(s.commit(&errore));
        EXPECT_EQ(s.cause(), EACCES);
    }
    setPermissionsCheckedAsUser(false);
    ::chmod((utente / "CNG").c_str(), 0755);
    EXPECT_TRUE(errore.contains(QString::fromStdString((utente / "CNG").string()))) << errore.toStdString();
    EXPECT_EQ(TempFolder::get(utente / "LPG" / "M.FFG"), "old");
    EXPECT_EQ(TempFolder::get(utente / "CNG" / "M.FFG"), "old");
    EXPECT_EQ(FinishInterruptedSets(workFolderOf(utente)), 0);
    EXPECT_TRUE(fs::is_empty(workFolderOf(utente)));
}

// What stands in a set's way is told before the journal, with its cause:
// nothing of the set changes, no journal is left to half replay.
struct Ostacolo {
    const char* nome;
    std::function<void(const fs::path& utente)> metto; // makes the obstacle
    std::function<void(FileSet&, const fs::path& utente)> chiedo; // the set's part that meets it
    int causa;
    std::string nominato; // the entry the error names, under the user's folder
};

const Ostacolo Ostacoli[] = {
    {"AFileWhereAFolderIsToBeMade", [](const fs::path& u) { TempFolder::put(u / "MAPS", "a file"); },
     [](FileSet& s, const fs::path& u) { s.makeFolder(u / "MAPS"); }, EEXIST, "MAPS"},
    {"AFileOnTheWayToAFolderToBeMade", [](const fs::path& u) { TempFolder::put(u / "MAPS", "a file"); },
     [](FileSet& s, const fs::path& u) { s.makeFolder(u / "MAPS" / "LPG"); }, ENOTDIR, "MAPS"},
    {"AFileOnTheWayToAFileOfTheSet", [](const fs::path& u) { TempFolder::put(u / "MAPS", "a file"); },
     [](FileSet& s, const fs::path& u) { ASSERT_TRUE(s.write(u / "MAPS" / "LPG" / "M.FFG", "new")); }, ENOTDIR,
     "MAPS"},
    {"AFolderToBeMadeInAReadOnlyFolder",
     [](const fs::path& u) {
         fs::create_directories(u / "RO");
         ::chmod((u / "RO").c_str(), 0555);
     },
     [](FileSet& s, const fs::path& u) { s.makeFolder(u / "RO" / "NEW"); }, EACCES, "RO"},
    {"AFolderWritableButNotSearchable",
     [](const fs::path& u) {
         fs::create_directories(u / "NX");
         ::chmod((u / "NX").c_str(), 0666);
     },
     [](FileSet& s, const fs::path& u) { ASSERT_TRUE(s.write(u / "NX" / "M.FFG", "new")); }, EACCES, "NX"},
};

// Each obstacle met by root with the folders' mode bits judged as for any
// user, and by another user, as the system judges them.
class InsiemeFermato : public ::testing::TestWithParam<std::tuple<Ostacolo, bool>> {};

TEST_P(InsiemeFermato, DettoPrimaDelGiornaleConLaSuaCausa)
{
    const auto& [o, altroUtente] = GetParam();
    TempFolder t;
    const fs::path utente = t / "dati";
    fs::create_directories(utente);
    TempFolder::put(utente / "A.FFG", "old");
    o.metto(utente);
    const Disco prima = leggo(utente);
    if (altroUtente) {
        ::chmod(t.path().c_str(), 0755);
        for (const fs::path& p : {t.path(), utente, utente / "A.FFG"})
            ASSERT_EQ(::chown(p.c_str(), AltroUtente, AltroUtente), 0);
        for (const auto& e : fs::directory_iterator(utente))
            ASSERT_EQ(::lchown(e.path().c_str(), AltroUtente, AltroUtente), 0);
    }
    setPermissionsCheckedAsUser(!altroUtente);
    QString errore;
    int causa = 0;
    bool fatto = true;
    {
        std::optional<ComeAltroUtente> come;
        if (altroUtente && !come.emplace().riuscito())
            GTEST_SKIP() << "cannot run as another user here";
        FileSet s(workFolderOf(utente));
        ASSERT_TRUE(s.write(utente / "A.FFG", "new"));
        o.chiedo(s, utente);
        fatto = s.commit(&errore);
        causa = s.cause();
    }
    setPermissionsCheckedAsUser(false);
    for (const auto& e : fs::recursive_directory_iterator(utente))
        if (e.is_directory())
            ::chmod(e.path().c_str(), 0755);
    EXPECT_FALSE(fatto);
    EXPECT_EQ(causa, o.causa) << std::strerror(causa);
    if (!o.nominato.empty())
        EXPECT_TRUE(errore.startsWith(QString::fromStdString((utente / o.nominato).string()) + ": "))
            << errore.toStdString();
    Disco dopo = leggo(utente);
    dopo.erase(".work");
    EXPECT_EQ(dopo, prima) << "the set changed something";
    EXPECT_EQ(FinishInterruptedSets(workFolderOf(utente)), 0);
}

INSTANTIATE_TEST_SUITE_P(Ostacoli, InsiemeFermato, ::testing::Combine(::testing::ValuesIn(Ostacoli), ::testing::Bool()),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param).nome)
                                 + (std::get<1>(i.param) ? "AsAnotherUser" : "ByModeBits");
                         });

// The room check writes all it is asked for: room for part is no room.
TEST(SpazioSulDisco, ChiedeTuttoQuelloCheServe)
{
    TempFolder t;
    const std::int64_t limite = 200 * 1024;
    struct Caso {
        std::int64_t chiesti;
        bool basta;
    };
    for (const Caso& c : {Caso{limite - 1, true}, Caso{limite + 1, false}, Caso{limite * 3 / 2, false},
                          Caso{limite * 2 - 1, false}, Caso{0, true}}) {
        int esito = 0;
        {
            FileSizeLimit disco{rlim_t(limite)};
            esito = ProvoSpazio(t.path(), c.chiesti);
        }
        EXPECT_EQ(esito == 0, c.basta) << c.chiesti << " bytes: " << esito;
        if (!c.basta) {
            EXPECT_EQ(esito, EFBIG);
        }
    }
    EXPECT_TRUE(fs::is_empty(t.path())) << "the check left a file behind";
    EXPECT_EQ(ProvoSpazio(t / "missing", 1), ENOENT);
}

} // namespace

namespace gasecu {
namespace {

// A loop whose work aside waits until the test lets it run: what the loop
// does meanwhile comes first, as it may in the program.
struct CicloCheTrattiene : VirtualLoop {
    std::vector<std::function<void()>> trattenuti;
    void aside(std::function<void()> work, std::function<void()> done) override
    {
        trattenuti.push_back([this, work = std::move(work), done = std::move(done)]() mutable {
            VirtualLoop::aside(std::move(work), std::move(done));
        });
    }
};

// A work file goes from its name at once, and its blocks are freed away from
// the loop: a file written under the same name meanwhile is kept, and
// nothing of the old one is left once the work has run.
TEST(FileDiLavoro, ToltoSubitoDalSuoNomeELiberatoFuoriDalCiclo)
{
    TempFolder t;
    TempFolder::put(t / "OWLMAPPA.TMP", "old image");
    CicloCheTrattiene ciclo;
    EventLoop* prima = servizi().loop;
    servizi().loop = &ciclo;
    EXPECT_TRUE(removeWorkFile(t / "OWLMAPPA.TMP"));
    EXPECT_FALSE(fs::exists(t / "OWLMAPPA.TMP")) << "still found by its name";
    EXPECT_EQ(ciclo.trattenuti.size(), 1u) << "its blocks were freed on the loop";
    TempFolder::put(t / "OWLMAPPA.TMP", "new image");
    for (auto& w : ciclo.trattenuti)
        w();
    ciclo.runPending();
    servizi().loop = prima;
    EXPECT_EQ(TempFolder::get(t / "OWLMAPPA.TMP"), "new image");
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1) << "the old file left beside it";
    EXPECT_TRUE(removeWorkFile(t / "MISSING.TMP"));
}

} // namespace
} // namespace gasecu
