// Start-up in a data folder the program cannot use: the user is told which
// folder and why, and the exit status says it failed; a second copy stays silent.
#include "shell/host.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/other_user.h"

#include <QLocale>
#include "platform/data_folder.h"
#include "platform/ini_profile.h"
#include "platform/instance_lock.h"

#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

// A text of a shipped language file as it stands there, whatever its length.
QString TestoSpedito(const fs::path& file, const QString& sezione, const QString& chiave)
{
    for (const auto& [k, v] : LeggoChiavi(file, sezione))
        if (k.compare(chiave, Qt::CaseInsensitive) == 0)
            return v;
    return QStringLiteral("missing");
}

class AvvioFallito : public CartellaProgrammaTest {
protected:
    void SetUp() override
    {
        CartellaProgrammaTest::SetUp();
        ImpostoMessaggioSenzaFinestra([this](const QString& testo, int, const QString& titolo, int) {
            // the box takes its buttons from the language of the text
            messaggi << titolo + "|" + testo;
            tastoOk << LeggoTestoLingua("TASTI", "OK");
            return EsitoOK;
        });
    }
    void TearDown() override
    {
        ImpostoMessaggioSenzaFinestra({});
        QLocale::setDefault(QLocale::c());
        CartellaProgrammaTest::TearDown();
    }
    // A start that must end before its window, with a failure: how it ended.
    EsitoAvvio AvvioSenzaFinestra(OpzioniAvvio o)
    {
        bool finestra = false;
        o.aproFinestraPrincipale = [&finestra] { finestra = true; };
        const EsitoAvvio esito = Main(o).esito;
        EXPECT_FALSE(finestra);
        EXPECT_NE(CodiceUscita(esito), 0);
        return esito;
    }
    QStringList messaggi;
    QStringList tastoOk;
};

TEST_F(AvvioFallito, UnusableFolderIsToldAndEndsWithAFailure)
{
    struct Caso {
        const char* nome;
        fs::path dati;
        bool soloSenzaPrivilegi; // root writes in a read-only folder anyway
        EsitoAvvio esito;
        QString testo; // start of the message, in the locale's language
        fs::path ostacolo = {}; // the entry named as the cause
    };
    scrivo("un_file", "x");
    fs::create_directories(cartella / "sola_lettura");
    fs::permissions(cartella / "sola_lettura", fs::perms::owner_read | fs::perms::owner_exec);
    const Caso casi[] = {
        {"folder under a file", cartella / "un_file" / "gasecu", false, EsitoAvvio::CartellaNonDisponibile,
         "Impossibile creare la cartella dei dati del programma: un file si trova", cartella / "un_file"},
        {"a file in place of the folder", cartella / "un_file", false, EsitoAvvio::CartellaNonDisponibile,
         "Impossibile creare la cartella dei dati del programma: un file si trova", cartella / "un_file"},
        // a folder of the kernel's: it exists, but no file can be made in it, not even by root
        {"folder where nothing can be made", "/proc/self", false, EsitoAvvio::BloccoNonDisponibile,
         "Il programma non può scrivere nella sua cartella dei dati"},
        {"read-only folder", cartella / "sola_lettura", true, EsitoAvvio::BloccoNonDisponibile,
         "Il programma non può scrivere nella sua cartella dei dati"},
    };
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.soloSenzaPrivilegi && ::geteuid() == 0)
            continue;
        messaggi.clear();
        tastoOk.clear();
        bool finestra = false;
        OpzioniAvvio o;
        o.cartellaDati = c.dati;
        o.cartellaSpedita = cartellaDatiSorgente();
        o.aproFinestraPrincipale = [&finestra] { finestra = true; };
        const Avvio a = Main(o);
        EXPECT_EQ(a.esito, c.esito);
        EXPECT_NE(CodiceUscita(a.esito), 0);
        EXPECT_FALSE(finestra);
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_TRUE(messaggi[0].startsWith("Attenzione|" + c.testo)) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].endsWith(QString::fromStdString(c.dati.string()))) << messaggi[0].toStdString();
        if (!c.ostacolo.empty()) {
            EXPECT_TRUE(messaggi[0].contains("(" + QString::fromStdString(c.ostacolo.string()) + ")"))
                << messaggi[0].toStdString();
        }
        EXPECT_EQ(tastoOk, QStringList{"OK"});
    }
    fs::permissions(cartella / "sola_lettura", fs::perms::owner_all);
}

TEST_F(AvvioFallito, SecondCopyEndsSilentlyWithoutAFailure)
{
    OpzioniAvvio o;
    o.cartellaDati = cartella / "dati";
    o.cartellaSpedita = cartellaDatiSorgente();
    const Avvio prima = Main(o);
    ASSERT_EQ(prima.esito, EsitoAvvio::Avviato);
    const Avvio seconda = Main(o);
    EXPECT_EQ(seconda.esito, EsitoAvvio::GiaInEsecuzione);
    EXPECT_EQ(CodiceUscita(seconda.esito), 0);
    EXPECT_TRUE(messaggi.isEmpty());
}

// A small disk of its own (a tmpfs) for the data folder, filled to the last
// byte on demand; the test is skipped where no disk may be mounted.
struct DiscoPiccolo {
    fs::path punto;
    bool montato = false;
    explicit DiscoPiccolo(const fs::path& p) : punto(p)
    {
        fs::create_directories(punto);
        montato = ::mount("tmpfs", punto.c_str(), "tmpfs", 0, "size=64m") == 0;
    }
    ~DiscoPiccolo()
    {
        if (montato)
            ::umount2(punto.c_str(), MNT_DETACH);
    }
    // A start with its data folder on this disk.
    OpzioniAvvio opzioni() const
    {
        OpzioniAvvio o;
        o.cartellaDati = punto / "dati";
        o.cartellaSpedita = cartellaDatiSorgente();
        return o;
    }
    // Written until the disk takes no more, the last page too.
    void riempio()
    {
        const int fd = ::open((punto / "riempimento").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> blocco(1 << 20, 'x');
        for (std::size_t n = blocco.size(); n > 0; n /= 2)
            while (::write(fd, blocco.data(), n) == ssize_t(n)) {
            }
        ::close(fd);
        errno = 0;
        const int prova = ::open((punto / "prova").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(prova, 0);
        EXPECT_EQ(::write(prova, "x", 1), -1);
        EXPECT_EQ(errno, ENOSPC);
        ::close(prova);
        fs::remove(punto / "prova");
    }
};

// On a full disk: the lock a stopped copy left is taken over and the start
// goes on, and a lock that cannot be written is told with its cause, never
// taken for another copy running.
TEST_F(AvvioFallito, AFullDiskIsToldAtTheLockAndAStoppedCopysLockIsTakenOver)
{
    DiscoPiccolo disco(cartella / "disco");
    if (!disco.montato)
        GTEST_SKIP() << "no tmpfs may be mounted here";
    OpzioniAvvio o = disco.opzioni();
    ASSERT_EQ(Main(o).esito, EsitoAvvio::Avviato);
    const QString lock = QString::fromStdString((o.cartellaDati / "gasecu.lock").string());
    // a copy stopped by a kill: its lock stays, with its pid
    const pid_t copia = ::fork();
    if (copia == 0) {
        QLockFile l(lock);
        ::_exit(l.tryLock(0) ? 0 : 3);
    }
    int stato = 0;
    ASSERT_EQ(::waitpid(copia, &stato, 0), copia);
    ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    ASSERT_TRUE(fs::exists(o.cartellaDati / "gasecu.lock"));
    disco.riempio();
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    {
        bool finestra = false;
        o.aproFinestraPrincipale = [&finestra] { finestra = true; };
        const Avvio a = Main(o);
        EXPECT_EQ(a.esito, EsitoAvvio::Avviato) << messaggi.join('\n').toStdString();
        EXPECT_TRUE(finestra);
    }
    // no room left for a lock at all
    fs::remove(o.cartellaDati / "gasecu.lock");
    disco.riempio();
    messaggi.clear();
    bool finestra = false;
    o.aproFinestraPrincipale = [&finestra] { finestra = true; };
    const Avvio a = Main(o);
    EXPECT_EQ(a.esito, EsitoAvvio::BloccoNonDisponibile);
    EXPECT_NE(CodiceUscita(a.esito), 0);
    EXPECT_FALSE(finestra);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].startsWith("Attenzione|Il programma non può scrivere nella sua cartella dei dati"))
        << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].contains("Il disco è pieno.")) << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].endsWith(QString::fromStdString(o.cartellaDati.string()))) << messaggi[0].toStdString();
}

// A lock a live copy holds, here one running under another user on a full
// disk, ends the start at once and is left as it is: only the system's lock
// counts, so the start needs neither room nor a signal to that copy to judge it.
TEST_F(AvvioFallito, TheLockOfAnotherUsersRunningCopyIsNotTakenOver)
{
    DiscoPiccolo disco(cartella / "disco");
    if (!disco.montato)
        GTEST_SKIP() << "no tmpfs may be mounted here";
    OpzioniAvvio o = disco.opzioni();
    fs::create_directories(o.cartellaDati);
    InstanceLock suo(o.cartellaDati / "gasecu.lock");
    ASSERT_EQ(suo.tryLock(), InstanceLock::Result::Taken);
    const QByteArray blocco = leggo("disco/dati/gasecu.lock");
    // the folder is the other user's to write in: only the lock keeps him out
    ::chmod(cartella.c_str(), 0755);
    ASSERT_EQ(::chown(o.cartellaDati.c_str(), AltroUtente, AltroUtente), 0);
    ASSERT_EQ(::chown((o.cartellaDati / "gasecu.lock").c_str(), AltroUtente, AltroUtente), 0);
    disco.riempio();
    bool finestra = false;
    o.aproFinestraPrincipale = [&finestra] { finestra = true; };
    EsitoAvvio esito{};
    {
        ComeAltroUtente altro;
        if (!altro.riuscito())
            GTEST_SKIP() << "cannot run as another user here";
        esito = Main(o).esito;
    }
    EXPECT_EQ(esito, EsitoAvvio::GiaInEsecuzione) << messaggi.join('\n').toStdString();
    EXPECT_FALSE(finestra);
    EXPECT_EQ(leggo("disco/dati/gasecu.lock"), blocco) << "the running copy's lock was taken over";
}

// A lock file no running copy holds, whatever a power cut or a stopped copy
// left in it, never stops a start: the window comes up without a word, and
// the lock then names this copy.
TEST_F(AvvioFallito, ALockFileNoCopyHoldsIsTakenOverAndTheStartComesUp)
{
    const pid_t finito = ::fork();
    if (finito == 0)
        ::_exit(0);
    int stato = 0;
    ASSERT_EQ(::waitpid(finito, &stato, 0), finito);
    const QByteArray casi[] = {
        QByteArray(),
        QByteArray(64, '\0'),
        QByteArray("not a lock at all \xff\xfe"),
        QByteArray::number(finito) + "\ngasecu\n" + QSysInfo::machineHostName().toUtf8() + "\n",
    };
    OpzioniAvvio o;
    o.cartellaDati = cartella / "dati";
    o.cartellaSpedita = cartellaDatiSorgente();
    for (const QByteArray& testo : casi) {
        SCOPED_TRACE(testo.toHex().toStdString());
        fs::create_directories(o.cartellaDati);
        scrivo("dati/gasecu.lock", testo);
        bool finestra = false;
        o.aproFinestraPrincipale = [&finestra] { finestra = true; };
        Avvio a = Main(o);
        EXPECT_EQ(a.esito, EsitoAvvio::Avviato);
        EXPECT_TRUE(finestra);
        EXPECT_TRUE(messaggi.isEmpty()) << messaggi.join('\n').toStdString();
        EXPECT_EQ(leggo("dati/gasecu.lock"),
                  QByteArray::number(::getpid()) + "\ngasecu\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // while it runs, a second copy still ends at once
        EXPECT_EQ(Main(o).esito, EsitoAvvio::GiaInEsecuzione);
        a.blocco.reset();
        EXPECT_FALSE(fs::exists(o.cartellaDati / "gasecu.lock"));
    }
}

// An upgrade's start whose seeding cannot renew a copy (no room for it, a
// file where a shipped folder goes) says once which file and why, in the
// user's language, and goes on; the next start with room renews it silently.
TEST_F(AvvioFallito, ASeedingStepThatFailsIsToldOnceWithItsFileAndCause)
{
    struct Caso {
        const char* nome;
        const char* bloccato; // the copy that cannot be renewed
        const char* causa;    // its words, in Italian
        bool stanza;          // no room: the files may grow no more
        const char* consiglio; // what the fitter can do
    };
    const Caso casi[] = {
        {"no room for the new language file", "ITALIANO.LFG", "Il disco è pieno. ", true,
         "Liberare spazio sul disco o controllare i permessi della cartella."},
        {"a file where the programs' folder goes", "SOFTWARE", "", false,
         "Un file chiamato SOFTWARE si trova dove il programma tiene una cartella: rinominare o spostare quel file."},
    };
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const fs::path spedita = cartella / c.nome / "share", dati = cartella / c.nome / "dati";
        fs::create_directories(spedita.parent_path());
        fs::copy(cartellaDatiSorgente(), spedita, fs::copy_options::recursive);
        OpzioniAvvio o;
        o.cartellaDati = dati;
        o.cartellaSpedita = spedita;
        ASSERT_EQ(Main(o).esito, EsitoAvvio::Avviato);
        ASSERT_TRUE(messaggi.isEmpty()) << messaggi.join('\n').toStdString();
        // the newer version's history names what the first one shipped
        ASSERT_TRUE(writeShippedHistory(spedita, shippedFileHashes(spedita)));
        // the newer version
        const fs::path nuovo = spedita / "ITALIANO.LFG";
        TempFolder::put(spedita / "ITALIANO.LFG.new", TempFolder::get(nuovo) + "; newer\n");
        fs::rename(spedita / "ITALIANO.LFG.new", nuovo);
        TempFolder::put(spedita / "SOFTWARE" / "NEW.HEX", "new");
        if (!c.stanza) {
            fs::remove_all(dati / "SOFTWARE");
            TempFolder::put(dati / "SOFTWARE", "the user's");
        }
        {
            std::optional<FileSizeLimit> pieno;
            if (c.stanza)
                pieno.emplace(40000);
            EXPECT_EQ(Main(o).esito, EsitoAvvio::Avviato);
        }
        ASSERT_EQ(messaggi.size(), 1) << messaggi.join('\n').toStdString();
        // the file by its place in the data folder, which the box names once, at its end
        const QString atteso = QString("Attenzione|Il programma non ha potuto aggiornare %1 nella sua cartella dei dati. %2Finché")
                                   .arg(QString::fromUtf8(c.bloccato), QString::fromUtf8(c.causa));
        EXPECT_TRUE(messaggi[0].startsWith(atteso)) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].contains("versione precedente")) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].contains(QString::fromUtf8(c.consiglio) + " Il prossimo avvio riprova.")) << messaggi[0].toStdString();
        EXPECT_EQ(messaggi[0].count(QString::fromStdString(dati.string())), 1) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].endsWith("\n\n" + QString::fromStdString(dati.string()))) << messaggi[0].toStdString();
        if (c.stanza) {
            EXPECT_NE(TempFolder::get(dati / "ITALIANO.LFG"), TempFolder::get(nuovo)) << "nothing else changes";
            messaggi.clear();
            EXPECT_EQ(Main(o).esito, EsitoAvvio::Avviato);
            EXPECT_TRUE(messaggi.isEmpty()) << messaggi.join('\n').toStdString();
            EXPECT_EQ(TempFolder::get(dati / "ITALIANO.LFG"), TempFolder::get(nuovo));
        } else {
            EXPECT_EQ(TempFolder::get(dati / "ITALIANO.LFG"), TempFolder::get(nuovo)) << "the rest is renewed";
            EXPECT_EQ(TempFolder::get(dati / "SOFTWARE"), "the user's");
        }
        messaggi.clear();
    }
}

// A lock written by a copy on another computer sharing the folder is that
// copy's, whatever runs or not here under its process number: the start stays
// out and takes nothing over. But the same file is left by a folder restored
// from that computer, or by this one renamed: the fitter is told, in his
// language, which computer and which file, and that removing it lets the
// program start, before the start ends with a failure.
TEST_F(AvvioFallito, TheLockOfACopyOnAnotherComputerIsToldAndKept)
{
    // a process number that runs nothing here
    const pid_t finito = ::fork();
    if (finito == 0)
        ::_exit(0);
    int stato = 0;
    ASSERT_EQ(::waitpid(finito, &stato, 0), finito);
    ASSERT_NE(::kill(finito, 0), 0);
    const QString altro = QSysInfo::machineHostName() + "-officina";
    const QByteArray blocco = QByteArray::number(finito) + "\ngasecu\n" + altro.toUtf8() + "\n";
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        messaggi.clear();
        tastoOk.clear();
        OpzioniAvvio o;
        o.cartellaDati = cartella / lingua / "dati";
        o.cartellaSpedita = cartellaDatiSorgente();
        fs::create_directories(o.cartellaDati);
        TempFolder::put(o.cartellaDati / "CORVANEQKD.INI", std::string("[IMPOSTAZIONI]\r\nLingua=") + lingua + "\r\n");
        TempFolder::put(o.cartellaDati / "gasecu.lock", blocco.toStdString());
        EXPECT_EQ(AvvioSenzaFinestra(o), EsitoAvvio::BloccoAltroComputer);
        EXPECT_EQ(TempFolder::get(o.cartellaDati / "gasecu.lock"), blocco.toStdString()) << "the other computer's lock was taken over";
        const fs::path testi = cartellaDatiSorgente() / (std::string(lingua) + ".LFG");
        const QString file = QString::fromStdString((o.cartellaDati / "gasecu.lock").string());
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_EQ(messaggi[0], TestoSpedito(testi, "SEGNALAZIONI", "TITOLO_1") + "|"
                                   + TestoSpedito(testi, "SEGNALAZIONI", "BLOCCO_ALTRO_COMPUTER").arg(altro, file) + "\n\n"
                                   + QString::fromStdString(o.cartellaDati.string()));
        EXPECT_TRUE(messaggi[0].contains("\"" + altro + "\"")) << messaggi[0].toStdString();
        EXPECT_EQ(tastoOk, QStringList{TestoSpedito(testi, "TASTI", "OK")});
    }
}

// Something that is no file where the lock goes (a folder, a pipe, a link)
// is nobody's lock and no folder the program cannot write in: the box names
// gasecu.lock and what stands there, in the fitter's language, and leaves it
// as it is.
TEST_F(AvvioFallito, ALockThatIsNoFileIsToldWithWhatStandsThere)
{
    struct Caso {
        const char* nome;
        std::function<void(const fs::path&)> metto;
        const char* voce;    // the words for what stands there
        QString dove = {};   // where a link leads
    };
    const Caso casi[] = {
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, "BLOCCO_CARTELLA"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "BLOCCO_FIFO"},
        {"a link to nothing", [](const fs::path& f) { fs::create_symlink("/nowhere/gasecu.lock", f); },
         "BLOCCO_COLLEGAMENTO_ROTTO", "/nowhere/gasecu.lock"},
        {"a loop of links", [](const fs::path& f) { fs::create_symlink("gasecu.lock", f); }, "BLOCCO_COLLEGAMENTO_ROTTO",
         "gasecu.lock"},
        {"a link to a file", [](const fs::path& f) {
             TempFolder::put(f.parent_path() / "elsewhere", "");
             fs::create_symlink("elsewhere", f);
         }, "BLOCCO_COLLEGAMENTO", "elsewhere"},
    };
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const fs::path testi = cartellaDatiSorgente() / "ITALIANO.LFG";
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        messaggi.clear();
        OpzioniAvvio o;
        o.cartellaDati = cartella / c.nome / "dati";
        o.cartellaSpedita = cartellaDatiSorgente();
        fs::create_directories(o.cartellaDati);
        const fs::path lock = o.cartellaDati / "gasecu.lock";
        c.metto(lock);
        const fs::file_type prima = fs::symlink_status(lock).type();
        EXPECT_EQ(AvvioSenzaFinestra(o), EsitoAvvio::BloccoNonDisponibile);
        EXPECT_EQ(fs::symlink_status(lock).type(), prima) << "what stands there was touched";
        QString voce = TestoSpedito(testi, "SEGNALAZIONI", c.voce);
        if (!c.dove.isEmpty())
            voce = voce.arg(c.dove);
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_EQ(messaggi[0], "Attenzione|"
                                   + TestoSpedito(testi, "SEGNALAZIONI", "BLOCCO_NON_FILE")
                                         .arg(QString::fromStdString(lock.string()), voce)
                                   + "\n\n" + QString::fromStdString(o.cartellaDati.string()));
        EXPECT_FALSE(messaggi[0].contains("non può scrivere")) << messaggi[0].toStdString();
    }
}

// A first start with no room for the larger shipped files (a file may grow no
// more, as on a disk with some kilobytes left): the window has its texts from
// the shipped files in the language the start chose, and the box says, in
// that language, which file could not be copied and why. The next start with
// room copies it without a word. Settings naming a language neither kept nor
// shipped give the shipped fall-back's texts.
TEST_F(AvvioFallito, AFirstStartWithoutRoomHasItsTextsAndSaysWhatItCouldNotCopy)
{
    struct Caso {
        const char* nome;
        QLocale locale;
        const char* lingua;
        const char* impostata = nullptr; // the settings' language, none: no settings file
    };
    const Caso casi[] = {
        {"an English system", QLocale(QLocale::German, QLocale::Germany), "ENGLISH"},
        {"an Italian system", QLocale(QLocale::Italian, QLocale::Italy), "ITALIANO"},
        {"a language nowhere", QLocale(QLocale::Italian, QLocale::Italy), "ENGLISH", "KLINGON"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QLocale::setDefault(c.locale);
        messaggi.clear();
        tastoOk.clear();
        OpzioniAvvio o;
        o.cartellaDati = cartella / c.nome / "dati";
        o.cartellaSpedita = cartellaDatiSorgente();
        if (c.impostata) {
            fs::create_directories(o.cartellaDati);
            TempFolder::put(o.cartellaDati / "CORVANEQKD.INI", std::string("[IMPOSTAZIONI]\r\nLingua=") + c.impostata + "\r\n");
        }
        QStringList testiFinestra;
        o.aproFinestraPrincipale = [&] {
            testiFinestra << LeggoTestoLingua("MDISEQF", "CAPTION") << LeggoTestoLingua("TASTI", "ESCI")
                          << LeggoTestoLingua("Diagnostica", "MAPPAERRORI.1", ".DFG");
        };
        {
            FileSizeLimit pieno(2000);
            Avvio a = Main(o);
            ASSERT_EQ(a.esito, EsitoAvvio::Avviato);
        }
        const fs::path testi = cartellaDatiSorgente() / (std::string(c.lingua) + ".LFG");
        const fs::path guasti = cartellaDatiSorgente() / (std::string(c.lingua) + ".DFG");
        ASSERT_FALSE(fs::exists(o.cartellaDati / (std::string(c.lingua) + ".LFG"))) << "there was room after all";
        EXPECT_EQ(LinguaCorrente, c.lingua);
        EXPECT_EQ(testiFinestra, (QStringList{TestoSpedito(testi, "MDISEQF", "CAPTION"),
                                              TestoSpedito(testi, "TASTI", "ESCI"),
                                              TestoSpedito(guasti, "Diagnostica", "MAPPAERRORI.1")}));
        ASSERT_EQ(messaggi.size(), 1) << messaggi.join('\n').toStdString();
        const QString modello = TestoSpedito(testi, "SEGNALAZIONI", "ERRORE_SEMINA_NUOVA");
        ASSERT_FALSE(modello.isEmpty());
        const QString titolo = TestoSpedito(testi, "SEGNALAZIONI", "TITOLO_1");
        EXPECT_TRUE(messaggi[0].startsWith(titolo + "|" + modello.left(modello.indexOf("%1")))) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].contains(TestoSpedito(testi, "ERRORI_GENERICI", "ERRORE.61"))) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].contains(TestoSpedito(testi, "SEGNALAZIONI", "CONSIGLIO_SEMINA")));
        EXPECT_TRUE(messaggi[0].endsWith("\n\n" + QString::fromStdString(o.cartellaDati.string()))) << messaggi[0].toStdString();
        EXPECT_FALSE(messaggi[0].contains('%')) << messaggi[0].toStdString();
        EXPECT_EQ(tastoOk, QStringList{TestoSpedito(testi, "TASTI", "OK")});
        // with room
        messaggi.clear();
        o.aproFinestraPrincipale = {};
        ASSERT_EQ(Main(o).esito, EsitoAvvio::Avviato);
        EXPECT_TRUE(messaggi.isEmpty()) << messaggi.join('\n').toStdString();
        EXPECT_EQ(TempFolder::get(o.cartellaDati / (std::string(c.lingua) + ".LFG")), TempFolder::get(testi));
    }
}

// A FIFO in place of the settings file is not read (it would wait for a
// writer for good): the start goes on with the defaults.
TEST_F(AvvioFallito, SettingsFileThatIsNoFileDoesNotHoldTheStart)
{
    OpzioniAvvio o;
    o.cartellaDati = cartella / "dati";
    o.cartellaSpedita = cartellaDatiSorgente();
    fs::create_directories(o.cartellaDati);
    ASSERT_EQ(::mkfifo((o.cartellaDati / "CORVANEQKD.INI").c_str(), 0600), 0);
    bool finestra = false;
    o.aproFinestraPrincipale = [&finestra] { finestra = true; };
    EXPECT_EQ(Main(o).esito, EsitoAvvio::Avviato);
    EXPECT_TRUE(finestra);
}

} // namespace
} // namespace gasecu::test
