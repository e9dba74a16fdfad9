// The file work under the offline pages, on a temporary folder.
#include "pages/offline/offline_files.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"
#include "../support/interruptions.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <gtest/gtest.h>

namespace gasecu {
namespace {

namespace fs = std::filesystem;

class FileOffline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(d.isValid()); }
    fs::path base() const { return fs::path(d.path().toStdString()); }
    void scrivo(const fs::path& f, const QByteArray& dati)
    {
        ASSERT_TRUE(createFolders(f.parent_path()));
        ASSERT_TRUE(writeFileWhole(f, dati));
    }
    static QByteArray leggo(const fs::path& f) { return readFileWhole(f).value_or("<none>"); }
    QTemporaryDir d;
};

TEST_F(FileOffline, LaCopiaNonPassaPerICollegamenti)
{
    scrivo(base() / "vero", "real");
    scrivo(base() / "altro", "other");
    fs::create_symlink(base() / "vero", base() / "link");
    EXPECT_FALSE(CopioFileSicuro(base() / "link", base() / "copia")) << "a link is not a file to copy";
    EXPECT_FALSE(fs::exists(base() / "copia"));
    // A link in the target's place is not replaced, nor what it points at.
    EXPECT_FALSE(CopioFileSicuro(base() / "altro", base() / "link"));
    EXPECT_EQ(leggo(base() / "vero"), "real");
    EXPECT_TRUE(fs::is_symlink(base() / "link"));
    // A regular file over a regular one, keeping the source's time.
    fs::last_write_time(base() / "altro", fs::last_write_time(base() / "vero") - std::chrono::hours(5));
    ASSERT_TRUE(CopioFileSicuro(base() / "altro", base() / "vero"));
    EXPECT_EQ(leggo(base() / "vero"), "other");
    EXPECT_EQ(fs::last_write_time(base() / "vero"), fs::last_write_time(base() / "altro"));
}

TEST_F(FileOffline, LAlberoCopiatoLasciaFuoriICollegamentiENonEntraInSeStesso)
{
    scrivo(base() / "a" / "b" / "m.FFG", "map");
    scrivo(base() / "fuori" / "segreto", "secret");
    fs::create_directory_symlink(base() / "fuori", base() / "a" / "giro");
    fs::create_symlink(base() / "fuori" / "segreto", base() / "a" / "b" / "s");
    ASSERT_TRUE(CopioAlberoCartelle(base() / "a", base() / "c"));
    EXPECT_EQ(leggo(base() / "c" / "b" / "m.FFG"), "map");
    EXPECT_FALSE(fs::exists(base() / "c" / "giro"));
    EXPECT_FALSE(fs::exists(base() / "c" / "b" / "s"));
    EXPECT_FALSE(CopioAlberoCartelle(base() / "a", base() / "a" / "b" / "dentro"));
    EXPECT_FALSE(fs::exists(base() / "a" / "b" / "dentro"));
}

// Every entry under a folder, files with their bytes and folders as "/".
std::map<std::string, QByteArray> albero(const fs::path& cartella)
{
    std::map<std::string, QByteArray> m;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(cartella, ec))
        m[e.path().lexically_relative(cartella).string()] = e.is_directory() ? "/" : readFileWhole(e.path()).value_or("?");
    return m;
}

// A folder paste and a folder delete of the map archive stopped by kill -9 at
// every step and at random moments: the user's tree holds the folder whole or
// not at all, before the next start and after it.
TEST_F(FileOffline, UnaCopiaOUnaCancellazioneInterrottaNonLasciaMezzaCartella)
{
    const fs::path dati = base() / "dati", mappe = dati / "USER_MAPS", lavoro = workFolderOf(dati);
    const fs::path marca = mappe / "LPG" / "A", copia = mappe / "CNG" / "A";
    auto riempio = [&] {
        fs::remove_all(dati);
        for (int m = 0; m < 3; ++m)
            for (int f = 0; f < 3; ++f)
                scrivo(marca / ("M" + std::to_string(m)) / "E" / ("m" + std::to_string(f) + ".FFG"),
                       QByteArray("map ") + QByteArray::number(m * 10 + f));
        ASSERT_TRUE(createFolders(mappe / "CNG"));
        ASSERT_TRUE(createFolders(marca / "VUOTA"));
    };
    riempio();
    const auto interoA = albero(marca);
    auto alPrimoAvvio = [&] {
        FinishInterruptedSets(lavoro);
        ClearWorkFolder(lavoro);
        removeLeftovers(dati);
    };
    struct Caso {
        const char* nome;
        std::function<void()> lavoro;
        fs::path cartella; // whole or absent
        bool presenteAllaFine;
    };
    const Caso casi[] = {
        {"paste", [&] { CopioCartellaIntera(marca, copia, lavoro, {}); }, copia, true},
        {"delete", [&] { CancelloCartellaIntera(marca, lavoro, {}); }, marca, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto controlla = [&](const test::Interruzione& i) {
            for (int volta = 0; volta < 2; ++volta) {
                SCOPED_TRACE(volta ? "after the next start" : "before the next start");
                const bool presente = fs::exists(c.cartella);
                if (presente) {
                    EXPECT_EQ(albero(c.cartella), interoA) << "half a folder";
                }
                if (i.finita) {
                    EXPECT_EQ(presente, c.presenteAllaFine);
                }
                // nothing else in the tree: no hidden work file beside the maps
                auto tutto = albero(mappe);
                for (const auto& [n, b] : tutto)
                    EXPECT_FALSE(fs::path(n).filename().string().starts_with(".")) << n;
                alPrimoAvvio();
            }
            EXPECT_TRUE(!fs::exists(lavoro) || fs::is_empty(lavoro));
        };
        test::Interruzioni prova(riempio, c.lavoro, controlla);
        EXPECT_GE(prova.aOgniPasso(), 9);
        prova.aCaso(3);
    }
}

// Cancel stops a paste at once and leaves nothing; the count tells each file.
TEST_F(FileOffline, UnaCopiaAnnullataNonLasciaNulla)
{
    const fs::path dati = base() / "dati", lavoro = workFolderOf(dati);
    for (int f = 0; f < 5; ++f)
        scrivo(dati / "A" / "M" / ("m" + std::to_string(f) + ".FFG"), "map");
    std::vector<std::pair<int, int>> detti;
    const auto esito = CopioCartellaIntera(dati / "A", dati / "B", lavoro, [&](int fatti, int totale) {
        detti.emplace_back(fatti, totale);
        return fatti < 2;
    });
    EXPECT_EQ(esito, EsitoCopiaCartella::Annullata);
    EXPECT_EQ(detti, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
    EXPECT_FALSE(fs::exists(dati / "B"));
    EXPECT_TRUE(fs::is_empty(lavoro));
    // a folder that is there already is never pasted over
    ASSERT_TRUE(createFolders(dati / "C"));
    EXPECT_EQ(CopioCartellaIntera(dati / "A", dati / "C", lavoro, {}), EsitoCopiaCartella::Errore);
    EXPECT_TRUE(fs::is_empty(dati / "C"));
}

// A pasted folder reaches the disk as it is built, and no more than it: each
// file's data and time synced once written, one between two steps of the
// progress, then each folder's entries before the copy takes its place, then
// the folder it went into. A sync of the whole disk would wait for every
// other program's writes.
TEST_F(FileOffline, UnaCartellaIncollataArrivaSulDiscoFilePerFile)
{
    const fs::path dati = base() / "dati", lavoro = workFolderOf(dati);
    const auto ieri = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* f : {"A/x.FFG", "A/M/m0.FFG", "A/M/m1.FFG"}) {
        scrivo(dati / f, f);
        fs::last_write_time(dati / f, ieri);
    }
    struct Sync {
        SyncKind tipo;
        fs::path su;
        int detti;      // the progress steps told by then
        bool inPosto;   // B stands
        bool suaOra;    // a file with its source's time
    };
    std::vector<Sync> visti;
    int detti = 0;
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind k, const fs::path& p) {
        std::error_code ec;
        visti.push_back({k, p, detti, fs::exists(dati / "B"), k == SyncKind::File && fs::last_write_time(p, ec) == ieri});
    });
    const auto esito = CopioCartellaIntera(dati / "A", dati / "B", lavoro, [&](int fatti, int) {
        detti = fatti;
        return true;
    });
    setSyncWatcher({});
    setWritesSynced(prima);
    ASSERT_EQ(esito, EsitoCopiaCartella::Fatta);
    std::vector<Sync> file;
    std::copy_if(visti.begin(), visti.end(), std::back_inserter(file), [](const Sync& v) { return v.tipo == SyncKind::File; });
    ASSERT_EQ(file.size(), 3u) << "each copied file synced once";
    for (std::size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(file[i].detti, int(i)) << file[i].su << ": synced in its own step of the progress";
        EXPECT_TRUE(file[i].suaOra) << file[i].su << ": its time set after its sync";
        EXPECT_FALSE(file[i].inPosto);
    }
    const auto cartelle = std::count_if(visti.begin(), visti.end(), [](const Sync& v) {
        return v.tipo == SyncKind::Folder && !v.inPosto && v.detti == 3;
    });
    EXPECT_EQ(cartelle, 2) << "the copy's two folders, before it took its place";
    EXPECT_TRUE(std::any_of(visti.begin(), visti.end(), [&](const Sync& v) {
        return v.tipo == SyncKind::Folder && v.su == dati && v.inPosto;
    })) << "the folder the copy went into, after the rename";
    EXPECT_EQ(leggo(dati / "B" / "M" / "m1.FFG"), "A/M/m1.FFG");
}

TEST_F(FileOffline, DentroAlberoConfrontaIPercorsiRisolti)
{
    ASSERT_TRUE(createFolders(base() / "albero" / "sotto"));
    fs::create_directory_symlink(base() / "albero", base() / "scorciatoia");
    EXPECT_TRUE(DentroAlbero(base() / "albero", base() / "albero"));
    EXPECT_TRUE(DentroAlbero(base() / "albero" / "sotto" / "nuova", base() / "albero"));
    EXPECT_TRUE(DentroAlbero(base() / "scorciatoia" / "sotto", base() / "albero"));
    EXPECT_TRUE(DentroAlbero(base() / "altro" / ".." / "albero" / "x", base() / "albero"));
    EXPECT_FALSE(DentroAlbero(base() / "albero2", base() / "albero"));
    EXPECT_FALSE(DentroAlbero(base(), base() / "albero"));
}

} // namespace
} // namespace gasecu
