/*
 * Checks how the faults read from a simulated ECU become a text report and a CSV line, and how the
 * finished report is copied to a folder the user names. The page tests drive Diagnostica() on a
 * bench and must let fine() complete a report before reading its file, while the CSV and the copy
 * are ready when their calls return. The interruption tests hand Interruzioni a preparation, the
 * work and a check, and accept only whole files, old or new. The program folder, the language and
 * the ECU identity are globals, so the tests without a bench set them and clear them again.
 */
#include "faults_bench.h"

#include "diagnostics/fault_report.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"
#include "platform/text_codec.h"
#include "shell/language.h"
#include "../platform/temp_folder.h"
#include "../support/interruptions.h"

#include <QFile>

using namespace gasecu;
using namespace gasecu::test;

namespace fs = std::filesystem;

namespace {

// Golden files are found through GASECU_SOURCE_DIR, which must be set for the run. A file that
// does not open is recorded as a failure and the function still returns, because an ASSERT cannot
// be used where a value is returned.
QByteArray atteso(const char* nome)
{
    QFile f(QString::fromLocal8Bit(qgetenv("GASECU_SOURCE_DIR")) + QStringLiteral("/tests/diagnostics/golden/")
            + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

// A file that cannot be read gives a marker text, so it compares unequal to any expected content
// and is not mistaken for an empty file.
QByteArray letto(const fs::path& p) { return readFileWhole(p).value_or(QByteArray("<missing>")); }

// The page opened on an ECU with the three faults, its first read done.
struct ConTreGuasti : BancoErrori {
    explicit ConTreGuasti(const std::string& modello = "QKS", const QString& edizione = QString())
        : BancoErrori(modello, edizione)
    {
        // The faults have to be in the ECU before the page opens, since opening it starts the
        // first read.
        guasti.set(TreGuasti());
        apro();
        EXPECT_TRUE(fine());
        // Requests of that first read are dropped, so the tests count only what their own actions
        // send.
        line.clearRecords();
    }
};

TEST(ReportErrori, UgualeAlFileScrittoAMano)
{
    const struct {
        const char* modello;
        const char* file;
    } casi[] = {{"QKS", "report_qks.txt"}, {"QKA", "report_qka.txt"}};
    for (const auto& c : casi) {
        // A new bench for each model, so the requests counted below belong to this model alone.
        ConTreGuasti b(c.modello);
        // Pressed twice: the second report replaces the first.
        for (int volta = 0; volta < 2; ++volta) {
            Diagnostica().report();
            ASSERT_TRUE(b.fine()) << c.modello;
        }
        EXPECT_EQ(letto(PercorsoReport()), atteso(c.file)) << c.modello;
        const auto r = b.richiesteDiagnosi();
        // One report asks for the list and then for the context of each of the three faults, so
        // two reports make 2 x (1 + 3) = 8 requests. The last one, r[7], is the third fault's
        // context in the second report.
        ASSERT_EQ(r.size(), 8u) << c.modello;
        EXPECT_EQ(r[7], (Bytes{0x17, 0xC1, 0x00})) << c.modello;
        // what was written and where to export it from, in words: neither the
        // program's data folder nor the file's code name
        EXPECT_EQ(b.vista.segnalazione1, b.dfg("Diagnostica", "REPORT_SCRITTO"));
        for (const char* interno : {"DIAGNOSTIC_REPORT", "DIR_ERRORI", "ARCHIVI", "%1"})
            EXPECT_FALSE(b.vista.segnalazione1.contains(QLatin1String(interno))) << b.vista.segnalazione1.toStdString();
        EXPECT_FALSE(b.vista.segnalazione1.contains(TestoPercorso(CartellaProgramma))) << b.vista.segnalazione1.toStdString();
        // The box begins with the first fault although the third was the last one read.
        EXPECT_TRUE(b.vista.contesto.startsWith(QStringLiteral("- P0123 -\r\n"))) << c.modello;
        EXPECT_TRUE(Diagnostica().modoReport());
        // The next grid selection leaves report mode and shows its own row.
        Diagnostica().cambioCella(2);
        ASSERT_TRUE(b.fine());
        EXPECT_FALSE(Diagnostica().modoReport());
        EXPECT_TRUE(b.vista.contesto.startsWith(QStringLiteral("- P1700 -\r\n")));
    }
}

// The report chain stopped by kill -9 at every step of its disk work and at
// random moments: the file is the report before or the whole new one, never
// a header with some of its sections.
TEST(ReportErrori, UnReportInterrottoLasciaQuelloDiPrima)
{
    ConTreGuasti b;
    const QByteArray prima = "15/12/2026\r\nthe report before\r\n";
    const QByteArray nuovo = atteso("report_qks.txt");
    bool visti[2] = {false, false};
    // Puts the earlier report back, so that a run starts from the old content and not from what
    // the run before it left.
    auto prepara = [&] {
        fs::create_directories(CartellaReport());
        ASSERT_TRUE(writeFileWhole(PercorsoReport(), prima));
    };
    auto report = [&] {
        Diagnostica().report();
        // The work can be running in a process that is about to be killed, so a chain that does
        // not finish is told through the exit status. _exit leaves at once, without destructors or
        // exit handlers.
        if (!b.fine())
            ::_exit(3);
    };
    auto controlla = [&](const Interruzione& i) {
        const QByteArray file = letto(PercorsoReport());
        EXPECT_TRUE(file == prima || file == nuovo) << file.toStdString();
        // The comparison is the index: false counts the old report in visti[0], true the new one
        // in visti[1].
        visti[file == nuovo] = true;
        // A run that got to its end has no excuse for the old content.
        if (i.finita) {
            EXPECT_EQ(file, nuovo);
        }
    };
    Interruzioni prova(prepara, report, controlla);
    // With no step to stop at, the checks would pass without testing anything. Both outcomes must
    // also have been seen by now, before the random runs, whose moments cannot be relied on to hit
    // either one.
    EXPECT_GE(prova.aOgniPasso(), 1);
    EXPECT_TRUE(visti[0] && visti[1]);
    prova.aCaso(3);
}

// A chain cut short by the ECU's silence writes nothing and says so: the
// report before stays.
TEST(ReportErrori, UnaCatenaInterrottaLasciaIlReportDiPrimaELoDice)
{
    ConTreGuasti b;
    const QByteArray prima = "15/12/2026\r\nthe report before\r\n";
    fs::create_directories(CartellaReport());
    ASSERT_TRUE(writeFileWhole(PercorsoReport(), prima));
    b.guasti.silentContextReplies = 1; // the first code's context never comes
    Diagnostica().report();
    // The wait is for the message itself, since it is the message that tells a chain cut short
    // from one that completed.
    ASSERT_TRUE(b.loop.runUntil([&] { return b.vista.segnalazione1 == b.dfg("Diagnostica", "REPORT_INTERROTTO"); }, 10000));
    EXPECT_EQ(letto(PercorsoReport()), prima);
}

TEST(ReportErrori, SenzaCodiciSoloLaTestata)
{
    BancoErrori b;
    b.apro();
    ASSERT_TRUE(b.fine());
    Diagnostica().report();
    ASSERT_TRUE(b.fine());
    const QByteArray file = letto(PercorsoReport());
    // Matching the end of the file proves that no section follows the header. An empty fault list
    // still counts as a written report and gets the same message as a full one.
    EXPECT_TRUE(file.endsWith("\r\n\r\nFaults found = 0\r\n")) << file.toStdString();
    // written, said without the program's folder
    EXPECT_EQ(b.vista.segnalazione1, b.dfg("Diagnostica", "REPORT_SCRITTO"));
    EXPECT_FALSE(b.vista.segnalazione1.contains(TestoPercorso(CartellaReport()))) << b.vista.segnalazione1.toStdString();
}

TEST(ReportErrori, FileNonScrivibileLoDiceEFinisceIlReport)
{
    ConTreGuasti b;
    // A folder where the report should go: it can be neither removed nor replaced.
    fs::create_directories(PercorsoReport() / "occupied");
    Diagnostica().report();
    ASSERT_TRUE(b.fine());
    // Exactly one message: the failure is not repeated for the remaining faults.
    ASSERT_EQ(b.finestra.messaggi.size(), 1u);
    EXPECT_TRUE(b.finestra.messaggi[0].testo.contains(TestoPercorso(PercorsoReport())))
        << b.finestra.messaggi[0].testo.toStdString();
    EXPECT_TRUE(b.finestra.messaggi[0].testo.contains(LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.75")))
        << "the cause: " << b.finestra.messaggi[0].testo.toStdString();
    EXPECT_EQ(b.finestra.messaggi[0].stile, 48);
    EXPECT_FALSE(Diagnostica().modoReport());
    // The list is shown and its first context read once, as a plain read.
    EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{{0x18, 0x00, 0xFF, 0x00}, {0x17, 0x01, 0x23}}));
    EXPECT_EQ(b.vista.righe.size(), 3u);
    EXPECT_TRUE(b.vista.pagina);
    // The failed write must not cost the connection: it is still up after a further stretch of
    // virtual time, and no 0x81 request, which starts communication in KWP2000, was needed to keep
    // it so.
    b.loop.advance(3000);
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(b.conta({0x81}), 0);
}

// A disk that cannot take the report is told as a full disk, with the file;
// the report before stays.
TEST(ReportErrori, UnDiscoPienoLoDiceConIlFile)
{
    ConTreGuasti b;
    const QByteArray prima = "15/12/2026\r\nthe report before\r\n";
    ASSERT_TRUE(createFolders(PercorsoReport().parent_path()));
    ASSERT_TRUE(writeFileWhole(PercorsoReport(), prima));
    {
        // Inside this block a file cannot grow past 64 bytes, which the new report exceeds and the
        // 31 bytes of the earlier one do not. The limit ends with the block, before the results
        // are examined.
        FileSizeLimit disco{rlim_t(64)};
        Diagnostica().report();
        ASSERT_TRUE(b.fine());
    }
    ASSERT_EQ(b.finestra.messaggi.size(), 1u);
    const QString& testo = b.finestra.messaggi[0].testo;
    const QString pieno = LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.61");
    // An empty text is contained in every string, so without this check the search for the cause
    // would pass even if the language had no such entry.
    ASSERT_FALSE(pieno.isEmpty());
    EXPECT_TRUE(testo.contains(TestoPercorso(PercorsoReport())) && testo.contains(pieno)) << testo.toStdString();
    EXPECT_FALSE(testo.contains("YYY")) << testo.toStdString();
    EXPECT_EQ(letto(PercorsoReport()), prima);
}

TEST(CsvErrori, DuePressioniDueRighe)
{
    // The CSV belongs to the RVM edition, so the bench is opened with it. The lines come from the
    // faults already read, and no report has to be made first.
    ConTreGuasti b("QKS", QStringLiteral("RVM"));
    Diagnostica().esportoCSV();
    Diagnostica().esportoCSV();
    // Each press appends a line at once, so the file is compared without waiting for the loop.
    EXPECT_EQ(letto(PercorsoCSV()), atteso("report_qks.csv"));
    // Unlike the report's message, this one does name the folder, put in place of %1, but still
    // not the report's code name.
    EXPECT_EQ(b.vista.segnalazione1, b.dfg("Diagnostica", "CSV_SCRITTO")
                                         .replace(QStringLiteral("%1"), TestoPercorso(PercorsoCSV().parent_path())));
    EXPECT_FALSE(b.vista.segnalazione1.contains(QStringLiteral("DIAGNOSTIC_REPORT"))) << b.vista.segnalazione1.toStdString();
}

// The report and then its CSV line, stopped by kill -9 at every step of their
// disk work and at random moments, then the start's clearing: each file is the
// one before or the whole new one, the CSV never ahead of its report, and
// nothing else left in their folders.
TEST(CsvErrori, UnReportEIlSuoCsvInterrottiLascianoFileInteri)
{
    ConTreGuasti b("QKS", QStringLiteral("RVM"));
    const QByteArray reportPrima = "15/12/2026\r\nthe report before\r\n";
    const QByteArray csvPrima = "\xEF\xBB\xBF 1;line before;\r\n";
    auto prepara = [&] {
        // Removing the whole tree also takes away temporaries a killed run left, which would
        // otherwise be blamed on the next one.
        fs::remove_all(CartellaProgramma / "ARCHIVI");
        fs::create_directories(CartellaReport());
        fs::create_directories(PercorsoCSV().parent_path());
        ASSERT_TRUE(writeFileWhole(PercorsoReport(), reportPrima));
        ASSERT_TRUE(writeFileWhole(PercorsoCSV(), csvPrima));
    };
    // The order matters: the CSV line is written only after its report is complete, which is what
    // lets the check below forbid a new CSV beside an old report.
    auto lavoro = [&] {
        Diagnostica().report();
        if (!b.fine())
            ::_exit(3);
        Diagnostica().esportoCSV();
    };
    // One undisturbed run supplies the reference contents. The golden CSV would not do, because
    // here the new line follows an earlier one that must be kept.
    prepara();
    lavoro();
    const QByteArray reportNuovo = letto(PercorsoReport()), csvNuovo = letto(PercorsoCSV());
    ASSERT_NE(reportNuovo, reportPrima);
    ASSERT_TRUE(csvNuovo.startsWith(csvPrima) && csvNuovo.size() > csvPrima.size());
    bool visti[3] = {false, false, false};
    auto controlla = [&](const Interruzione& i) {
        // Stands for the clearing at the next start, so it has to come before the folders are
        // searched for strays.
        removeLeftovers(CartellaProgramma);
        const QByteArray report = letto(PercorsoReport()), csv = letto(PercorsoCSV());
        EXPECT_TRUE(report == reportPrima || report == reportNuovo) << report.toStdString();
        EXPECT_TRUE(csv == csvPrima || csv == csvNuovo) << csv.toStdString();
        EXPECT_FALSE(csv == csvNuovo && report == reportPrima) << "a CSV line for a report never written";
        // The sum counts the finished files: 0 for none, 1 for the report alone, 2 for both. A CSV
        // alone would also give 1, but the expectation above has already ruled it out.
        visti[(report == reportNuovo) + (csv == csvNuovo)] = true;
        if (i.finita) {
            EXPECT_EQ(csv, csvNuovo);
        }
        for (const fs::path& cartella : {CartellaReport(), PercorsoCSV().parent_path()})
            for (const auto& e : fs::directory_iterator(cartella))
                EXPECT_TRUE(e.path() == PercorsoReport() || e.path() == PercorsoCSV()) << e.path() << " left behind";
    };
    Interruzioni prova(prepara, lavoro, controlla);
    // Two files are written, so there must be at least two places to stop, and all three stages
    // have to turn up among them.
    EXPECT_GE(prova.aOgniPasso(), 2);
    EXPECT_TRUE(visti[0] && visti[1] && visti[2]);
    prova.aCaso(3);
}

// A CSV an older version wrote in Windows-1252 goes on as UTF-8, its old
// lines turned over, behind one byte order mark.
TEST(CsvErrori, UnVecchioFileWindowsDiventaUTF8)
{
    ConTreGuasti b("QKS", QStringLiteral("RVM"));
    // The accented letter is what shows the conversion: it is the single byte E8 in Windows-1252
    // and the two bytes C3 A8 in UTF-8. This old file has no byte order mark.
    const QByteArray vecchia = toWindows1252(QStringLiteral(" ;officina è;\r\n"));
    fs::create_directories(PercorsoCSV().parent_path());
    ASSERT_TRUE(writeFileWhole(PercorsoCSV(), vecchia));
    Diagnostica().esportoCSV();
    const QByteArray file = letto(PercorsoCSV());
    // The expected new line is the golden file's first line without the 3-byte mark, since the
    // converted file already has its own in front. Splitting takes the line feed away, so it is
    // put back.
    const QByteArray nuova = atteso("report_qks.csv").mid(3).split('\n').first() + '\n';
    EXPECT_EQ(file, "\xEF\xBB\xBF" + QStringLiteral(" ;officina è;\r\n").toUtf8() + nuova);
}

TEST(CsvErrori, SoloNellEdizioneRVMEMaiMezzaRiga)
{
    {
        ConTreGuasti b;
        Diagnostica().esportoCSV();
        EXPECT_FALSE(fs::exists(PercorsoCSV()));
    }
    ConTreGuasti b("QKS", QStringLiteral("RVM"));
    // A file where the folder should be: nothing can be written.
    fs::create_directories(CartellaProgramma / "ARCHIVI");
    ASSERT_TRUE(writeFileWhole(CartellaProgramma / "ARCHIVI" / "DIR_CSV", "x"));
    Diagnostica().esportoCSV();
    EXPECT_EQ(b.vista.segnalazione1, b.lfg("SEGNALAZIONI", "ERRORE_CSV_DIAGNOSI"));
    // The obstacle is left as it was: a failed export neither deletes nor overwrites what stands
    // in its way.
    EXPECT_EQ(letto(CartellaProgramma / "ARCHIVI" / "DIR_CSV"), QByteArray("x"));
}

TEST(CsvErrori, TestiDellaCentralinaNonSpezzanoLaRiga)
{
    // No bench is used here, so the two globals the line is built from are emptied first and again
    // at the end, to keep these texts out of other tests.
    IdentificazioneCentralina = {};
    ConfigurazioneCentralina = {};
    // Separators and line breaks inside a text become one blank each and the field is then padded:
    // "41;26\r\n0001" turns into "41 26  0001", 11 characters, and is filled to 14.
    IdentificazioneCentralina.CodiceCentralina = QStringLiteral("41;26\r\n0001");
    IdentificazioneCentralina.NumeroSerie = QStringLiteral("SN;1");
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("Q;S");
    const QString riga = RigaCSV({QStringLiteral("P0123")}, QStringLiteral("1"), QDate(2026, 12, 15));
    // The 26 semicolons are separators alone. The three hidden in the ECU's texts would bring the
    // count to 29 if they got through.
    EXPECT_EQ(riga.count(QLatin1Char(';')), 26) << riga.toStdString();
    EXPECT_FALSE(riga.contains(QLatin1Char('\r')) || riga.contains(QLatin1Char('\n')));
    EXPECT_TRUE(riga.startsWith(QStringLiteral(" ;41 26  0001   ;Q S;-1;"))) << riga.toStdString();
    EXPECT_TRUE(riga.contains(QStringLiteral(";SN 1       ;")));
    EXPECT_TRUE(riga.endsWith(QStringLiteral(";-1-23:59;-1-23:59;-1/-1;           ;           ;     ;15/12/2026; ; ; ;1;P0123 ;")))
        << riga.toStdString();
    IdentificazioneCentralina = {};
    ConfigurazioneCentralina = {};
}

// ---- the copy of the report ------------------------------------------------------

struct Esportazione : ::testing::Test {
    QTemporaryDir cartella;
    fs::path radice;
    // The accented letter makes the report more than plain ASCII, so a copy that changed the
    // encoding would not match byte for byte.
    const QByteArray report = toWindows1252(QStringLiteral("15/12/2026\r\nreport è\r\n"));
    void SetUp() override
    {
        radice = fs::path(cartella.path().toStdString());
        // The report's path is derived from this global, so it must be set before the folder is
        // created and the file written.
        CartellaProgramma = radice / "program";
        fs::create_directories(CartellaReport());
        ASSERT_TRUE(writeFileWhole(PercorsoReport(), report));
    }
    void TearDown() override { CartellaProgramma.clear(); }
    QString testo(const fs::path& p) const { return QString::fromStdString(p.string()); }
};

TEST_F(Esportazione, LaCartellaDelReportSottoOgniGrafiaERifiutata)
{
    fs::create_symlink(CartellaReport(), radice / "link");
    const fs::path rep = CartellaReport();
    // Copying the report into its own folder would put the copy over its source, so the folder has
    // to be recognised however it is written: with trailing slashes, blanks around it, another
    // case, a way through ".." or a symbolic link.
    const QString grafie[] = {
        testo(rep),
        testo(rep) + QStringLiteral("/"),
        testo(rep) + QStringLiteral("/."),
        testo(rep) + QStringLiteral("//"),
        QStringLiteral("  ") + testo(rep) + QStringLiteral("  "),
        testo(CartellaProgramma) + QStringLiteral("/archivi/Dir_Errori"),
        testo(CartellaProgramma) + QStringLiteral("/ARCHIVI/../ARCHIVI/DIR_ERRORI"),
        testo(radice / "link"),
        testo(radice / "link") + QStringLiteral("/"),
    };
    for (const QString& g : grafie) {
        const EsitoEsportazione e = EsportoReport(g);
        EXPECT_EQ(e.tipo, EsitoEsportazione::CartellaNonValida) << g.toStdString();
        EXPECT_EQ(e.chiave(), QStringLiteral("SEGNALAZIONE.1"));
        EXPECT_EQ(letto(PercorsoReport()), report) << g.toStdString();
    }
    // The spelling in another case was refused before any folder was made for it.
    EXPECT_FALSE(fs::exists(CartellaProgramma / "archivi"));
}

TEST_F(Esportazione, CopiaSostituisceECreaLeCartelle)
{
    const fs::path nuova = radice / "usb" / "a" / "b";
    const fs::path esistente = radice / "old";
    fs::create_directories(esistente);
    ASSERT_TRUE(writeFileWhole(esistente / "DIAGNOSTIC_REPORT.TXT", "earlier export"));
    // The first folder lacks several levels and the second already holds a copy under the same
    // name. Both must end with just the new copy and no temporary beside it.
    for (const fs::path& d : {nuova, esistente}) {
        const EsitoEsportazione e = EsportoReport(testo(d));
        EXPECT_EQ(e.tipo, EsitoEsportazione::Fatto) << d;
        EXPECT_EQ(e.sezione(), QStringLiteral("EsportaReport"));
        EXPECT_EQ(e.chiave(), QStringLiteral("SEGNALAZIONE.0"));
        EXPECT_EQ(letto(d / "DIAGNOSTIC_REPORT.TXT"), report) << d;
        for (const auto& voce : fs::directory_iterator(d))
            EXPECT_EQ(voce.path().filename(), "DIAGNOSTIC_REPORT.TXT") << "left over: " << voce.path();
    }
    EXPECT_EQ(letto(PercorsoReport()), report);
}

TEST_F(Esportazione, SenzaReportOCartellaImpossibile)
{
    fs::remove(PercorsoReport());
    const EsitoEsportazione nessuno = EsportoReport(testo(radice / "usb"));
    EXPECT_EQ(nessuno.tipo, EsitoEsportazione::NessunReport);
    EXPECT_EQ(nessuno.chiave(), QStringLiteral("SEGNALAZIONE.4"));
    // With no report to copy, nothing is left at the destination that could pass for one.
    EXPECT_FALSE(fs::exists(radice / "usb" / "DIAGNOSTIC_REPORT.TXT"));

    // The report is put back so that the next two results depend on the folder alone: one path
    // runs through a plain file, the other is blank and is answered with Nulla rather than as an
    // invalid folder.
    ASSERT_TRUE(writeFileWhole(PercorsoReport(), report));
    ASSERT_TRUE(writeFileWhole(radice / "file", "not a folder"));
    EXPECT_EQ(EsportoReport(testo(radice / "file" / "sub")).tipo, EsitoEsportazione::CartellaNonValida);
    EXPECT_EQ(EsportoReport(QStringLiteral("   ")).tipo, EsitoEsportazione::Nulla);
    EXPECT_EQ(letto(radice / "file"), QByteArray("not a folder"));
}

// Everything in folder but the copy itself.
std::vector<std::string> altriFile(const fs::path& cartella)
{
    std::vector<std::string> altri;
    for (const auto& voce : fs::directory_iterator(cartella))
        if (voce.path().filename() != "DIAGNOSTIC_REPORT.TXT")
            altri.push_back(voce.path().filename().string());
    return altri;
}

// The export stopped by kill -9 at every step of its disk work and at random
// moments: the fitter's folder holds the earlier copy or the whole new one,
// anything else there is a marked temporary, and the next export clears it.
TEST_F(Esportazione, UnaCopiaInterrottaLasciaQuellaDiPrimaOQuellaNuova)
{
    const fs::path usb = radice / "usb";
    const QByteArray prima = "earlier export";
    bool visti[2] = {false, false};
    auto prepara = [&] {
        // Starting from an empty folder keeps a temporary of one killed run from being counted
        // against the next.
        fs::remove_all(usb);
        fs::create_directories(usb);
        ASSERT_TRUE(writeFileWhole(usb / "DIAGNOSTIC_REPORT.TXT", prima));
    };
    auto copia = [&] {
        if (EsportoReport(testo(usb)).tipo != EsitoEsportazione::Fatto)
            ::_exit(3);
    };
    auto controlla = [&](const Interruzione& i) {
        const QByteArray file = letto(usb / "DIAGNOSTIC_REPORT.TXT");
        EXPECT_TRUE(file == prima || file == report) << file.toStdString();
        visti[file == report] = true;
        // A temporary may survive the kill, but its name must be one isLeftoverName recognises,
        // because that is how it can be told from the user's own files.
        for (const std::string& altro : altriFile(usb))
            EXPECT_TRUE(isLeftoverName(altro)) << "an unmarked temporary: " << altro;
        if (i.finita) {
            EXPECT_EQ(file, report);
        }
        // This export changes the folder, so it comes after the state left by the kill has been
        // examined.
        EXPECT_EQ(EsportoReport(testo(usb)).tipo, EsitoEsportazione::Fatto);
        EXPECT_EQ(letto(usb / "DIAGNOSTIC_REPORT.TXT"), report);
        EXPECT_EQ(altriFile(usb), std::vector<std::string>{}) << "the next export leaves only the copy";
    };
    Interruzioni prova(prepara, copia, controlla);
    EXPECT_GE(prova.aOgniPasso(), 2) << "the copy is written through the program's whole-file write";
    EXPECT_TRUE(visti[0] && visti[1]);
    prova.aCaso(3);
    EXPECT_EQ(letto(PercorsoReport()), report);
}

// The copy counts as made only once it is on the disk: the temporary's data is
// synced before the rename, the folder after it.
TEST_F(Esportazione, LaCopiaEsulDiscoPrimaDiEssereFatta)
{
    const fs::path usb = radice / "usb";
    fs::create_directories(usb);
    std::vector<std::pair<SyncKind, fs::path>> sync;
    // Syncing is a global switch, so its earlier state is kept and put back after the export.
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind k, const fs::path& p) {
        sync.push_back({k, p});
        // The content is read at the very moment of the folder's sync; looking only after the
        // export could not show which of rename and sync came first.
        if (k == SyncKind::Folder) {
            EXPECT_EQ(letto(usb / "DIAGNOSTIC_REPORT.TXT"), report) << "the folder is synced after the rename";
        }
    });
    const EsitoEsportazione e = EsportoReport(testo(usb));
    // The watcher holds references to this test's locals, so it is removed before the ASSERT below
    // can leave the function early.
    setSyncWatcher({});
    setWritesSynced(prima);
    EXPECT_EQ(e.tipo, EsitoEsportazione::Fatto);
    ASSERT_EQ(sync.size(), 2u);
    EXPECT_EQ(sync[0].first, SyncKind::File);
    // The temporary is made in the destination folder itself, so the rename stays within one file
    // system and replaces the earlier copy in a single step.
    EXPECT_EQ(sync[0].second.parent_path(), usb);
    EXPECT_TRUE(isLeftoverName(sync[0].second.filename().string())) << sync[0].second;
    EXPECT_EQ(sync[1], std::make_pair(SyncKind::Folder, usb));
}

// A disk that cannot take the copy: the earlier copy stays whole, no temporary
// is left, and the fitter is told why in the language's words.
TEST_F(Esportazione, UnDiscoPienoLasciaLaCopiaDiPrimaELoDice)
{
    LinguaCorrente = QStringLiteral("ENGLISH");
    // The error texts are read from the program folder, so the language file is copied there.
    // GASECU_DATA_DIR must be set, since a path cannot be built from a null pointer.
    fs::copy_file(fs::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG", CartellaProgramma / "ENGLISH.LFG");
    const fs::path usb = radice / "usb";
    fs::create_directories(usb);
    ASSERT_TRUE(writeFileWhole(usb / "DIAGNOSTIC_REPORT.TXT", "earlier"));
    EsitoEsportazione e;
    {
        // One byte less than the report needs is the tightest limit that still fails: even when
        // only the last byte does not fit, the earlier copy must stay.
        FileSizeLimit disco{rlim_t(report.size() - 1)};
        e = EsportoReport(testo(usb));
    }
    EXPECT_EQ(e.tipo, EsitoEsportazione::ErroreFile);
    EXPECT_EQ(e.numeroErrore, 61);
    const QString pieno = LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.61");
    ASSERT_FALSE(pieno.isEmpty());
    EXPECT_EQ(e.testo(), pieno);
    EXPECT_EQ(letto(usb / "DIAGNOSTIC_REPORT.TXT"), QByteArray("earlier"));
    EXPECT_EQ(altriFile(usb), std::vector<std::string>{});
    EXPECT_EQ(letto(PercorsoReport()), report);

    // A cause without a numbered text follows the page's own words.
    EsitoEsportazione solaLettura;
    solaLettura.tipo = EsitoEsportazione::AltroErrore;
    solaLettura.causa = EROFS;
    EXPECT_EQ(solaLettura.testo(), LeggoTestoLingua("EsportaReport", "SEGNALAZIONE.3") + QStringLiteral(" ")
                                       + LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.SOLA_LETTURA"));
    // TearDown clears only the program folder, so the language is reset here.
    LinguaCorrente.clear();
}

TEST(EsportazioneTesti, InizioCopiaConIlPercorso)
{
    QTemporaryDir cartella;
    CartellaProgramma = fs::path(cartella.path().toStdString());
    LinguaCorrente = QStringLiteral("ENGLISH");
    fs::copy_file(fs::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG", CartellaProgramma / "ENGLISH.LFG");
    const QString t = LeggoTestoLingua(QStringLiteral("EsportaReport"), QStringLiteral("SEGNALAZIONE.2"));
    const int x = t.indexOf(QStringLiteral("XXX"));
    ASSERT_GE(x, 0);
    // The path takes the place of the three characters XXX. The text on either side is trimmed and
    // joined with one blank, so spacing in the language file cannot double up.
    EXPECT_EQ(TestoInizioEsportazione(),
              t.left(x).trimmed() + QLatin1Char(' ') + TestoPercorso(PercorsoReport()) + QLatin1Char(' ')
                  + t.mid(x + 3).trimmed());
    // There is no fixture to do it here, and the temporary folder disappears with this test, so
    // both globals are cleared by hand.
    CartellaProgramma.clear();
    LinguaCorrente.clear();
}

} // namespace
