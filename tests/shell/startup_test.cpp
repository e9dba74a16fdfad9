/*
 * Runs Main, the start-up routine, on a temporary data folder and checks what it leaves on disk,
 * in the global settings and in the order of its callbacks. The fixture fills the options with a
 * virtual clock and with callbacks that append to one list of events, so order and time can be
 * compared as plain strings. Tests lay files in the data folder, call Main and then compare files,
 * globals and events. The Avvio that Main returns holds the folder's lock while it lives: a
 * discarded result frees it at once, a named one keeps it, and a further Main then ends with
 * GiaInEsecuzione.
 */
#include "shell/startup.h"
#include "platform/port.h"

#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/virtual_loop.h"
#include "shell/host.h"
#include "shell/look.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "../support/interruptions.h"

#include <QLocale>
#include <QLockFile>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

// Every file under a folder with its contents, to show that nothing changed.
std::map<std::string, QByteArray> istantanea(const fs::path& cartella)
{
    // A map sorts by path, so two snapshots compare equal whatever order the folder was walked in.
    std::map<std::string, QByteArray> m;
    for (const auto& e : fs::recursive_directory_iterator(cartella)) {
        QByteArray contenuto;
        // Folders, and files that cannot be opened, are kept with empty contents, so one that
        // appears or vanishes still makes two snapshots differ.
        if (e.is_regular_file()) {
            QFile f(QString::fromStdString(e.path().string()));
            if (f.open(QIODevice::ReadOnly))
                contenuto = f.readAll();
        }
        m[e.path().lexically_relative(cartella).string()] = contenuto;
    }
    return m;
}

// Shared ground for the start-up tests. The callbacks capture this, so the options must not be
// used once the fixture is gone.
class Avvio_ : public CartellaProgrammaTest {
protected:
    void SetUp() override
    {
        // The base goes first because the paths below are built on its cartella.
        CartellaProgrammaTest::SetUp();
        // German writes decimals with a comma, which lets a test tell a separator taken from the
        // locale from a plain point.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Only the path is set. The folder is not created here, so a test that does not make it
        // sees Main start from nothing.
        dati = cartella / "dati";
        opzioni.orologio = &loop;
        opzioni.cartellaDati = dati;
        opzioni.cartellaSpedita = cartellaDatiSorgente();
        // Stands in for the date page: notes that it was asked, which date it was given and
        // whether the map folders were already there, then gives the answer the test chose.
        opzioni.mostroCalendario = [this](QDate d) {
            eventi.push_back("calendario");
            dataMostrata = d;
            cartelleAllaData = fs::exists(dati / "USER_MAPS");
            return rispostaCalendario;
        };
        // The time is noted in whole milliseconds: 1000000 microseconds on the virtual clock
        // become "splash@1000".
        opzioni.aproSplash = [this] { eventi.push_back("splash@" + std::to_string(loop.monotonicMicros() / 1000)); };
        opzioni.chiudoSplash = [this] { eventi.push_back("chiudo splash"); };
        opzioni.aproFinestraPrincipale = [this] {
            eventi.push_back("finestra@" + std::to_string(loop.monotonicMicros() / 1000));
        };
        // Main runs with no port unless a test installs its own.
        Porta<PortaAvvio>::installo(nullptr);
    }
    void TearDown() override
    {
        // A test may have installed an object local to its body, so the pointer must not stay for
        // the next test.
        Porta<PortaAvvio>::installo(nullptr);
        // The default locale belongs to the whole process, so it goes back to C for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
        CartellaProgrammaTest::TearDown();
    }

    VirtualLoop loop;
    fs::path dati;
    OpzioniAvvio opzioni;
    std::vector<std::string> eventi;
    // 1 lets the start go on, 3 cancels it.
    int rispostaCalendario = 1;
    QDate dataMostrata;
    // Starts true, so a test that expects false also proves that the date page was asked.
    bool cartelleAllaData = true;
};

TEST_F(Avvio_, CartellaVuotaPreparataInOrdine)
{
    // The order start-up asks the layers above it for their part.
    struct Ordine : PortaAvvio {
        std::vector<std::string> reset;
        const std::vector<std::string>* eventi;
        void inizializzoColoriMenu() override { reset.push_back("menu"); }
        void inizializzoVariabiliGlobali() override { reset.push_back("globali"); }
        void inizializzoTabellaPID() override { reset.push_back("pid"); }
        // Joins the last event seen so far to the name, which ties the two lists together. It
        // needs at least one event, so the window must have been opened by then.
        void azzeroIdentificazioneCentralina() override { reset.push_back("identificazione:" + eventi->back()); }
    } ordine_;
    // Must be set before Main runs, since the identification step reads through it.
    ordine_.eventi = &eventi;
    Porta<PortaAvvio>::installo(&ordine_);
    const auto& reset = ordine_.reset;

    // Main has to make the missing data folder, its map folders and the settings file by itself.
    const Avvio a = Main(opzioni);
    ASSERT_EQ(a.esito, EsitoAvvio::Avviato);
    EXPECT_EQ(CartellaProgramma, dati);
    EXPECT_EQ(SeparatoreDecimale, ',');
    EXPECT_EQ(LinguaCorrente, "ENGLISH");
    EXPECT_EQ(eventi, (std::vector<std::string>{"finestra@0"})); // no splash, no date page
    EXPECT_EQ(reset, (std::vector<std::string>{"menu", "globali", "pid", "identificazione:finestra@0"}));
    for (const char* c : {"VTR_MAPS/CNG", "VTR_MAPS/LPG", "USER_MAPS/CNG", "USER_MAPS/LPG"})
        EXPECT_TRUE(fs::is_directory(dati / c)) << c;
    EXPECT_TRUE(fs::exists(dati / "ITALIANO.LFG")); // seeded

    // Collects the keys in file order, so the comparison covers the order of sections and keys as
    // well as their values.
    QStringList ordine;
    for (const QString& s : LeggoSezioni(dati / "CORVANEQKD.INI"))
        for (const auto& [k, v] : LeggoChiavi(dati / "CORVANEQKD.INI", s))
            ordine << s + "/" + k + "=" + v;
    // The CanaleV entries hold their own number less one, as in CanaleV24=23, and stand in the
    // order they are written, not sorted by number.
    EXPECT_EQ(ordine, (QStringList{
                          "GRAFICI/NGrafici=2", "GRAFICI/CanaleP1=0", "GRAFICI/GraficoP1=1", "GRAFICI/CanaleP2=1",
                          "GRAFICI/GraficoP2=1", "GRAFICI/CanaleP3=7", "GRAFICI/GraficoP3=2", "GRAFICI/CanaleP4=8",
                          "GRAFICI/GraficoP4=2", "VISUALIZZAZIONE/CanaleV1=0", "VISUALIZZAZIONE/CanaleV2=1",
                          "VISUALIZZAZIONE/CanaleV3=2", "VISUALIZZAZIONE/CanaleV24=23", "VISUALIZZAZIONE/CanaleV23=22",
                          "VISUALIZZAZIONE/CanaleV22=21", "VISUALIZZAZIONE/CanaleV7=6", "VISUALIZZAZIONE/CanaleV26=25",
                          "VISUALIZZAZIONE/CanaleV5=4", "SERIALE/PORTA=COM1", "SERIALE/BAUDRATE=38400",
                          "SCHEMI/Directory=", "ULTIMI_PERCORSI/SALVAONLINE=", "ULTIMI_PERCORSI/SALVAFILEONLINE=",
                          "ULTIMI_PERCORSI/SALVAOFFLINE=", "ULTIMI_PERCORSI/SALVAFILEOFFLINE="}));
}

// The start clears the trace and the two OWL work files, while a settings file already there keeps
// its lines and decides the language.
TEST_F(Avvio_, FileDiLavoroCancellatiImpostazioniEsistentiIntatte)
{
    fs::create_directories(dati);
    CartellaProgramma = dati;
    scrivo("dati/messaggi.txt", "trace");
    scrivo("dati/OWLMAPPA.TMP", "000001\r\n");
    scrivo("dati/OWLDIAGNOSI.TMP", "000001\r\n");
    scrivo("dati/MAP_VAR.tmp", "kept"); // not a start-up work file
    scrivo("dati/CORVANEQKD.INI", "[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\n");
    ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
    EXPECT_FALSE(esiste("dati/messaggi.txt"));
    EXPECT_FALSE(esiste("dati/OWLMAPPA.TMP"));
    EXPECT_FALSE(esiste("dati/OWLDIAGNOSI.TMP"));
    EXPECT_TRUE(esiste("dati/MAP_VAR.tmp"));
    EXPECT_EQ(LinguaCorrente, "ITALIANO");
    EXPECT_TRUE(leggo("dati/CORVANEQKD.INI").startsWith("[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\n"));
}

// The run's end takes the map work files, however spelt; the trace and every
// other file stay.
TEST_F(Avvio_, LaFineTogliIFileDiLavoroDelleMappeENullAltro)
{
    // Main sets CartellaProgramma to the test's folder first; FineProgramma is given no path of
    // its own.
    ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
    // The flag tells whether the file must outlive the end of the run. The kept ones differ from a
    // work file by a longer suffix or by lying in a subfolder, so only whole names directly in the
    // data folder may match.
    const std::pair<const char*, bool> file[] = {
        {"dati/OWLMAPPA.TMP", false},      {"dati/owldiagnosi.tmp", false}, {"dati/MAP_VAR.tmp", false},
        {"dati/MESSAGGI.TXT", true},       {"dati/OWLMAPPA.TMP.bak", true}, {"dati/USER_MAPS/LPG/OWLMAPPA.TMP", true},
    };
    for (const auto& [nome, tenuto] : file)
        scrivo(nome, "000001\r\n");
    FineProgramma();
    for (const auto& [nome, tenuto] : file)
        EXPECT_EQ(esiste(nome), tenuto) << nome;
}

// A whole shipped language file with the first title of its messages changed.
QByteArray conTitoloMio(QByteArray file)
{
    // The leading line break ties the match to the start of a line, so a longer key ending in the
    // same text is not hit. The key must be present, with a line before it and a line break after
    // it.
    const qsizetype i = file.indexOf("\nTITOLO_1=");
    const qsizetype fine = file.indexOf('\n', i + 1);
    // Everything up to the next line break goes, the carriage return included:
    // "\nTITOLO_1=Abc\r\n" becomes "\nTITOLO_1=Mio\n". The array was passed by value, so the
    // caller's bytes stay as they are.
    return file.replace(i, fine - i, "\nTITOLO_1=Mio");
}

// A settings file whose name differs only in case is read and written where it
// is: no defaults over it and no second file beside it.
TEST_F(Avvio_, UnFileDiImpostazioniConLeMinuscoleELoStessoFile)
{
    fs::create_directories(dati);
    CartellaProgramma = dati;
    // Sections and keys are in small letters too, so the reads below, which ask in capitals, show
    // that case is ignored inside the file as well.
    scrivo("dati/corvaneqkd.ini",
           "[seriale]\r\nporta=/dev/pts/77\r\nbaudrate=19200\r\n[impostazioni]\r\nlingua=ITALIANO\r\n");
    ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
    EXPECT_EQ(FileImpostazioni(), dati / "corvaneqkd.ini");
    EXPECT_EQ(LinguaCorrente, "ITALIANO");
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", "COM1"), "/dev/pts/77");
    // This section is not in the file, so the call has to add it to the existing file rather than
    // start a new one.
    EXPECT_TRUE(AzzeroUltimiPercorsi());
    EXPECT_TRUE(ScrivoImpostazione(FileImpostazioni(), "SERIALE", "BAUDRATE", "38400"));
    // Gathers every spelling of the name in the folder; a second file made in capitals would show
    // up as a second entry.
    QStringList nomi;
    for (const auto& e : fs::directory_iterator(dati))
        if (QString::fromStdString(e.path().filename().string()).compare("CORVANEQKD.INI", Qt::CaseInsensitive) == 0)
            nomi << QString::fromStdString(e.path().filename().string());
    EXPECT_EQ(nomi, QStringList{"corvaneqkd.ini"});
    const QByteArray f = leggo("dati/corvaneqkd.ini");
    // The new rate replaces 19200 in its own line, and the key keeps its small letters.
    EXPECT_TRUE(f.startsWith("[seriale]\r\nporta=/dev/pts/77\r\nbaudrate=38400\r\n")) << f.toStdString();
    EXPECT_TRUE(f.contains("[ULTIMI_PERCORSI]")) << f.toStdString();
}

// A language file with no key is refused, told and stood in for by the
// shipped copy; one that holds keys is used without a word, and each key it
// lacks (a newer version's, or those a cut took) comes from the shipped copy.
// The fault texts' file the same.
TEST_F(Avvio_, FileDellaLinguaRifiutatoSoloSenzaChiaviQuelleMancantiDallaCopiaSpedita)
{
    // One language or fault-text file as found in the data folder, with what must come of it.
    struct Caso {
        const char* nome;
        const char* lingua;
        const char* file;
        QByteArray contenuto;
        const char* copiaSpedita; // refused: its texts; used: where the keys it lacks come from
        bool rifiutato;
        const char* collegamento = nullptr; // the file is a link to this, which cannot be reached
    };
    // The changed title marks the folder's own file: reading "Mio" proves the text came from there
    // and not from the shipped copy.
    const QByteArray italiano = conTitoloMio(leggo(cartellaDatiSorgente() / "ITALIANO.LFG"));
    // The zero bytes in the garbage need an explicit length, or the array would end at the first
    // one. The short file loses CAPTION by having it renamed, and the loop is a link that names
    // itself.
    const Caso casi[] = {
        {"empty", "ITALIANO", "ITALIANO.LFG", "", "ITALIANO.LFG", true},
        {"binary garbage", "ITALIANO", "ITALIANO.LFG", QByteArray("\x00\x01\xFE\x07garbage\x00", 13), "ITALIANO.LFG", true},
        {"text without a section", "ESPANOL", "ESPANOL.LFG", "lorem ipsum\r\n", "ESPANOL.LFG", true},
        {"a language not shipped, empty", "FRANCAIS", "FRANCAIS.LFG", "", "ENGLISH.LFG", true},
        {"a whole file of its own", "ITALIANO", "ITALIANO.LFG", italiano, "ITALIANO.LFG", false},
        {"a key short", "ITALIANO", "ITALIANO.LFG", QByteArray(italiano).replace("\nCAPTION=", "\nCAPTION_X="),
         "ITALIANO.LFG", false},
        {"cut to its first sections", "ENGLISH", "ENGLISH.LFG",
         conTitoloMio(leggo(cartellaDatiSorgente() / "ENGLISH.LFG")).left(700), "ENGLISH.LFG", false},
        {"a language not shipped", "FRANCAIS", "FRANCAIS.LFG", "[SEGNALAZIONI]\r\nTITOLO_1=Mio\r\n", "ENGLISH.LFG", false},
        {"a link to nothing", "ENGLISH", "ENGLISH.LFG", "", "ENGLISH.LFG", true, "/nowhere/ENGLISH.LFG"},
        {"a loop of links", "ITALIANO", "ITALIANO.LFG", "", "ITALIANO.LFG", true, "ITALIANO.LFG"},
        {"fault texts a link to nothing", "ENGLISH", "ENGLISH.DFG", "", "ENGLISH.DFG", true, "/nowhere/ENGLISH.DFG"},
        {"fault texts empty", "ESPANOL", "ESPANOL.DFG", "", "ESPANOL.DFG", true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A fresh folder for each case, so files seeded by the start before cannot stand in for
        // the one under test.
        fs::remove_all(dati);
        fs::create_directories(dati);
        if (c.collegamento)
            fs::create_symlink(c.collegamento, dati / c.file);
        else
            scrivo(fs::path("dati") / c.file, c.contenuto);
        scrivo("dati/CORVANEQKD.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + c.lingua + "\r\n");
        std::vector<QString> messaggi;
        // Takes the place of the message box: keeps the text and answers OK, so Main is not left
        // waiting for a user.
        ImpostoMessaggioSenzaFinestra([&](const QString& t, int, const QString&, int) {
            messaggi.push_back(t);
            return EsitoOK;
        });
        ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
        // The handler refers to messaggi, which lasts for one pass only, so it is taken out once
        // Main has returned.
        ImpostoMessaggioSenzaFinestra({});
        EXPECT_EQ(LinguaCorrente, c.lingua);
        // Refused or not, the file stays as the user left it; the shipped copy is read in its
        // stead, not written over it. A link is compared by its target text, since following it
        // would fail.
        if (c.collegamento)
            EXPECT_EQ(fs::read_symlink(dati / c.file), c.collegamento) << "the fitter's link was touched";
        else
            EXPECT_EQ(leggo(fs::path("dati") / c.file), c.contenuto);
        const fs::path spedita = cartellaDatiSorgente() / c.copiaSpedita;
        if (fs::path(c.file).extension() == ".DFG") {
            // the fault-code page's heads and a code's name, as the page reads them
            for (const auto& [sezione, chiave] : {std::pair{"Diagnostica", "CAPTION"}, std::pair{"Diagnostica", "MAPPAERRORI.1"},
                                                  std::pair{"P0123", "NOME"}}) {
                SCOPED_TRACE(chiave);
                // The two sides have different answers for an absent key, empty text here and
                // "missing" there, so a key lacking from both would fail instead of passing as
                // equal.
                EXPECT_EQ(LeggoTestoLingua(sezione, chiave, ".DFG"), LeggoProfilo(spedita, sezione, chiave, "missing"));
            }
            // A bad fault-text file must not disturb the language's ordinary texts, which still
            // come from its .LFG file.
            EXPECT_EQ(LeggoTestoLingua("PagVSR", "CAPTION"),
                      LeggoProfilo(cartellaDatiSorgente() / (std::string(c.lingua) + ".LFG"), "PagVSR", "CAPTION", "missing"));
        } else {
            // a key of the home page, far past the cut and renamed in the short file
            EXPECT_EQ(LeggoTestoLingua("PagVSR", "CAPTION"), LeggoProfilo(spedita, "PagVSR", "CAPTION", "missing"));
        }
        // A file that is used gives its own title without any message, and a key found in neither
        // file reads as empty.
        if (!c.rifiutato) {
            EXPECT_TRUE(messaggi.empty());
            EXPECT_EQ(LeggoTestoLingua("SEGNALAZIONI", "TITOLO_1"), "Mio");
            EXPECT_EQ(LeggoTestoLingua("SEGNALAZIONI", "NO_SUCH_KEY"), "");
            continue;
        }
        // The refusal itself is worded from a shipped .LFG file, also when the refused one is a
        // .DFG. FRANCAIS has no shipped copy, so English serves.
        const fs::path testi = cartellaDatiSorgente() / (std::string(c.lingua) == "FRANCAIS" ? "ENGLISH.LFG" : std::string(c.lingua) + ".LFG");
        EXPECT_EQ(LeggoTestoLingua("SEGNALAZIONI", "TITOLO_1"), LeggoProfilo(testi, "SEGNALAZIONI", "TITOLO_1", "missing"));
        // Exactly one message: the file is read for many texts, but the user is told once.
        ASSERT_EQ(messaggi.size(), 1u);
        EXPECT_TRUE(messaggi[0].contains(QString::fromStdString((dati / c.file).string()))) << messaggi[0].toStdString();
        EXPECT_FALSE(messaggi[0].contains("%1"));
        // A link that cannot be followed is told in other words than a file that was read and held
        // no keys.
        const char* chiave = c.collegamento ? "FILE_LINGUA_IRRAGGIUNGIBILE" : "FILE_LINGUA_RIFIUTATO";
        EXPECT_EQ(messaggi[0], LeggoProfilo(testi, "SEGNALAZIONI", chiave, "missing").arg(QString::fromStdString((dati / c.file).string())));
    }
}

TEST_F(Avvio_, AvanziDiScrittureInterrotteTolteDopoIlBloccoSoloNellaCartellaDati)
{
    // Names the start must clear: a leading dot, the target's name, then ".gasecu-" with six
    // letters or digits, or "seed", or "repair-" with six more and perhaps a database suffix. They
    // lie at several depths, so subfolders are covered.
    const char* avanzi[] = {
        "dati/.OWLMAPPA.TMP.gasecu-a1B2c3",
        "dati/.CORVANEQKD.INI.gasecu-Zz9yX8",
        "dati/SENSORI/.SENSORIQKD.MDB.gasecu-repair-q1W2e3",
        "dati/SENSORI/.SENSORIQKD.MDB.gasecu-repair-q1W2e3-journal",
        "dati/SENSORI/.SENSORIQKD.MDB.gasecu-repair-r4T5y6-wal",
        "dati/.ITALIANO.LFG.gasecu-seed",
        "dati/USER_MAPS/LPG/.PUNTO.FFG.gasecu-000000",
    };
    const char* tenuti[] = {
        "dati/OWLMAPPA.TMP.gasecu-a1B2c3",        // not hidden
        "dati/.OWLMAPPA.TMP.gasecu-a1B2c",        // five characters
        "dati/.profile",                          // a hidden name of another kind
        "dati/.OWLMAPPA.TMP.gasecu-a1-2c3",       // not letters and digits
        "dati/SENSORI/.SENSORIQKD.MDB.gasecu-repair-q1W2", // four characters
        "dati/SENSORI/SENSORIQKD.REP",
        "fuori/.CORVANEQKD.INI.gasecu-Zz9yX8",   // outside the data folder
        // the user's own hidden files, shaped like another program's temporaries
        "dati/USER_MAPS/LPG/FIAT/.notes.backup",
        "dati/USER_MAPS/LPG/FIAT/.profile.config",
        "dati/USER_MAPS/LPG/FIAT/.MAPA.F3K.ABC123",
        "dati/ARCHIVI/.ACQ0001.ACQ.a1B2c3",
    };
    fs::create_directories(dati);
    for (const char* f : avanzi)
        scrivo(f, "x");
    for (const char* f : tenuti)
        scrivo(f, "x");
    fs::create_directories(dati / ".D.gasecu-abcdef");          // a folder is never removed
    // The name fits the pattern but it is a link, so neither it nor the file it points to may go.
    fs::create_symlink(cartella / "fuori" / ".CORVANEQKD.INI.gasecu-Zz9yX8", dati / ".L.gasecu-abcdef");
    // A clean-up that followed folder links would reach the file in fuori through this one and
    // remove it.
    fs::create_directory_symlink(cartella / "fuori", dati / "collegamento");

    // A second copy finds the lock taken and leaves the first one's files alone.
    QLockFile altro(QString::fromStdString((dati / "gasecu.lock").string()));
    // A wait of zero tries once and returns at once. The lock must be held before Main is called
    // for the refusal to be tested.
    ASSERT_TRUE(altro.tryLock(0));
    ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::GiaInEsecuzione);
    for (const char* f : avanzi)
        EXPECT_TRUE(esiste(f)) << f;
    // Without this the next Main would be refused as well and nothing would be cleared.
    altro.unlock();

    ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
    for (const char* f : avanzi)
        EXPECT_FALSE(esiste(f)) << f;
    for (const char* f : tenuti)
        EXPECT_TRUE(esiste(f)) << f;
    EXPECT_TRUE(fs::is_directory(dati / ".D.gasecu-abcdef"));
    EXPECT_TRUE(fs::is_symlink(dati / ".L.gasecu-abcdef"));
}

// A map and its copy whose writing was stopped once its journal was on the
// disk: the start puts both in place before anything reads them, then clears
// the work folder.
TEST_F(Avvio_, UnaCoppiaDiFileInterrottaVieneCompletataAllAvvio)
{
    const fs::path ecu = dati / "USER_MAPS" / "LPG" / "A" / "M" / "E";
    fs::create_directories(ecu);
    scrivo("dati/USER_MAPS/LPG/A/M/E/m.FFG", "old map");
    scrivo("dati/USER_MAPS/LPG/A/M/E/m.MFG", "old copy");
    const fs::path lavoro = workFolderOf(dati);
    // The write runs in a child process because SIGKILL ends the whole process. It cannot be
    // caught and no destructor runs, so the disk is left as a sudden stop would leave it.
    const pid_t pid = FiglioSenzaFili([&] {
        // stopped at the first step after the journal is there
        setDiskStepWatcher([lavoro] {
            // With an error code the iterator does not throw when the work folder is not there
            // yet; the loop then finds nothing and the write goes on to its next step.
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(lavoro, ec))
                if (e.path().extension() == ".set")
                    ::raise(SIGKILL);
        });
        // Both files belong to one set, so after the stop either both old texts or both new ones
        // must be found.
        FileSet coppia(lavoro);
        coppia.write(ecu / "m.FFG", "new map");
        coppia.write(ecu / "m.MFG", "new copy");
        coppia.commit();
    });
    ASSERT_GT(pid, 0);
    const auto stato = AttendoFiglio(pid, std::chrono::seconds(60));
    ASSERT_TRUE(stato) << "the interrupted write did not end within 60 s";
    // A normal exit would mean that the watcher never saw the journal and the write ran to its
    // end, leaving nothing for the start to complete.
    ASSERT_TRUE(WIFSIGNALED(*stato));
    ASSERT_EQ(readFileWhole(ecu / "m.FFG"), "old map") << "stopped before the moves";

    ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
    EXPECT_EQ(readFileWhole(ecu / "m.FFG"), "new map");
    EXPECT_EQ(readFileWhole(ecu / "m.MFG"), "new copy");
    EXPECT_TRUE(fs::is_empty(lavoro));
    // Two entries are the map and its copy; a temporary left beside them would make three.
    int voci = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(ecu))
        ++voci;
    EXPECT_EQ(voci, 2);
}

// Defaults are written only where there is no settings file. One that exists, however short or
// broken, is left to the readers' own defaults.
TEST_F(Avvio_, UnFileDiImpostazioniEsistenteNonVieneCompletato)
{
    struct Caso {
        const char* nome;
        QByteArray file;
        std::vector<std::pair<const char*, const char*>> attese; // "SECTION/KEY", value ("missing": not there)
    };
    // In the cut file CanaleP1 has its equals sign but no value, so it reads as empty, while
    // CanaleP2 was never reached and reads as "missing".
    const Caso casi[] = {
        // BAUDRATE and NGrafici stay absent: their readers' defaults (38400, one chart) apply
        {"only SERIALE",
         "[SERIALE]\r\nPORTA=/dev/ttyUSB0\r\n",
         {{"SERIALE/PORTA", "/dev/ttyUSB0"}, {"SERIALE/BAUDRATE", "missing"}, {"GRAFICI/NGrafici", "missing"},
          {"SCHEMI/Directory", "missing"}}},
        {"only the language",
         "[IMPOSTAZIONI]\r\nLingua=ENGLISH\r\n",
         {{"IMPOSTAZIONI/Lingua", "ENGLISH"}, {"SERIALE/PORTA", "missing"}, {"GRAFICI/GraficoP4", "missing"}}},
        {"cut in the middle of a section",
         "[GRAFICI]\r\nNGrafici=4\r\nCanaleP1=",
         {{"GRAFICI/NGrafici", "4"}, {"GRAFICI/CanaleP1", ""}, {"GRAFICI/CanaleP2", "missing"}}},
        // One stray Windows-1252 byte: the UTF-8 letters around it stay the bytes they were.
        {"mixed encoding", "[DITTA]\r\nNome=Societ\xC3\xA0\r\nNota=\x96\r\n", {{"SERIALE/PORTA", "missing"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(dati);
        fs::create_directories(dati);
        scrivo("dati/CORVANEQKD.INI", c.file);
        ASSERT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
        for (const auto& [chiave, valore] : c.attese) {
            // Splits "SERIALE/PORTA" into section and key.
            const QStringList p = QString::fromLatin1(chiave).split('/');
            EXPECT_EQ(LeggoProfilo(dati / "CORVANEQKD.INI", p[0], p[1], "missing"), valore) << chiave;
        }
        // not rewritten either: the bytes stay as they were
        EXPECT_EQ(leggo("dati/CORVANEQKD.INI"), c.file);
    }
}

TEST_F(Avvio_, SecondaCopiaFinisceSenzaToccareNulla)
{
    // Kept in a variable so that its lock lasts through the second call.
    const Avvio prima = Main(opzioni);
    ASSERT_EQ(prima.esito, EsitoAvvio::Avviato);
    // Bait for a second start that goes too far: it would delete this work file and write the
    // settings file removed below.
    scrivo("dati/OWLMAPPA.TMP", "000001\r\n"); // the running copy's work file
    fs::remove(dati / "CORVANEQKD.INI");
    // Taken after both changes, so the snapshot is the very state the second start finds.
    const auto stato = istantanea(dati);
    eventi.clear();
    const Avvio seconda = Main(opzioni);
    EXPECT_EQ(seconda.esito, EsitoAvvio::GiaInEsecuzione);
    EXPECT_TRUE(eventi.empty());
    EXPECT_EQ(istantanea(dati), stato);
}

TEST_F(Avvio_, DataAnterioreChiedeLaDataPrimaDelleCartelle)
{
    // One minute before midnight on the day before the date the page must show, so the clock is
    // behind and the question has to come.
    loop.setDateTime(QDateTime(QDate(2026, 11, 30), QTime(23, 59)));
    rispostaCalendario = 3;
    const Avvio a = Main(opzioni);
    EXPECT_EQ(a.esito, EsitoAvvio::DataAnnullata);
    EXPECT_EQ(dataMostrata, QDate(2026, 12, 1));
    EXPECT_FALSE(cartelleAllaData);
    EXPECT_FALSE(fs::exists(dati / "USER_MAPS"));
    EXPECT_FALSE(fs::exists(dati / "CORVANEQKD.INI"));
    EXPECT_EQ(eventi, (std::vector<std::string>{"calendario"}));
    EXPECT_FALSE(a.blocco);
    // the lock went with the cancelled start: the next one runs
    rispostaCalendario = 1;
    // The clock is still behind, but the answer 1 now lets the start go through.
    EXPECT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
}

TEST_F(Avvio_, ControlloDellaDataAlConfine)
{
    // The limit itself still asks: midnight opening 1 December counts as too early, and one second
    // later does not.
    struct { QDateTime adesso; bool pagina; } casi[] = {
        {QDateTime(QDate(2026, 12, 1), QTime(0, 0)), true},
        {QDateTime(QDate(2026, 12, 1), QTime(0, 0, 1)), false},
        {QDateTime(QDate(2027, 1, 1), QTime(12, 0)), false},
        {QDateTime(QDate(2020, 5, 5), QTime(12, 0)), true},
    };
    for (auto c : casi)
        EXPECT_EQ(DataDaControllare(c.adesso, QDate(2026, 12, 1)), c.pagina) << c.adesso.toString().toStdString();
    // Text that is no date gives an invalid one, and then nothing is asked, even with the clock at
    // 2020.
    EXPECT_FALSE(DataDaControllare(QDateTime(QDate(2020, 1, 1), QTime()), DataBuildComeData("build")));
    // Day first, then month. 31 April does not exist and must come out invalid, not roll over to 1
    // May.
    EXPECT_EQ(DataBuildComeData("28/11/2011"), QDate(2011, 11, 28));
    EXPECT_FALSE(DataBuildComeData("31/04/2011").isValid());

    // The same limit through Main: the date page comes first, then the window.
    loop.setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    rispostaCalendario = 1;
    EXPECT_EQ(Main(opzioni).esito, EsitoAvvio::Avviato);
    EXPECT_EQ(eventi, (std::vector<std::string>{"calendario", "finestra@0"}));
}

TEST_F(Avvio_, SplashDiUnSecondoNelleEdizioniDiMarca)
{
    for (const char* c : {"VESTOL", "QU", "KITHLK"}) {
        SCOPED_TRACE(c);
        eventi.clear();
        opzioni.commentoBuild = c;
        // The clock runs on from one pass to the next, so times are counted from here. The first
        // pass starts at 0 and gives "splash@0", then "finestra@1000".
        const auto inizio = loop.monotonicMicros() / 1000;
        Avvio a = Main(opzioni);
        ASSERT_EQ(a.esito, EsitoAvvio::Avviato);
        // This edition shows no splash, so its window opens at once; it is told by its own
        // background colour instead.
        if (QString(c) == "KITHLK") {
            EXPECT_EQ(eventi, (std::vector<std::string>{"finestra@" + std::to_string(inizio)}));
            EXPECT_EQ(ColoreSfondo, Rgb(177, 189, 171));
        } else {
            // The splash closes only after the main window is open, so the screen is not left
            // empty between them.
            EXPECT_EQ(eventi, (std::vector<std::string>{"splash@" + std::to_string(inizio),
                                                        "finestra@" + std::to_string(inizio + 1000), "chiudo splash"}));
        }
        // The lock must be free before the next pass calls Main on the same folder.
        a.blocco.reset();
    }
    EXPECT_TRUE(fs::is_directory(dati / "KitHLK_MAPS" / "LPG"));
    EXPECT_TRUE(fs::exists(dati / "LUMA_Ride_Init1.INI"));
}


// The cases build on each other: the second needs the folder that the first start filled, so their
// order matters.
TEST_F(Avvio_, OgniFileScrittoUnaVoltaEPoiSoloSeCambia)
{
    struct Caso {
        const char* nome;
        QByteArray impostazioni; // before the start; empty: as the previous start left it
        int scrittureImpostazioni;
    };
    const Caso casi[] = {
        {"fresh folder", {}, 1},
        {"folder of an earlier start", {}, 0},
        {"settings lacking keys", "[SERIALE]\r\nPORTA=/dev/ttyUSB0\r\n", 0},
    };
    fs::remove_all(dati);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!c.impostazioni.isEmpty())
            scrivo("dati/CORVANEQKD.INI", c.impostazioni);
        // Taken after the settings are laid down, so it holds them too. A folder that does not
        // exist counts as empty, since walking it would throw.
        const auto prima = fs::exists(dati) ? istantanea(dati) : std::map<std::string, QByteArray>{};
        std::map<fs::path, int> scritture;
        // Counts writes per path. A file written twice with the same bytes would escape a
        // comparison of contents, but not this.
        setFileWriteWatcher([&](const fs::path& f) { ++scritture[f]; });
        const EsitoAvvio esito = Main(opzioni).esito;
        // Taken out before the assertion, which may leave the test while the watcher still refers
        // to the local map.
        setFileWriteWatcher({});
        ASSERT_EQ(esito, EsitoAvvio::Avviato);
        // Asking for a path that was never written adds it with a count of 0, which is what the
        // later cases expect.
        EXPECT_EQ(scritture[dati / "CORVANEQKD.INI"], c.scrittureImpostazioni);
        for (const auto& [file, volte] : scritture)
            EXPECT_LE(volte, 1) << file;
        // With no write to the settings expected, the whole folder must match the snapshot, names
        // and bytes alike.
        if (c.scrittureImpostazioni == 0) {
            EXPECT_EQ(istantanea(dati), prima);
        }
    }
}

} // namespace
} // namespace gasecu::test
