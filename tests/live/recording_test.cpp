// The recording: its commands and states, the acquisition file's bytes, and a
// write that fails on a full disk.
#include "live_fixture.h"

#include "../platform/temp_folder.h"
#include "live/recording.h"
#include "live/views.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/host_recorder.h"
#include "shell/navigation.h"
#include "shell/settings.h"

#include <QFile>

#include <sys/stat.h>

namespace gasecu::test {
namespace {

// The OBD relay's names: channel 0 has a unit, 1 has none, the others have a name only.
struct NomiOBD : SorgenteOBD {
    // Already padded to eight characters, so the sample lines can be checked for being stored as
    // is. The channels after 0 give the missing-value text.
    QString valore(int c) const override { return c == 0 ? QStringLiteral("    12.5") : TestoMancante; }
    // The blanks around the names of channels 0 to 2 show that the header trims them. From channel
    // 3 on the name is empty and its header field must still be there.
    QString nome(int c) const override { return c < 3 ? QStringLiteral(" OBD%1 ").arg(c) : QString(); }
    QString unita(int c) const override { return c == 0 ? QStringLiteral(" km/h ") : QString(); }
};

// Stands in for the page and keeps only the last value given by each call, so a check sees what
// the page would be showing at that moment.
struct PaginaRegistrazione : VistaRegistrazione {
    QString titolo, etichetta;
    bool inErrore = false;
    ComandiRegistrazione comandi;
    void mostroTitoloRegistrazione(const QString& t) override { titolo = t; }
    void mostroComandiRegistrazione(const ComandiRegistrazione& c) override { comandi = c; }
    void mostroFileRegistrazione(const QString& t, bool e) override
    {
        etichetta = t;
        inErrore = e;
    }
};

// Base for the tests below: a temporary folder, a fake OBD source, a fake page and a recorder of
// the messages shown. The globals it changes outlive a test, so TearDown has to put them back.
struct Registrazione : StatoVivoPulito {
    TempFolder cartella;
    NomiOBD obd;
    PaginaRegistrazione pagina;
    RegistratoreFinestra finestra;
    std::filesystem::path file;

    void SetUp() override
    {
        StatoVivoPulito::SetUp();
        FileLinguaRiserva = {QStringLiteral("ENGLISH"), CartellaDatiSpediti() / "ENGLISH.LFG"};
        // Folder and settings name are set before scelgoFile below, which writes its entry through
        // FileImpostazioni().
        CartellaProgramma = cartella.path();
        NomiFileEdizione.NomeFileImpostazioni = QStringLiteral("TEST.INI");
        ImpostoSorgenteOBD(&obd);
        PortePagina<VistaRegistrazione>::installo(Pagina::VisualDati, &pagina);
        ImpostoListaPaginaVivo(false);
        AzzeroStatoRegistrazione();
        // The folder is created but the acquisition file is not, so the first start in a test has
        // to create it and write the headers.
        file = cartella / "FIAT" ;
        std::filesystem::create_directories(file);
        file /= "AB12CD.ACQ";
        scelgoFile(file);
    }
    void TearDown() override
    {
        PortePagina<VistaRegistrazione>::azzero();
        // The source and the page registered in SetUp are members of this fixture, so the global
        // pointers to them are cleared before they are destroyed.
        ImpostoSorgenteOBD(nullptr);
        AzzeroEdizione();
        SeparatoreDecimale = '.';
        FileLinguaRiserva = {};
        NomiFileEdizione = {};
        // An index of -1 means an empty ring; it is the index of the last sample stored, not a
        // count.
        BufferRegistrazione.IndiceRegistrazione = -1;
        BufferRegistrazione.StatoRegistrazione = RegistrazioneFerma;
        StatoVivoPulito::TearDown();
    }
    // Chooses the file by way of the setting and then has it read again. The ASSERT leaves only
    // this helper when it fails; the calling test goes on.
    void scelgoFile(const std::filesystem::path& p)
    {
        ASSERT_TRUE(ScrivoProfilo(FileImpostazioni(), "MEMORIZZAZIONE", "FileMemor", QString::fromStdString(p.string())));
        VisualizzoFileRegistrazione();
    }
    // n samples into the ring as the live data block stores them: 25 packed
    // value texts and the 54 OBD texts.
    void campioni(int n)
    {
        auto& reg = BufferRegistrazione;
        for (int i = 0; i < n; ++i) {
            // The ring is full when the index is on the last slot. The check comes before the
            // store, so a full ring is emptied by the next sample, not by the one that filled it.
            if (reg.IndiceRegistrazione >= SlotRegistrazione - 1) {
                if (reg.StatoRegistrazione == RegistrazioneInCorso)
                    SalvoCampioniRegistrati();
                // The index goes back whatever the state or the result of the store: samples of a
                // pause, or of a store that failed, are overwritten.
                reg.IndiceRegistrazione = -1;
            }
            // Incremented first, so an empty ring at -1 fills slot 0 and the index ends on the
            // sample just stored.
            auto& s = reg.Slot[std::size_t(++reg.IndiceRegistrazione)];
            // Number and time are taken before they advance: counting from zero, sample 7 carries
            // 7 x 0.15 = 1.05 seconds.
            s.NumeroCampione = ContatoreCampioni;
            s.Tempo = TempoCampioni;
            for (int k = 0; k < 25; ++k)
                s.ValoreCanale[std::size_t(k)] = QStringLiteral("%1").arg(k, 8);
            for (int o = 0; o < NumeroCanaliOBD; ++o)
                s.ValoreOBD[std::size_t(o)] = obd.valore(o);
            ++ContatoreCampioni;
            TempoCampioni += 0.15;
        }
    }
    // Reads the whole file back as lines without their ends. A file that cannot be opened gives an
    // empty list, which the size checks of the callers then catch.
    QStringList righe() const
    {
        QFile f(QString::fromStdString(file.string()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString t = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(t.endsWith("\r\n"));
        EXPECT_EQ(t.count("\r\n"), t.count('\n')) << "every line ends with CR LF";
        // Without this the split would add an empty entry after the last line end and the line
        // counts would be one too high.
        t.chop(2);
        return t.split("\r\n");
    }
    // The sample number in the first field. Text that is not a number, such as a header or a field
    // of marks, gives 0.
    static int numero(const QString& riga) { return riga.section(';', 0, 0).trimmed().toInt(); }
};

TEST_F(Registrazione, TheFileHasItsHeadersThenOneLinePerSampleWithEveryField)
{
    campioni(10);
    InizioRegistrazione();
    const QStringList l = righe();
    ASSERT_EQ(l.size(), 12) << "the two headers and the 10 samples taken before the start";
    // header 1: fixed names, the time channel, the 25 recorded channels, the 54 OBD channels
    const QStringList nomi = l[0].split(';');
    // 81 fields: number and time, then the recorded channels at 2 to 26 and the OBD channels at 27
    // to 80.
    ASSERT_EQ(nomi.size(), 2 + 25 + 54);
    EXPECT_EQ(nomi[0], "N.sample");
    EXPECT_EQ(nomi[1], NomeCanale(can::CAMPIONI).trimmed());
    EXPECT_FALSE(nomi[1].isEmpty());
    EXPECT_EQ(nomi[2], NomeCanale(can::ABILSENS).trimmed());
    EXPECT_EQ(nomi[2 + 24], NomeCanale(can::DELTAPORTATA).trimmed()) << "error count and ECU stamp are not recorded";
    EXPECT_EQ(nomi.mid(27, 4), QStringList({"OBD0", "OBD1", "OBD2", ""}));
    const QStringList unita = l[1].split(';');
    ASSERT_EQ(unita.size(), 2 + 25 + 54);
    EXPECT_EQ(unita[0], "n");
    for (int k = 2; k < 27; ++k)
        EXPECT_FALSE(unita[k].isEmpty()) << "a recorded channel without unit shows [-]: " << k;
    // Field 25 is recorded channel 23. The expected text depends on whether that channel has a
    // unit in the loaded language.
    EXPECT_EQ(unita[2 + 23], UnitaCanale(can::DELTAP).trimmed().isEmpty() ? "[-]" : UnitaCanale(can::DELTAP).trimmed());
    EXPECT_EQ(unita.mid(27, 2), QStringList({"km/h", ""})) << "an OBD channel without unit stays empty";
    EXPECT_EQ(l[9], "       7;   1.050;       0;       1;       2;       3;       4;       5;       6;       7;"
                    "       8;       9;      10;      11;      12;      13;      14;      15;      16;      17;"
                    "      18;      19;      20;      21;      22;      23;      24;    12.5;" +
                        QStringList(QList<QString>(53, TestoMancante)).join(';'));
    for (int i = 2; i < 12; ++i)
        EXPECT_EQ(l[i].split(';').size(), 2 + 25 + 54) << i;
}

TEST_F(Registrazione, TheDecimalSeparatorIsTheLocalesAndLongFieldsKeepTheirWidth)
{
    SeparatoreDecimale = ',';
    // The counters are set by hand before each single sample, to get a number and a time that fit
    // their fields first and then a pair that do not.
    ContatoreCampioni = 7;
    TempoCampioni = 1.05;
    campioni(1);
    // Nine digits do not fit in eight places, so marks are written. The time with three decimals
    // would be 10000,250, nine characters; with one decimal less it fits exactly.
    ContatoreCampioni = 123456789;
    TempoCampioni = 10000.25;
    campioni(1);
    InizioRegistrazione();
    const QStringList l = righe();
    ASSERT_EQ(l.size(), 4);
    EXPECT_TRUE(l[2].startsWith("       7;   1,050;       0;")) << l[2].toStdString();
    // never cut: a decimal goes first, and a number that still does not fit is a mark
    EXPECT_TRUE(l[3].startsWith("########;10000,25;       0;")) << l[3].toStdString();
}

TEST_F(Registrazione, PauseResumeAndEndWriteWhatTheRingHeld)
{
    campioni(5);
    InizioRegistrazione(); // 0..4
    campioni(95);          // 5..99
    PausaRegistrazione();
    EXPECT_EQ(pagina.comandi, ComandiDiStato(RegistrazioneInPausa));
    // The ring holds 241 samples: 100 to 340 fill it, sample 341 starts it again without a store
    // because of the pause, and 341 to 399 are the 59 left.
    campioni(300); // 100..399: the ring wraps once, keeping 341..399
    InizioRegistrazione();
    campioni(10); // 400..409
    FineRegistrazione();
    EXPECT_EQ(pagina.comandi, ComandiDiStato(RegistrazioneFerma));
    QStringList l = righe();
    // 5 + 95 samples up to the pause, 59 written on resuming and 10 at the end.
    ASSERT_EQ(l.size(), 2 + 100 + 59 + 10);
    EXPECT_EQ(numero(l[2 + 99]), 99);
    EXPECT_EQ(numero(l[2 + 100]), 341) << "the 59 pause samples since the ring last ran full";
    EXPECT_EQ(numero(l.last()), 409);
    EXPECT_EQ(l.count(l[0]), 1) << "the header only once";

    // a start on the existing file appends without a header; ending a pause writes nothing
    campioni(3);
    // Samples 410 to 412, taken while stopped, are written by this start. The four taken in the
    // pause that follows are not, so 412 stays the last number.
    InizioRegistrazione();
    PausaRegistrazione();
    campioni(4);
    FineRegistrazione();
    l = righe();
    ASSERT_EQ(l.size(), 2 + 169 + 3);
    EXPECT_EQ(numero(l.last()), 412);
    EXPECT_EQ(l.count(l[0]), 1);
}

TEST_F(Registrazione, RvmOptionDropsTheSamplesBeforeTheStart)
{
    FlagEdizione.RVM = true;
    EscludoPrecedenti = true;
    campioni(10);
    InizioRegistrazione();
    campioni(2);
    FineRegistrazione();
    const QStringList l = righe();
    // Two headers and samples 10 and 11; samples 0 to 9 were in the ring at the start and are left
    // out.
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(numero(l[2]), 10);
}

TEST_F(Registrazione, StartWithoutFileAsksForOneAndChangesNothing)
{
    scelgoFile(cartella / "MISSING" / "X.ACQ"); // a folder that is not there
    EXPECT_TRUE(PercorsoRegistrazione.isEmpty());
    EXPECT_EQ(pagina.etichetta, LeggoTestoLingua("GRAFICI", "LABREGISTRO.0") + " ");
    campioni(3);
    InizioRegistrazione();
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    EXPECT_EQ(finestra.messaggi[0].testo, LeggoTestoLingua("VisualDati", "SEGNALAZIONE.0"));
    EXPECT_EQ(BufferRegistrazione.StatoRegistrazione, RegistrazioneFerma);
    // Index 2 is the third sample: the refused start has neither written nor emptied the ring.
    EXPECT_EQ(BufferRegistrazione.IndiceRegistrazione, 2);
    EXPECT_EQ(pagina.titolo, LeggoTestoLingua("VisualDati", "CAPTION") + " - [" +
                                 LeggoTestoLingua("VisualDati", "LABREGISTRO.1") + " " +
                                 LeggoTestoLingua("VisualDati", "STATOREG.0") + "]");
    // forgetting the file empties the setting: the next run has none either
    scelgoFile(file);
    EXPECT_FALSE(PercorsoRegistrazione.isEmpty());
    EXPECT_TRUE(DimenticoFileRegistrazione());
    EXPECT_TRUE(PercorsoRegistrazione.isEmpty());
    // The fallback "x" tells an entry that is there but empty from one that is absent.
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "MEMORIZZAZIONE", "FileMemor", "x"), "");
}

// Whatever the fitter did before, each command the page offers (shown,
// enabled, not held down) changes the state when used, and each it does not
// offer changes nothing; its menu item offers the same; Start and Pause share
// one place; storing is offered only while stopped.
TEST_F(Registrazione, EachCommandOfferedActsAndNoOther)
{
    using CR = ComandiRegistrazione;
    // A command with its button and its menu item, held as pointers to members so that one loop
    // can check them all on any copy of the page's commands.
    struct Comando {
        const char* nome;
        void (*uso)();
        CR::Comando CR::*bottone;
        CR::Comando CR::*voce;
    };
    const Comando comandi[] = {
        {"start", InizioRegistrazione, &CR::Inizio, &CR::MenuInizio},
        {"pause", PausaRegistrazione, &CR::Pausa, &CR::MenuPausa},
        {"stop", FineRegistrazione, &CR::Fine, &CR::MenuFine},
    };
    const auto offerto = [](const CR::Comando& c) { return c.visibile && c.abilitato && !c.premuto; };
    const int n = int(std::size(comandi));
    // every sequence of three commands from a stopped recording
    for (int sequenza = 0; sequenza < n * n * n; ++sequenza) {
        // Each sequence starts from stopped, whatever state the one before ended in.
        FermoRegistrazione();
        std::string fatti;
        // The sequence number is read as three base-3 digits, lowest first: 5 gives 2, 1, 0, that
        // is stop, pause, start.
        for (int k = 0, resto = sequenza; k < 3; ++k, resto /= n) {
            const Comando& c = comandi[resto % n];
            fatti += std::string(fatti.empty() ? "" : ", ") + c.nome;
            SCOPED_TRACE(fatti);
            // A copy, because using the command makes the page receive new ones; the check needs
            // what was offered before.
            const CR mostrati = pagina.comandi;
            const auto prima = BufferRegistrazione.StatoRegistrazione;
            c.uso();
            const auto dopo = BufferRegistrazione.StatoRegistrazione;
            // Holds in both directions: an offered command that does nothing fails, and so does
            // one that acts without being offered.
            EXPECT_EQ(offerto(mostrati.*c.bottone), dopo != prima);
            EXPECT_EQ(offerto(mostrati.*c.voce), dopo != prima);
            EXPECT_NE(pagina.comandi.Inizio.visibile, pagina.comandi.Pausa.visibile);
            EXPECT_EQ(pagina.comandi.Memorizza, dopo == RegistrazioneFerma);
        }
    }
}

TEST_F(Registrazione, AFullDiskIsShownOnceAndKeepsTheFileWhole)
{
    campioni(5);
    InizioRegistrazione();
    const QStringList prima = righe();
    ASSERT_EQ(prima.size(), 7);
    const auto dimensione = std::filesystem::file_size(file);
    {
        // The 27 number, time and channel fields alone take 243 bytes, so at most four lines fit.
        // The limit ends with this block, which lets the last store succeed.
        FileSizeLimit disco(dimensione + 1000); // room for a few lines, not for a ring
        // The 242nd sample finds the ring full and causes the first failed store, then takes slot
        // 0. The next 241 samples cause the second one and again leave a single sample.
        campioni(SlotRegistrazione + 1);        // the ring runs full: 241 lines fail
        campioni(SlotRegistrazione);            // and again
    }
    EXPECT_EQ(righe(), prima) << "no line cut, the earlier lines whole";
    EXPECT_EQ(std::filesystem::file_size(file), dimensione);
    ASSERT_EQ(finestra.messaggi.size(), 1u) << "one message per recording";
    EXPECT_TRUE(finestra.messaggi[0].testo.contains(QString::fromStdString(file.string())));
    const QString pieno = LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QStringLiteral("ERRORE.61"));
    ASSERT_FALSE(pieno.isEmpty());
    EXPECT_TRUE(finestra.messaggi[0].testo.contains("(" + pieno + ")")) << finestra.messaggi[0].testo.toStdString();
    EXPECT_TRUE(pagina.inErrore);
    EXPECT_EQ(BufferRegistrazione.StatoRegistrazione, RegistrazioneInCorso) << "still recording";
    // The failed stores must not push the index past the last slot, or the next sample would be
    // stored outside the ring.
    EXPECT_LE(BufferRegistrazione.IndiceRegistrazione, SlotRegistrazione - 1);
    // room again: the next batch is written and the label is no longer red
    FineRegistrazione();
    EXPECT_FALSE(pagina.inErrore);
    const QStringList dopo = righe();
    EXPECT_GT(dopo.size(), prima.size());
    EXPECT_EQ(dopo.mid(0, prima.size()), prima);
    EXPECT_EQ(finestra.messaggi.size(), 1u);
}

TEST_F(Registrazione, ANewFileThatCannotBeWrittenIsNotLeftHalfMade)
{
    {
        // The 80 separators and the names of one header line already exceed this, so the store
        // fails before any sample.
        FileSizeLimit disco(100); // not even the header fits
        campioni(3);
        InizioRegistrazione();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(finestra.messaggi.size(), 1u);
    // a folder where the file should be is refused, not opened
    std::filesystem::create_directories(file);
    campioni(3);
    PausaRegistrazione();
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A store that died half way left a cut last line: the next store goes on from
// the last whole line, never from the cut one.
TEST_F(Registrazione, AFileCutInsideALineIsMendedBeforeTheNextStore)
{
    campioni(3);
    InizioRegistrazione();
    FineRegistrazione();
    const QStringList intere = righe();
    ASSERT_EQ(intere.size(), 5);
    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray buono = f.readAll();
    f.close();
    // Offset of the first byte of the second header, used to cut the file inside that header.
    const qsizetype finePrimaIntestazione = buono.indexOf('\n') + 1;
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        int righeTenute; // whole lines of the old file left before the new ones
    };
    // Losing the final LF makes the last line incomplete, so 5 lines become 4. A cut in the second
    // header keeps nothing, although the first is whole: both headers are written anew.
    const Caso casi[] = {
        {"cut in a sample line", buono + "       3;   0.450;     ", 5},
        {"cut after a CR", buono.left(buono.size() - 1), 4},
        {"cut in the second header", buono.left(finePrimaIntestazione + 7), 0},
        {"cut in the first header", buono.left(5), 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.contenuto), c.contenuto.size());
        // Closed before the recording opens the same path, so that the bytes are in the file by
        // then.
        f.close();
        campioni(2);
        InizioRegistrazione();
        FineRegistrazione();
        const QStringList l = righe();
        // Two new samples follow the kept lines, giving 7 and 6 lines in the first two cases; the
        // other two have two headers and two samples, 4 lines.
        const int attese = c.righeTenute == 0 ? 2 + 2 : c.righeTenute + 2;
        ASSERT_EQ(l.size(), attese);
        if (c.righeTenute > 0)
            EXPECT_EQ(l.mid(0, c.righeTenute), intere.mid(0, c.righeTenute));
        else
            EXPECT_EQ(l.mid(0, 2), intere.mid(0, 2)) << "the header is written again";
        for (const QString& r : l)
            EXPECT_EQ(r.count(';'), intere[0].count(';')) << "every line has all its fields: " << r.toStdString();
    }
}

TEST_F(Registrazione, ANewFileFollowsTheUmask)
{
    // The mask belongs to the whole process, so it is put back before the assertions, which could
    // leave the test early.
    const mode_t prima = ::umask(027);
    campioni(2);
    InizioRegistrazione();
    FineRegistrazione();
    ::umask(prima);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // 0666 without the bits of 027 is 0640. The mask 0777 removes the file type bits from the
    // mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
} // namespace gasecu::test
