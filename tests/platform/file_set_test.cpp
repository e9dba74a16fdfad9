// A set of files put in place together, stopped at every step by kill -9:
// the set is the old one or the new one, before and after the next start.
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "temp_folder.h"
#include "../support/interruptions.h"

#include <map>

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
    EXPECT_EQ(TempFolder::get(utente / "A.FFG"), "old");
}

} // namespace
