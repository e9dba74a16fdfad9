// The upload of the connected ECU's maps through the program's real link, the
// parameter handlers and the recovery, against the simulated ECU in virtual time.
#include "../link_services/link_bench.h"
#include "link/core/prova.h"
#include "shell/editions.h"
#include "srec_reader.h"

#include "../platform/temp_folder.h"
#include "../support/interruptions.h"
#include "link_services/recovery.h"
#include "mapfiles/map_choice.h"
#include "mapfiles/map_image.h"
#include "mapfiles/pages/map_pages_recovery.h"
#include "mapfiles/srecord.h"
#include "mapfiles/upload.h"
#include "mapfiles/user_maps.h"
#include "params/acknowledgements.h"
#include "platform/file_set.h"
#include "platform/leftovers.h"
#include "params/ports.h"
#include "params/map_read.h"
#include "platform/files.h"
#include "platform/sync_watch.h"
#include "shell/language.h"
#include "shell/settings.h"
#include "sim/ecu_memory.h"
#include "mapfiles/pages/map_pages_continuations.h"

#include <map>
#include <mutex>
#include <thread>
#include <sys/inotify.h>
#include <unistd.h>

using namespace gasecu;
using namespace gasecu::test;
namespace fs = std::filesystem;

namespace {

// What the upload page would show.
struct VistaRegistrata : VistaUpLoad {
    AlberoMappe albero;
    CampiUpLoad campi;
    QString messaggio;
    bool barraVisibile = false, barraAbilitata = false;
    int valore = -1, massimo = 0;
    std::vector<int> valori;
    bool abilitata = true;
    Fuoco fuocoSu = Fuoco::Esci;
    // where fuocoScelta put the keys: the tree (none inside) or a name box
    std::optional<std::optional<CampoMappa>> sceltaSu;
    int suoni = 0, domande = 0;
    bool risposta = true;

    void mostroAlbero(const AlberoMappe& a) override { albero = a; }
    void selezionoNodo(int) override {}
    void mostroCampi(const CampiUpLoad& c) override { campi = c; }
    void segnalazione(const QString& t) override { messaggio = t; }
    void barra(bool v, bool a, int x, int m) override
    {
        barraVisibile = v;
        barraAbilitata = a;
        valore = x;
        massimo = m;
        valori.push_back(x);
    }
    void abilito(bool a) override { abilitata = a; }
    void fuoco(Fuoco f) override { fuocoSu = f; }
    void fuocoScelta(std::optional<CampoMappa> c) override { sceltaSu = c; }
    void beep() override { ++suoni; }
    bool confermo(const QString&, const QString&) override
    {
        ++domande;
        return risposta;
    }
    int nodo(const QString& percorso) const
    {
        for (std::size_t i = 0; i < albero.Nodi.size(); ++i)
            if (albero.Nodi[i].percorsoCompleto() == percorso)
                return int(i);
        return -1;
    }
};

// What the upload page does with the map read's reports: the read started,
// its blocks, its end.
struct Ponte : PortaProgrammazione {
    ControlloreUpLoad& c;
    std::function<void()> dopoLettura; // what else happens before the conversion
    explicit Ponte(ControlloreUpLoad& u) : c(u) { PortePagina<PortaProgrammazione>::installo(Pagina::UpLoad, this); }
    ~Ponte() override { PortePagina<PortaProgrammazione>::rimuovo(Pagina::UpLoad); }
    void segnalazione(CampoPagina, const QString&) override {}
    void progresso(int v, int m) override
    {
        if (v == 0)
            c.letturaAvviata();
        else
            c.avanzamento(v, m);
    }
    void mappaLetta() override
    {
        c.letturaFinita();
        if (dopoLettura)
            dopoLettura();
    }
};

struct BancoUpLoad : BancoCollegamento {
    sim::MemoriaEcu memoria;
    VistaRegistrata vista;
    ControlloreUpLoad upload{vista};
    Ponte ponte{upload};

    explicit BancoUpLoad(const QString& edizione = QString(), const std::string& modello = "QKS")
        : BancoCollegamento(modello, edizione)
    {
        for (const char* l : {"ENGLISH.LFG", "ITALIANO.LFG"})
            fs::copy_file(fs::path(std::getenv("GASECU_DATA_DIR")) / l, CartellaProgramma / l);
        LinguaCorrente = QStringLiteral("ENGLISH");
        UltimiPercorsi = {};
        MappeLette = false;
        NodoUltimoPercorso = -1;
        memoria.installo(*ecu);
        for (int i = 0; i < sim::MemoriaEcu::ParoleMappa; ++i)
            memoria.mappa[std::size_t(i)] = std::uint16_t(i * 263 + 11);
        memoria.mappa[6] = 0x8000;
        memoria.mappa[7] = 0xFFFF;
        memoria.mappa[481] = 0xFFFF; // record 482: unsigned
        memoria.mappa[3999] = 0x1234;
        InstalloRecuperoCollegamento();
        RegistroRecuperoUpLoad();
        RegistroSeguitiUpLoad();
        programma.paginaPersa = [this] { ++aperturePaginaPersa; };
        // The main window enables the page it shows: here the upload page.
        programma.paginaAttiva = [this](bool a) { vista.abilito(a); };
        RegistroRecuperi.azzero();
        RegistroGestoriParametri();
        avvio();
        EXPECT_TRUE(connesso());
        ImpostoPausaMessaggi(0.01f);
        upload.apro();
    }
    ~BancoUpLoad()
    {
        upload.chiudo();
        RegistroRecuperi.azzero();
        LinguaCorrente.clear();
        AzzeroEdizione();
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua(QStringLiteral("UpLoad"), QString::fromLatin1(chiave)); }
    void scelgo(const char* percorso)
    {
        const int n = vista.nodo(QString::fromLatin1(percorso));
        ASSERT_GE(n, 0) << percorso;
        upload.scelgoNodo(n);
    }
    void nomi(const char* marca, const char* modello, const char* ecu, const char* file)
    {
        upload.scrivoCampo(ControlloreUpLoad::Campo::Marca, QString::fromLatin1(marca));
        upload.scrivoCampo(ControlloreUpLoad::Campo::Modello, QString::fromLatin1(modello));
        upload.scrivoCampo(ControlloreUpLoad::Campo::Centralina, QString::fromLatin1(ecu));
        upload.scrivoCampo(ControlloreUpLoad::Campo::NomeFile, QString::fromLatin1(file));
    }
    bool finito(double ms = 30000)
    {
        return loop.runUntil([&] { return vista.messaggio == testo("SEGNALAZIONE1.4") || vista.messaggio == testo("SEGNALAZIONE1.3"); }, ms);
    }
    fs::path cartellaC() const { return CartellaProgramma / "USER_MAPS" / "LPG" / "A" / "B" / "C"; }
    int scrittureModo() const
    {
        int n = 0;
        for (const Bytes& r : ecu->requests)
            n += r == Bytes{0x3B, 0xCE, 0x00};
        return n;
    }
};

} // namespace

// A patterned ECU memory saved as test in USER_MAPS/LPG/A/B/C and read back by
// the test's own S-record reader; in the RVM edition the raw copy beside it.
TEST(UpLoad, SavesTheEcuMemoryAsAUserMap)
{
    struct Caso {
        const char* edizione;
        const char* modello;
        const char* mappa; // the pair's extensions, by the ECU family
        const char* copia;
    } casi[] = {{"", "QKS", "test.FFG", "test.MFG"}, {"RVM", "QKS", "test.FFG", "test.MFG"},
                {"RVM", "DJX", "test.FJX", "test.MJX"}, {"", "C31MY07", "test.F3K", "test.M3K"}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(std::string(k.edizione) + " " + k.modello);
        BancoUpLoad b{QString::fromLatin1(k.edizione), k.modello};
        const bool rvm = FlagEdizione.RVM;
        b.scelgo("USER_MAPS\\LPG");
        EXPECT_EQ(b.upload.cartellaCarburante(), "USER_MAPS\\LPG");
        b.nomi("A", "B", "C", "test");
        b.upload.salvo();
        ASSERT_TRUE(b.finito());
        EXPECT_EQ(b.vista.messaggio, BancoUpLoad::testo("SEGNALAZIONE1.4"));
        EXPECT_EQ(b.scrittureModo(), 1);

        const auto file = readFileWhole(b.cartellaC() / k.mappa);
        ASSERT_TRUE(file.has_value());
        const LetturaS19 s = LeggoS19(*file);
        ASSERT_TRUE(s.errore.empty()) << s.errore;
        ASSERT_EQ(s.byte.size(), 8000u);
        for (std::size_t i = 0; i < b.memoria.mappa.size(); ++i) {
            const std::uint16_t w = i == 1 ? 0 : b.memoria.mappa[i]; // every read writes record 2 as 0
            const std::uint32_t a = 0xE0000 + std::uint32_t(2 * i);
            ASSERT_EQ(s.byte.count(a), 1u) << i;
            ASSERT_EQ(s.byte.at(a), w >> 8) << i;
            ASSERT_EQ(s.byte.at(a + 1), w & 0xFF) << i;
        }
        const auto copia = readFileWhole(b.cartellaC() / k.copia);
        if (rvm) {
            ASSERT_TRUE(copia.has_value());
            EXPECT_EQ(copia->size(), 32000);
            EXPECT_EQ(*copia, CreoImmagineMappa(b.memoria.mappa));
        } else {
            EXPECT_FALSE(copia.has_value());
        }
        // The image lives only between the read and the conversion.
        EXPECT_FALSE(fs::exists(PercorsoImmagineMappa()));
        EXPECT_FALSE(MappeLette);
        EXPECT_TRUE(b.vista.abilitata);
        EXPECT_FALSE(b.vista.barraVisibile);
        EXPECT_EQ(b.vista.fuocoSu, VistaUpLoad::Fuoco::Esci);
        EXPECT_EQ(b.vista.valori.back(), 0);
        EXPECT_NE(std::find(b.vista.valori.begin(), b.vista.valori.end(), 79), b.vista.valori.end());
        EXPECT_TRUE(b.vista.campi.NomeMarca.isEmpty());
        EXPECT_TRUE(b.upload.cartellaCarburante().isEmpty());
        EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "ULTIMI_PERCORSI", "SALVAONLINE", ""), "USER_MAPS\\LPG\\A\\B\\C");
        EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "ULTIMI_PERCORSI", "SALVAFILEONLINE", ""), "test");

        // The refreshed tree holds the new folder; choosing it gives the name back.
        b.scelgo("USER_MAPS\\LPG\\A\\B\\C");
        EXPECT_EQ(b.vista.campi.NomeCentralina, "C");
        EXPECT_EQ(b.vista.campi.NomeOwlMod, "test");
        EXPECT_EQ(b.vista.campi.ListaBLN1, QStringList{"test"});
    }
}

// The syncs of the save (the last path in the settings, the map's folders,
// the pair) wait for the disk, behind every other program's writes: none is
// made on the loop, and the page tells the map saved only once they are over.
TEST(UpLoad, TheSaveWaitsForTheDiskOffTheLoop)
{
    BancoUpLoad b{QStringLiteral("RVM")};
    b.scelgo("USER_MAPS\\LPG");
    b.nomi("A", "B", "C", "test");
    struct Sync {
        fs::path su;
        bool nelCiclo, giaDetto;
    };
    std::vector<Sync> visti;
    std::mutex lock;
    const std::thread::id ciclo = std::this_thread::get_id();
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind, const fs::path& p) {
        const std::lock_guard<std::mutex> l(lock);
        visti.push_back({p, std::this_thread::get_id() == ciclo, b.vista.messaggio == BancoUpLoad::testo("SEGNALAZIONE1.4")});
    });
    b.upload.salvo();
    const bool finito = b.finito();
    setSyncWatcher({});
    setWritesSynced(prima);
    ASSERT_TRUE(finito);
    EXPECT_EQ(b.vista.messaggio, BancoUpLoad::testo("SEGNALAZIONE1.4"));
    for (const fs::path& f : {FileImpostazioni().parent_path(), b.cartellaC().parent_path(), b.cartellaC()})
        EXPECT_TRUE(std::any_of(visti.begin(), visti.end(), [&](const Sync& v) { return v.su == f; })) << f << " never synced";
    for (const Sync& v : visti) {
        EXPECT_FALSE(v.nelCiclo) << v.su << " synced on the loop: the window stood still for it";
        EXPECT_FALSE(v.giaDetto) << v.su << " synced after the page said the map was saved";
    }
}

// A read that stops (no reply, a refusal, a chunk of the wrong length at block
// 10, or no answer to the mode write) keeps the old user map byte for byte and
// leaves the page usable: a later save goes through.
TEST(UpLoad, InterruptedReadKeepsTheOldMap)
{
    struct Caso {
        const char* nome;
        std::function<void(BancoUpLoad&)> guasto;
        bool barraNascosta;
    };
    const Caso casi[] = {
        {"no reply at block 10", [](BancoUpLoad& b) { b.memoria.guastoLetturaMappa(10, sim::Fault{sim::Fault::Silence}); }, true},
        {"refusal at block 10", [](BancoUpLoad& b) { b.memoria.guastoLetturaMappa(10, sim::Fault{sim::Fault::Negative, 0x31}); }, false},
        {"short chunk at block 10", [](BancoUpLoad& b) { b.memoria.guastoLetturaMappa(10, sim::Fault{sim::Fault::Short, 0, 0, {}, 2}); }, true},
        {"no reply to the mode write",
         [](BancoUpLoad& b) {
             b.ecu->setService(0x3B, [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return std::nullopt; });
         },
         true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoUpLoad b{QStringLiteral("RVM")};
        ASSERT_TRUE(createFolders(b.cartellaC()));
        const QByteArray vecchiaS19 = "S0OLD\r\nS804000000FB\r\n", vecchiaCopia = CreoImmagineMappa({1, 2, 3});
        ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.FFG", vecchiaS19));
        ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.MFG", vecchiaCopia));
        c.guasto(b);
        b.upload.apro(); // the page opened with the folder there
        b.scelgo("USER_MAPS\\LPG\\A\\B\\C");
        b.upload.scrivoCampo(ControlloreUpLoad::Campo::NomeFile, QStringLiteral("test"));
        b.upload.salvo();
        EXPECT_EQ(b.vista.domande, 1);
        ASSERT_TRUE(b.finito());
        EXPECT_EQ(b.vista.messaggio, BancoUpLoad::testo("SEGNALAZIONE1.3"));
        EXPECT_TRUE(b.vista.abilitata);
        EXPECT_FALSE(b.vista.barraAbilitata);
        if (c.barraNascosta) {
            EXPECT_FALSE(b.vista.barraVisibile);
        } else {
            EXPECT_EQ(b.vista.valore, 0);
        }
        EXPECT_EQ(readFileWhole(b.cartellaC() / "test.FFG"), std::optional<QByteArray>(vecchiaS19));
        EXPECT_EQ(readFileWhole(b.cartellaC() / "test.MFG"), std::optional<QByteArray>(vecchiaCopia));
        EXPECT_FALSE(b.upload.conversioneInAttesa());

        // Once the link is back the same save goes through.
        b.memoria.installo(*b.ecu); // the ECU answers writes again
        ASSERT_TRUE(b.connesso(20000));
        b.upload.salvo();
        ASSERT_TRUE(b.loop.runUntil([&] { return b.vista.messaggio == BancoUpLoad::testo("SEGNALAZIONE1.4"); }, 30000));
        EXPECT_TRUE(readFileWhole(b.cartellaC() / "test.FFG")->startsWith("S0100000"));
        EXPECT_EQ(readFileWhole(b.cartellaC() / "test.MFG")->size(), 32000);
    }
}

// A conversion that fails (a record spoilt between the read and the
// conversion, an image that is not whole, or a work file that cannot be
// written) keeps the old pair and writes no raw copy.
TEST(UpLoad, FailedConversionKeepsTheOldPair)
{
    struct Caso {
        const char* nome;
        std::function<void(BancoUpLoad&)> guasto;
    };
    const Caso casi[] = {
        {"a spoilt record", [](BancoUpLoad&) { ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 7, "0x0001")); }},
        {"a work file that cannot be written", [](BancoUpLoad&) { ASSERT_TRUE(writeFileWhole(CartellaLavoro(), "no folder")); }},
        // an image that is not whole would give part of a map, or S0 and S8 only
        {"an image cut at a record boundary",
         [](BancoUpLoad&) {
             const auto d = readFileWhole(PercorsoImmagineMappa());
             ASSERT_TRUE(d.has_value());
             ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), d->left(8 * 2000)));
         }},
        {"an empty image", [](BancoUpLoad&) { ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), QByteArray())); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoUpLoad b{QStringLiteral("RVM")};
        ASSERT_TRUE(createFolders(b.cartellaC()));
        ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.FFG", "old map"));
        ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.MFG", "old copy"));
        b.ponte.dopoLettura = [&] { c.guasto(b); };
        b.upload.apro();
        b.scelgo("USER_MAPS\\LPG\\A\\B\\C");
        b.upload.scrivoCampo(ControlloreUpLoad::Campo::NomeFile, QStringLiteral("test"));
        b.upload.salvo();
        ASSERT_TRUE(b.finito());
        EXPECT_EQ(b.vista.messaggio, BancoUpLoad::testo("SEGNALAZIONE1.3"));
        EXPECT_EQ(readFileWhole(b.cartellaC() / "test.FFG"), std::optional<QByteArray>("old map"));
        EXPECT_EQ(readFileWhole(b.cartellaC() / "test.MFG"), std::optional<QByteArray>("old copy"));
        int file = 0;
        for (const auto& e : fs::directory_iterator(b.cartellaC()))
            file += e.is_regular_file();
        EXPECT_EQ(file, 2);
        EXPECT_FALSE(fs::exists(PercorsoImmagineMappa()));
        EXPECT_TRUE(b.vista.abilitata);
    }
}

namespace {
// The names put in place, removed or renamed in a folder, in the order the
// kernel saw them.
struct OsservoCartella {
    int fd = -1;
    explicit OsservoCartella(const fs::path& cartella)
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_GE(inotify_add_watch(fd, cartella.c_str(), IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE), 0);
    }
    ~OsservoCartella() { ::close(fd); }
    std::vector<std::pair<std::uint32_t, std::string>> eventi()
    {
        std::vector<std::pair<std::uint32_t, std::string>> e;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(p);
                e.emplace_back(ev->mask, ev->len ? std::string(ev->name) : std::string());
                p += sizeof(inotify_event) + ev->len;
            }
        return e;
    }
};
} // namespace

// The map and its raw copy are two files and cannot change in one step: at no
// moment of a save, where the program might be stopped, does the folder hold
// a map and a copy of different saves. Checked on the kernel's own account of
// the folder, step by step.
TEST(UpLoad, ASaveNeverLeavesAMapBesideTheCopyOfAnotherSave)
{
    BancoUpLoad b{QStringLiteral("RVM")};
    ASSERT_TRUE(createFolders(b.cartellaC()));
    ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.FFG", "old map"));
    ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.MFG", "old copy"));
    OsservoCartella osservo(b.cartellaC());
    b.upload.apro();
    b.scelgo("USER_MAPS\\LPG\\A\\B\\C");
    b.upload.scrivoCampo(ControlloreUpLoad::Campo::NomeFile, QStringLiteral("test"));
    b.upload.salvo();
    ASSERT_TRUE(b.finito());
    ASSERT_EQ(b.vista.messaggio, BancoUpLoad::testo("SEGNALAZIONE1.4"));

    std::map<std::string, int> salvataggio{{"test.FFG", 0}, {"test.MFG", 0}}; // which save each name holds
    int passi = 0;
    for (const auto& [maschera, nome] : osservo.eventi()) {
        if (nome != "test.FFG" && nome != "test.MFG")
            continue;
        if (maschera & (IN_DELETE | IN_MOVED_FROM))
            salvataggio.erase(nome);
        else
            salvataggio[nome] = 1;
        ++passi;
        if (salvataggio.size() == 2) {
            EXPECT_EQ(salvataggio["test.FFG"], salvataggio["test.MFG"]) << "after step " << passi << " (" << nome << ")";
        }
    }
    EXPECT_GE(passi, 2);
    EXPECT_EQ(salvataggio, (std::map<std::string, int>{{"test.FFG", 1}, {"test.MFG", 1}}));
    EXPECT_TRUE(CopiaCorrispondeAllaMappa(b.cartellaC() / "test.FFG", b.cartellaC() / "test.MFG"));
}

// The save stopped by kill -9 at every step of its disk work and at random
// moments: after the next start the folder holds the old pair or the new one,
// never a map without its copy, never a work file.
TEST(UpLoad, AStoppedSaveLeavesTheOldPairOrTheNew)
{
    BancoUpLoad b{QStringLiteral("RVM")};
    ASSERT_TRUE(createFolders(b.cartellaC()));
    b.upload.apro();
    b.scelgo("USER_MAPS\\LPG\\A\\B\\C");
    b.upload.scrivoCampo(ControlloreUpLoad::Campo::NomeFile, QStringLiteral("test"));
    b.upload.salvo();
    // The ECU's memory read; the pair is written from it once the page's timer fires.
    ASSERT_TRUE(b.loop.runUntil([&] { return b.upload.conversioneInAttesa(); }, 30000));
    const auto immagine = readFileWhole(PercorsoImmagineMappa());
    ASSERT_TRUE(immagine);
    QByteArray nuovaS19;
    ASSERT_EQ(ContenutoMappaS19(PercorsoImmagineMappa(), OggiProgramma(), nuovaS19), ConversioneRiuscita);
    using Cartella = std::map<std::string, QByteArray>;
    const Cartella vecchia{{"test.FFG", "old map"}, {"test.MFG", "old copy"}},
        nuova{{"test.FFG", nuovaS19}, {"test.MFG", *immagine}};
    auto leggo = [&] {
        Cartella c;
        for (const auto& e : fs::directory_iterator(b.cartellaC()))
            c[e.path().filename().string()] = readFileWhole(e.path()).value_or("<not a file>");
        return c;
    };
    auto prepara = [&] {
        ClearWorkFolder(CartellaLavoro());
        fs::remove_all(b.cartellaC());
        ASSERT_TRUE(createFolders(b.cartellaC()));
        ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.FFG", "old map"));
        ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.MFG", "old copy"));
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), *immagine));
    };
    auto salva = [&] {
        if (!b.finito() || b.vista.messaggio != BancoUpLoad::testo("SEGNALAZIONE1.4"))
            ::_exit(3);
    };
    auto controlla = [&](const Interruzione& i) {
        // Before the next start the map may stand alone for a moment, the
        // journal there to finish it; never beside the copy of another save.
        Cartella prima = leggo();
        if (prima.size() == 1 && prima.count("test.FFG")) {
            EXPECT_TRUE(prima["test.FFG"] == "old map" || prima["test.FFG"] == nuovaS19);
        } else {
            EXPECT_TRUE(prima == vecchia || prima == nuova) << "before the next start: " << prima.size() << " entries";
        }
        // What the next start does.
        FinishInterruptedSets(CartellaLavoro());
        ClearWorkFolder(CartellaLavoro());
        removeLeftovers(CartellaProgramma);
        const Cartella dopo = leggo();
        EXPECT_TRUE(dopo == vecchia || dopo == nuova) << "after the next start: " << dopo.size() << " entries";
        if (i.finita) {
            EXPECT_EQ(dopo, nuova);
        }
    };
    Interruzioni prova(prepara, salva, controlla);
    EXPECT_GE(prova.aOgniPasso(), 3);
    prova.aCaso(3);
}

// What the save refuses before anything is sent; what it lacks is named and
// gets the keys.
TEST(UpLoad, SaveRefusals)
{
    using C = CampoMappa;
    using Fuoco = std::optional<std::optional<C>>;
    struct Caso {
        const char* nome;
        const char* nodo; // chosen in the tree, "" none
        const char* nomi[4]; // brand, model, ECU, file
        bool mappaEsistente;
        const char* chiave; // message of the page, "" none
        int domande;
        Fuoco fuoco; // fuocoScelta's box, none for the tree; unset not called
    };
    const Caso casi[] = {
        {"no fuel folder chosen", "", {"A", "B", "C", "test"}, false, "SEGNALAZIONE1.0", 0, Fuoco{std::in_place}},
        {"no fuel folder and no names", "", {"", "", "", ""}, false, "SEGNALAZIONE1.0", 0, Fuoco{std::in_place}},
        {"all four names empty", "USER_MAPS\\LPG", {"", "", "", ""}, false, "SEGNALAZIONE1.6", 0, Fuoco{C::Marca}},
        {"the brand empty", "USER_MAPS\\LPG", {"", "B", "C", "test"}, false, "SEGNALAZIONE1.6", 0, Fuoco{C::Marca}},
        {"the model empty", "USER_MAPS\\LPG", {"A", "", "C", "test"}, false, "SEGNALAZIONE1.7", 0, Fuoco{C::Modello}},
        {"the ECU only blanks", "USER_MAPS\\LPG", {"A", "B", "  ", "test"}, false, "SEGNALAZIONE1.8", 0, Fuoco{C::Centralina}},
        {"the file name empty", "USER_MAPS\\LPG", {"A", "B", "C", ""}, false, "SEGNALAZIONE1.9", 0, Fuoco{C::NomeFile}},
        {"a pasted name with a point", "USER_MAPS\\LPG", {"A", "B", "C", "te.st"}, false, "NOME_NON_VALIDO", 0, {}},
        {"a pasted folder name going up", "USER_MAPS\\LPG", {"..", "B", "C", "test"}, false, "NOME_NON_VALIDO", 0, {}},
        {"a pasted name with a separator", "USER_MAPS\\LPG", {"A/../..", "B", "C", "test"}, false, "NOME_NON_VALIDO", 0, {}},
        {"an existing map not to be replaced", "USER_MAPS\\LPG", {"A", "B", "C", "test"}, true, "", 1, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoUpLoad b;
        b.vista.risposta = false;
        if (c.mappaEsistente) {
            ASSERT_TRUE(createFolders(b.cartellaC()));
            ASSERT_TRUE(writeFileWhole(b.cartellaC() / "test.FFG", "old"));
        }
        if (*c.nodo)
            b.scelgo(c.nodo);
        b.nomi(c.nomi[0], c.nomi[1], c.nomi[2], c.nomi[3]);
        b.upload.salvo();
        b.loop.advance(1000);
        EXPECT_EQ(b.vista.messaggio, *c.chiave ? BancoUpLoad::testo(c.chiave) : QString());
        EXPECT_FALSE(b.vista.messaggio.isEmpty() && *c.chiave) << "the shipped text is there";
        EXPECT_EQ(b.vista.sceltaSu, c.fuoco);
        EXPECT_EQ(b.vista.domande, c.domande);
        EXPECT_EQ(b.scrittureModo(), 0);
        if (c.mappaEsistente) {
            EXPECT_EQ(readFileWhole(b.cartellaC() / "test.FFG"), std::optional<QByteArray>("old"));
        }
        EXPECT_FALSE(fs::exists(CartellaProgramma / "USER_MAPS" / "LPG" / ".."  / "B"));
    }
}

namespace {
// The page's rules without the ECU: the program folder and the shipped texts.
struct BancoRegole {
    QTemporaryDir dir;
    VistaRegistrata vista;
    ControlloreUpLoad upload{vista};
    BancoRegole()
    {
        CartellaProgramma = fs::path(dir.path().toStdString());
        fs::copy_file(fs::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG", CartellaProgramma / "ENGLISH.LFG");
        LinguaCorrente = QStringLiteral("ENGLISH");
        ConfigurazioneCentralina = {};
        IdentificazioneCentralina = {};
        AzzeroEdizione();
        UltimiPercorsi = {};
        for (const char* c : {"USER_MAPS/LPG/Fiat/Punto/QKS/deep", "USER_MAPS/CNG/Opel"})
            EXPECT_TRUE(createFolders(CartellaProgramma / c));
        EXPECT_TRUE(writeFileWhole(CartellaProgramma / "USER_MAPS/LPG/Fiat/Punto/QKS/m1.FFG", "x"));
    }
    ~BancoRegole()
    {
        upload.chiudo();
        CartellaProgramma.clear();
        LinguaCorrente.clear();
        AzzeroEdizione();
        UltimiPercorsi = {};
    }
    void scelgo(const char* percorso)
    {
        const int n = vista.nodo(QString::fromLatin1(percorso));
        ASSERT_GE(n, 0) << percorso;
        upload.scelgoNodo(n);
    }
    QString campi() const
    {
        const auto& c = upload.campi();
        return QStringList{c.NomeMarca, c.NomeModello, c.NomeCentralina, c.NomeOwlMod, c.ListaBLN1.join(QLatin1Char(','))}.join(QLatin1Char('|'));
    }
};
} // namespace

// A folder chosen in the tree fills the fields level by level.
// A disk without room for the image, the map and its copy is told before the
// read, in one box that names the folder and the cause: nothing is read from
// the ECU, no setting written, no file made.
TEST(UpLoad, AFullDiskIsToldBeforeTheRead)
{
    // The settings file fits, the map image does not; or the image and the
    // map fit but not the raw copy written beside them.
    for (const rlim_t limite : {rlim_t(16 * 1024), rlim_t(RecordImmagineCompleta * LunghezzaRecordMappa * 5 / 2)}) {
        SCOPED_TRACE(limite);
        BancoUpLoad b;
        b.scelgo("USER_MAPS\\LPG");
        b.nomi("A", "B", "C", "test");
        const auto prima = readFileWhole(FileImpostazioni());
        {
            FileSizeLimit disco{limite};
            b.upload.salvo();
        }
        EXPECT_TRUE(b.loop.runUntil([&] { return !b.finestra.messaggi.empty(); }, 1000));
        b.loop.advance(2000);
        ASSERT_EQ(b.finestra.messaggi.size(), 1u);
        const QString& testo = b.finestra.messaggi[0].testo;
        const QString atteso = BancoUpLoad::testo("SPAZIO_INSUFFICIENTE");
        ASSERT_FALSE(atteso.isEmpty());
        EXPECT_TRUE(testo.startsWith(atteso.left(atteso.indexOf('%')))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QStringLiteral("ERRORE.61"))))
            << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromStdString((CartellaProgramma / "USER_MAPS" / "LPG").string())))
            << testo.toStdString();
        EXPECT_EQ(b.scrittureModo(), 0);
        EXPECT_FALSE(fs::exists(b.cartellaC()));
        EXPECT_EQ(readFileWhole(FileImpostazioni()), prima);
        // room again: the same save goes through
        b.upload.salvo();
        ASSERT_TRUE(b.finito());
        EXPECT_EQ(b.vista.messaggio, BancoUpLoad::testo("SEGNALAZIONE1.4"));
    }
}

TEST(UpLoadRules, ChoosingAFolder)
{
    struct Caso {
        const char* nodo;
        const char* carburante;
        const char* campi; // brand|model|ECU|file|list
    } casi[] = {
        // the root and a fuel folder name none of the four: what was there stays
        {"USER_MAPS", "", "Fiat|Punto|QKS|other|"},
        {"USER_MAPS\\LPG", "USER_MAPS\\LPG", "Fiat|Punto|QKS|other|"},
        {"USER_MAPS\\LPG\\Fiat", "USER_MAPS\\LPG", "Fiat||||"},
        {"USER_MAPS\\LPG\\Fiat\\Punto", "USER_MAPS\\LPG", "Fiat|Punto|||"},
        {"USER_MAPS\\LPG\\Fiat\\Punto\\QKS", "USER_MAPS\\LPG", "Fiat|Punto|QKS|m1|m1"}, // the last map saved there
        {"USER_MAPS\\LPG\\Fiat\\Punto\\QKS\\deep", "USER_MAPS\\LPG", "Fiat|Punto|QKS|m1|m1"},
        {"USER_MAPS\\CNG\\Opel", "USER_MAPS\\CNG", "Opel||||"},
    };
    BancoRegole b;
    UltimiPercorsi.SalvaOnline = QStringLiteral("user_maps\\LPG\\fiat\\punto\\qks ");
    UltimiPercorsi.SalvaFileOnline = QStringLiteral("m1");
    b.upload.apro();
    // the last folder is found again and chosen at opening
    EXPECT_EQ(b.vista.albero.Nodi[std::size_t(NodoUltimoPercorso)].percorsoCompleto(), "USER_MAPS\\LPG\\Fiat\\Punto\\QKS");
    EXPECT_EQ(b.campi(), "Fiat|Punto|QKS|m1|m1");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nodo);
        b.upload.scelgoMappa(QStringLiteral("other"));
        b.scelgo(c.nodo);
        EXPECT_EQ(b.upload.cartellaCarburante(), c.carburante);
        EXPECT_EQ(b.campi(), c.campi);
    }
    b.upload.scelgoMappa(QStringLiteral("m1"));
    EXPECT_EQ(b.vista.campi.NomeOwlMod, "m1");

    // Entering a field asks for a fuel folder until one is chosen.
    b.scelgo("USER_MAPS");
    b.upload.entroCampo(ControlloreUpLoad::Campo::Marca);
    EXPECT_EQ(b.vista.messaggio, LeggoTestoLingua("UpLoad", "SEGNALAZIONE1.0"));
    b.upload.entroAlbero();
    EXPECT_TRUE(b.vista.messaggio.isEmpty());
    b.scelgo("USER_MAPS\\CNG");
    b.upload.scrivoCampo(ControlloreUpLoad::Campo::Marca, QStringLiteral(" Opel "));
    b.upload.entroCampo(ControlloreUpLoad::Campo::Marca);
    EXPECT_TRUE(b.vista.messaggio.isEmpty());
    EXPECT_EQ(b.upload.campi().NomeMarca, "Opel");
}

// Leaving a field empties the fields that depend on it.
TEST(UpLoadRules, LeavingAField)
{
    using C = ControlloreUpLoad::Campo;
    struct Caso {
        const char* nome;
        bool carburante;
        const char* marca;
        const char* modello;
        const char* ecu;
        C lasciato;
        const char* campi; // after leaving: brand|model|ECU|file|list
    } casi[] = {
        {"brand", true, " Fiat ", "Punto", "QKS", C::Marca, "Fiat||||"},
        {"model", true, "Fiat", " Punto ", "QKS", C::Modello, "Fiat|Punto|||"},
        {"ECU of an existing folder lists its maps", true, "fiat", "PUNTO", "qks", C::Centralina, "fiat|PUNTO|qks|f|m1"},
        {"ECU of a new folder", true, "Fiat", "Punto", "New", C::Centralina, "Fiat|Punto|New|f|"},
        {"ECU without a brand", true, "", "Punto", "QKS", C::Centralina, "|||f|"},
        {"ECU without a model", true, "Fiat", "", "QKS", C::Centralina, "|||f|"},
        {"ECU empty", true, "Fiat", "Punto", "", C::Centralina, "Fiat|Punto||f|"},
        {"ECU before a fuel folder is chosen", false, "Fiat", "", "QKS", C::Centralina, "Fiat||QKS|f|"},
        {"file name", true, "Fiat", "Punto", "QKS", C::NomeFile, "Fiat|Punto|QKS|f|"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRegole b;
        b.upload.apro();
        b.scelgo(c.carburante ? "USER_MAPS\\LPG" : "USER_MAPS");
        b.upload.scrivoCampo(C::Marca, QString::fromLatin1(c.marca));
        b.upload.scrivoCampo(C::Modello, QString::fromLatin1(c.modello));
        b.upload.scrivoCampo(C::Centralina, QString::fromLatin1(c.ecu));
        b.upload.scrivoCampo(C::NomeFile, c.lasciato == C::NomeFile ? QStringLiteral(" f ") : QStringLiteral("f"));
        b.upload.lascioCampo(c.lasciato);
        EXPECT_EQ(b.campi(), c.campi);
    }
}

TEST(UpLoadRules, KeysPollAndExtensions)
{
    for (char t : {'A', 'z', '0', '#', '$', '%', '&', '(', ')', '+', '-', '_', '\b'})
        EXPECT_TRUE(ControlloreUpLoad::accettoTasto(QLatin1Char(t))) << t;
    for (char t : {' ', '.', '/', '\\', ':', '*', '?', '"', '<', '>', '|', '\'', '\r'})
        EXPECT_FALSE(ControlloreUpLoad::accettoTasto(QLatin1Char(t))) << t;

    struct Caso {
        const char* software;
        Bytes poll;
    } casi[] = {{"AMY07100000", {0x21, 0xCE}}, {"amy07100000", {0x21, 0xCE}}, {"QKS01000000", {0x21, 0xA7}}, {"", {0x21, 0xA7}}};
    for (const Caso& c : casi) {
        BancoRegole b;
        IdentificazioneCentralina.CodiceSoftware = QString::fromLatin1(c.software);
        b.upload.apro();
        EXPECT_EQ(CodicePagina, CodicePaginaUpLoad);
        EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama(c.poll)) << c.software;
        EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
        EXPECT_EQ(prova::ListaCiclica().Intervallo, 250);
    }

    BancoRegole b;
    EXPECT_EQ(ControlloreUpLoad::testoEstensioni(), ".FFG");
    FlagEdizione.RVM = true;
    EXPECT_EQ(ControlloreUpLoad::testoEstensioni(), ".FFG/MFG");
    // The KITHLK edition keeps no CNG branch.
    AzzeroEdizione();
    FlagEdizione.KITHLK = true;
    b.upload.apro();
    EXPECT_GE(b.vista.nodo("USER_MAPS\\LPG"), 0);
    EXPECT_EQ(b.vista.nodo("USER_MAPS\\CNG"), -1);
}
