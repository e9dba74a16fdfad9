// The vehicle cards in the acquisition archive and the recording files filed
// under them, on a real archive file and a real disk.
#include "pages/recording/vehicle_cards.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"

#include "sensordb/sensor_database.h"
#include "shell/disk_fault.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "../support/interruptions.h"

#include <fstream>
#include <set>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a new archive in its own temporary folder and keeps it open for the test body.
// The functions under test work on that one open archive, so tests that hand the work to another
// process close it first and open it again to look at the result.
struct Schede : ::testing::Test {
    QTemporaryDir dir;
    fs::path cartella;

    void SetUp() override
    {
        cartella = fs::path(dir.path().toStdString());
        // Set before AproSchede, which finds the archive below the program folder.
        CartellaProgramma = cartella;
        ASSERT_TRUE(AproSchede());
    }
    void TearDown() override
    {
        // Closed while the temporary folder still exists: dir is destroyed after TearDown and
        // takes the archive file with it.
        ChiudoSchede();
        CartellaProgramma.clear();
    }
    static SchedaVeicolo scheda(const QString& marca, const QString& modello, const QString& file,
                                const QString& note = {})
    {
        SchedaVeicolo s;
        s[CampoMarca] = marca;
        s[CampoModello] = modello;
        s[CampoFile] = file;
        s[7] = note;
        return s;
    }
    // A card with its recording on disk.
    fs::path registrata(const QString& marca, const QString& modello, const QString& file, const std::string& byte)
    {
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(SalvoScheda(scheda(marca, modello, file)));
        // The identifier is upper-cased as SalvoScheda does, while brand and model stay as given.
        // With "a1" the file is A1.ACQ, so the recording is where the card looks for it.
        const fs::path p = CartellaDatiArchivio() / marca.toStdString() / modello.toStdString() /
                           (file.toUpper().toStdString() + ".ACQ");
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << byte;
        return p;
    }
    static std::string leggo(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static QStringList elenco(const QString& b, const QString& m)
    {
        QStringList l;
        // The row's fixed-width padding is trimmed, so a card reads as "FIAT/Panda/P1".
        for (const RigaSchede& r : FiltroSchede(b, m))
            l << r.marca.trimmed() + "/" + r.modello.trimmed() + "/" + r.file;
        return l;
    }
};

TEST_F(Schede, StoreReplacesTheCardOfTheSameKeyInAnyCase)
{
    ASSERT_TRUE(SalvoScheda(scheda("Fiat", "Punto", "ab12cd", "first")));
    // The trailing blanks and the different case are deliberate: neither is part of the key.
    const auto s = CercoScheda("FIAT  ", "punto", "AB12CD ");
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)[CampoFile], "AB12CD") << "the identifier is stored upper-cased";
    EXPECT_EQ((*s)[7], "first");
    EXPECT_EQ((*s)[2], "") << "a missing value reads empty";
    // The same key in a third spelling. The count further down stays at 1 because this replaces
    // the first card instead of standing beside it.
    ASSERT_TRUE(SalvoScheda(scheda("FIAT", "PUNTO", "Ab12Cd", "second")));
    EXPECT_EQ((*CercoScheda("fiat", "punto", "ab12cd"))[7], "second");
    EXPECT_EQ(FiltroSchede("", "").size(), 1u) << "replaced, not added";
    EXPECT_EQ(*PercorsoRegistrazioneScheda("Fiat", "Punto", "ab12cd"),
              cartella / "ARCHIVI" / "DIR_DATI" / "Fiat" / "Punto" / "AB12CD.ACQ");
}

TEST_F(Schede, StoreRefusesWhatTheColumnsOrTheDiskCannotTake)
{
    // The three length cases are each one past their limit: 51 letters for the brand, 11 for the
    // identifier, 301 for the notes. The other cases would give a blank key, a path outside the
    // card's folder or a character the store does not accept.
    struct Caso {
        const char* nome;
        SchedaVeicolo s;
    } casi[] = {
        {"blank identifier", scheda("Fiat", "Punto", "  ")},
        {"brand longer than 50", scheda(QString(51, 'A'), "Punto", "X")},
        {"identifier longer than 10", scheda("Fiat", "Punto", "ABCDEFGHIJK")},
        {"notes longer than 300", scheda("Fiat", "Punto", "X", QString(301, 'n'))},
        {"a path in the model", scheda("Fiat", "../../x", "X")},
        {"a slash in the identifier", scheda("Fiat", "Punto", "a/b")},
        {"an accented letter", scheda("Citroën", "C3", "X")},
    };
    for (const Caso& c : casi) {
        // Declared inside the loop, so a text left by an earlier case cannot pass for this one's.
        QString errore;
        EXPECT_FALSE(SalvoScheda(c.s, &errore)) << c.nome;
        EXPECT_FALSE(errore.isEmpty()) << c.nome;
    }
    EXPECT_TRUE(FiltroSchede("", "").empty());
    EXPECT_FALSE(PercorsoRegistrazioneScheda("Fiat", "..", "X"));
    // Blanks, brackets, hyphens and underscores are accepted, which shows the check does not
    // simply refuse everything but letters and digits.
    EXPECT_TRUE(SalvoScheda(scheda("Fiat", "Punto (188) [1-2]", "X_1-2")));
}

TEST_F(Schede, FilterListsEveryCardOfBothPrefixes)
{
    // The set mixes FIAT with Fiat and puts Uno beside Panda, so a listing that compared case, or
    // stopped at the first model that did not match, would lose rows.
    for (auto [b, m, f] : {std::tuple{"FIAT", "Panda", "P1"}, {"FIAT", "Uno", "U1"}, {"FORD", "Puma", "F1"},
                           {"Fiat", "Punto", "P2"}, {"Opel", "Astra", "O1"}})
        ASSERT_TRUE(SalvoScheda(scheda(b, m, f)));
    // a card without a model, as an older archive may hold
    ASSERT_TRUE(ArchivioAcquisizioni->exec("INSERT INTO DATI (MARCA, MODELLO, FILE) VALUES ('FIAT', '  ', 'Z')"));
    EXPECT_EQ(elenco("F", "P"), QStringList({"FIAT/Panda/P1", "Fiat/Punto/P2", "FORD/Puma/F1"}))
        << "a brand's other model does not end the list";
    EXPECT_EQ(elenco("fi", ""), QStringList({"FIAT/Panda/P1", "Fiat/Punto/P2", "FIAT/Uno/U1"}))
        << "both spellings of the brand, the card without a model left out";
    // Six rows are in the table, but the one with a blank model is not listed even when both
    // prefixes are empty.
    EXPECT_EQ(elenco("", "").size(), 5);
    EXPECT_TRUE(elenco("X", "").isEmpty());
    // A row is two columns of 50 characters, brand then model, each filled up with blanks.
    EXPECT_EQ(FiltroSchede("fi", "").front().testo(), QString("FIAT").leftJustified(50) + QString("Panda").leftJustified(50));
    EXPECT_EQ(FiltroSchede("fi", "pu").front().testo().left(4), "FIAT") << "rows show the brand upper-cased";
}

TEST_F(Schede, DeleteRemovesCardsFilesAndTheFoldersLeftEmpty)
{
    registrata("Fiat", "Punto", "A1", "a1");
    registrata("Fiat", "Panda", "B1", "b1");
    registrata("Fiat", "Panda", "B2", "b2");
    // NOTE.TXT sits beside K1.ACQ, so the folder Ford/Ka is not empty once its recording has gone.
    const fs::path stray = registrata("Ford", "Ka", "K1", "k1").parent_path() / "NOTE.TXT";
    std::ofstream(stray) << "kept";
    ASSERT_TRUE(SalvoScheda(scheda("Opel", "Corsa", "NOFILE"))); // a card stored without a recording
    // The same card and file are stored again, which replaces both, just to obtain the path of
    // B2.ACQ.
    const fs::path sola = registrata("Fiat", "Panda", "B2", "b2");
    fs::permissions(sola, fs::perms::owner_read); // read-only

    // the rows come upper-cased from the list, as the page has them
    const QStringList falliti = CancelloSchede({{"FIAT", "Punto", "A1"}, {"FIAT", "Panda", "B2"}, {"FORD", "Ka", "K1"},
                                                {"OPEL", "Corsa", "NOFILE"}, {"GONE", "Card", "X"}});
    EXPECT_TRUE(falliti.isEmpty()) << falliti.join('\n').toStdString();
    const fs::path dati = CartellaDatiArchivio();
    EXPECT_FALSE(fs::exists(dati / "Fiat" / "Punto")) << "the model folder left empty goes";
    EXPECT_FALSE(fs::exists(sola));
    EXPECT_TRUE(fs::exists(dati / "Fiat" / "Panda" / "B1.ACQ"));
    EXPECT_TRUE(fs::exists(stray)) << "a folder that still holds a file stays";
    EXPECT_EQ(elenco("", ""), QStringList({"Fiat/Panda/B1"}));
    // a brand folder that is a link to elsewhere is never followed
    const fs::path altrove = cartella / "elsewhere" / "Ka";
    // The target is outside the data folder and holds a file named like the card's recording. If
    // the delete followed the link, that file would be lost.
    fs::create_directories(altrove);
    std::ofstream(altrove / "L1.ACQ") << "other";
    fs::create_directory_symlink(cartella / "elsewhere", dati / "Lancia");
    ASSERT_TRUE(SalvoScheda(scheda("Lancia", "Ka", "L1")));
    fs::create_directories(cartella / "elsewhere" / "Empty");
    ASSERT_TRUE(SalvoScheda(scheda("Lancia", "Empty", "E1")));
    CancelloSchede({{"LANCIA", "Ka", "L1"}, {"Lancia", "Empty", "E1"}});
    EXPECT_TRUE(fs::exists(altrove / "L1.ACQ"));
    EXPECT_TRUE(fs::exists(cartella / "elsewhere" / "Empty")) << "an empty folder behind the link stays";
    EXPECT_TRUE(fs::is_symlink(dati / "Lancia"));
    EXPECT_FALSE(CercoScheda("Lancia", "Ka", "L1")) << "the card itself goes";
    // fs::remove on a link takes the link away and not what it points to. With it gone, B1 is the
    // last recording left in the data folder.
    fs::remove(dati / "Lancia");
    CancelloSchede({{"FIAT", "Panda", "B1"}});
    // Deleting B1 empties Panda and then Fiat, so both go. The climb stops at the data folder,
    // which stays although it is empty.
    EXPECT_FALSE(fs::exists(dati / "Fiat")) << "the brand folder goes with its last model";
    EXPECT_TRUE(fs::exists(dati));
}

TEST_F(Schede, ACardThatCannotBeDeletedKeepsItsRecordingAndIsNamed)
{
    const fs::path punto = registrata("Fiat", "Punto", "A1", "a1");
    const fs::path panda = registrata("Fiat", "Panda", "B1", "b1");
    // the archive refuses to drop one card, as a damaged or locked row would
    ASSERT_TRUE(ArchivioAcquisizioni->exec("CREATE TRIGGER tengo BEFORE DELETE ON DATI WHEN old.FILE = 'B1' "
                                           "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    std::vector<int> avanzamento;
    const QStringList falliti =
        CancelloSchede({{"Fiat", "Punto", "A1"}, {"Fiat", "Panda", "B1"}}, [&](int n) { avanzamento.push_back(n); });
    // A failed card is named by brand, model and identifier with blanks between them, ready to be
    // shown.
    EXPECT_EQ(falliti, QStringList({"Fiat Panda B1"}));
    // The refusal of one card does not hold back the others: A1 goes with its recording.
    EXPECT_FALSE(fs::exists(punto));
    EXPECT_EQ(leggo(panda), "b1") << "its card is still there, so its recording stays";
    EXPECT_EQ(elenco("", ""), QStringList({"Fiat/Panda/B1"}));
    ASSERT_FALSE(avanzamento.empty());
    // The last progress value is 2, the number of cards asked for, so the refused card is counted
    // as dealt with too.
    EXPECT_EQ(avanzamento.back(), 2);
}

// The ticked cards and their recordings go together, whatever moment the
// program is stopped at: once the archive is opened again each card is there
// with its recording, or gone with it, and nothing of the delete is left.
TEST_F(Schede, AnInterruptedDeleteLeavesEachCardWithItsRecording)
{
    struct Carta {
        const char* marca;
        const char* modello;
        const char* file;
        bool spuntata;
    };
    // Ticked and unticked cards are mixed: Punto holds one of each, Ka holds two ticked ones, and
    // Corsa is left alone. That gives four cards to delete and two that have to survive every
    // stop.
    const Carta carte[] = {{"Fiat", "Punto", "A1", true},  {"Fiat", "Punto", "A2", false}, {"Fiat", "Panda", "B1", true},
                           {"Ford", "Ka", "K1", true},     {"Ford", "Ka", "K2", true},     {"Opel", "Corsa", "C1", false}};
    std::vector<RigaSchede> spuntate;
    // The brand is upper-cased as the page's list gives it, while the folder on disk keeps its
    // stored spelling.
    for (const Carta& c : carte)
        if (c.spuntata)
            spuntate.push_back({QString(c.marca).toUpper(), c.modello, c.file});
    auto prepara = [&] {
        ChiudoSchede();
        // The archive is rebuilt from nothing each time, since the previous run may have been
        // stopped at any point. It is closed first so that no open file is deleted under it.
        fs::remove_all(cartella / "ARCHIVI");
        ASSERT_TRUE(AproSchede());
        for (const Carta& c : carte)
            registrata(c.marca, c.modello, c.file, std::string("rec ") + c.file);
        ChiudoSchede(); // the child opens its own connection
    };
    // Runs in the child process that gets stopped. _exit ends it at once with a status of its own,
    // without running the parent's copied cleanup code.
    auto lavora = [&] {
        if (!AproSchede() || !CancelloSchede(spuntate).isEmpty())
            ::_exit(3);
        ChiudoSchede();
    };
    // The first entry is set when the ticked cards were all found, the second when none were. Both
    // have to occur, otherwise every stop fell on the same side of the commit.
    bool visti[2] = {false, false};
    auto controlla = [&](const Interruzione& i) {
        // Opening the archive is part of what is tested: a delete stopped halfway has to be
        // settled by the time AproSchede returns.
        ASSERT_TRUE(AproSchede());
        int rimaste = 0;
        for (const Carta& c : carte) {
            SCOPED_TRACE(c.file);
            const fs::path p = CartellaDatiArchivio() / c.marca / c.modello / (std::string(c.file) + ".ACQ");
            const bool scheda = CercoScheda(c.marca, c.modello, c.file).has_value();
            EXPECT_EQ(scheda, fs::exists(p)) << "a card without its recording, or a recording without its card";
            if (scheda) {
                EXPECT_EQ(leggo(p), std::string("rec ") + c.file);
            }
            // An unticked card has to be present whatever the moment of the stop.
            EXPECT_TRUE(scheda || c.spuntata);
            rimaste += c.spuntata && scheda;
        }
        // With four ticked cards the count may be 0 or 4. A value such as 2 would mean the cards
        // were deleted one by one instead of together.
        EXPECT_TRUE(rimaste == 0 || rimaste == int(spuntate.size())) << "part of the delete stands";
        visti[rimaste == 0] = true;
        if (i.finita) {
            EXPECT_EQ(rimaste, 0);
        }
        // Only the data folder and names beginning with ARCHDATI may be left here, so a bin still
        // standing after the reopening fails the test. The prefix lets in files the database keeps
        // beside the archive.
        for (const auto& e : fs::directory_iterator(cartella / "ARCHIVI"))
            EXPECT_TRUE(e.path().filename() == "DIR_DATI" || e.path().filename().string().rfind("ARCHDATI", 0) == 0)
                << e.path() << " left by the delete";
        ChiudoSchede();
    };
    Interruzioni prova(prepara, lavora, controlla);
    // There have to be more stops than the four ticked cards, or the child was not interrupted
    // often enough to fall between its steps.
    EXPECT_GT(prova.aOgniPasso(), int(spuntate.size()));
    EXPECT_TRUE(visti[0] && visti[1]) << "the kills fell before and after the cards' commit";
    prova.aCaso(3);
}

// A card stored to be recorded anew takes the old recording at its path away
// with the card it replaces: after a stop at any moment the key holds the old
// card with its recording, or the new card with none.
TEST_F(Schede, AnInterruptedStoreLeavesTheCardWithItsOwnRecording)
{
    const fs::path sostituita = CartellaDatiArchivio() / "Fiat" / "Punto" / "A1.ACQ";
    const fs::path orfana = CartellaDatiArchivio() / "Fiat" / "Punto" / "S1.ACQ";
    auto prepara = [&] {
        ChiudoSchede();
        fs::remove_all(cartella / "ARCHIVI");
        ASSERT_TRUE(AproSchede());
        registrata("Fiat", "Punto", "A1", "old A1");
        // Replaces the card registrata has just stored, to give it the note "old". The note is how
        // controlla tells the replaced card from the new one, and the recording is not touched by
        // this store.
        ASSERT_TRUE(SalvoScheda(scheda("Fiat", "Punto", "A1", "old")));
        std::ofstream(orfana, std::ios::binary) << "stray S1"; // a recording no card names
        ChiudoSchede();
    };
    // Two stores in a row: the first replaces a card that has a recording, the second takes a key
    // whose file no card names. The keys of the first differ from the stored ones in case.
    auto lavora = [&] {
        if (!AproSchede() || !SalvoSchedaNuova(scheda("FIAT", "punto", "a1", "new"))
            || !SalvoSchedaNuova(scheda("Fiat", "Punto", "S1", "new")))
            ::_exit(3);
        ChiudoSchede();
    };
    // The first entry records that a stop left the new A1 card, the second that one left the new
    // S1 card.
    bool nuove[2] = {false, false};
    auto controlla = [&](const Interruzione& i) {
        ASSERT_TRUE(AproSchede());
        const auto a1 = CercoScheda("Fiat", "Punto", "A1");
        // The replacement may not leave a moment without a card, so A1 has to be found after every
        // stop, old or new.
        ASSERT_TRUE(a1);
        if ((*a1)[7] == "old") {
            EXPECT_EQ(leggo(sostituita), "old A1") << "the old card lost its recording";
        } else {
            EXPECT_EQ((*a1)[7], "new");
            EXPECT_FALSE(fs::exists(sostituita)) << "the new card shows the old card's recording";
            nuove[0] = true;
        }
        // S1 had no card before, so here the two valid states are a new card with no file, or no
        // card with the stray file untouched.
        if (CercoScheda("Fiat", "Punto", "S1")) {
            EXPECT_FALSE(fs::exists(orfana)) << "the new card shows a recording it never made";
            nuove[1] = true;
        } else {
            EXPECT_EQ(leggo(orfana), "stray S1") << "a file no card took was lost";
        }
        if (i.finita) {
            EXPECT_EQ((*a1)[7], "new");
            // Two cards and not three: the new A1 took the place of the old one although it was
            // written as FIAT / punto / a1.
            EXPECT_EQ(FiltroSchede("", "").size(), 2u);
        }
        for (const auto& e : fs::directory_iterator(cartella / "ARCHIVI"))
            EXPECT_TRUE(e.path().filename() == "DIR_DATI" || e.path().filename().string().rfind("ARCHDATI", 0) == 0)
                << e.path() << " left by the store";
        ChiudoSchede();
    };
    Interruzioni prova(prepara, lavora, controlla);
    EXPECT_GT(prova.aOgniPasso(), 4);
    EXPECT_TRUE(nuove[0] && nuove[1]);
    prova.aCaso(3);

    // a folder standing at the recording's path: nothing is stored
    prepara();
    ASSERT_TRUE(AproSchede());
    // The stray file has to go first, because a folder cannot be created where a file stands. The
    // inner folder keeps the new one from being empty.
    fs::remove(orfana);
    fs::create_directories(orfana / "inside");
    bool bloccato = false;
    EXPECT_FALSE(SalvoSchedaNuova(scheda("Fiat", "Punto", "S1"), nullptr, &bloccato));
    // The flag tells the caller that the recording's path was in the way, as distinct from a card
    // that is refused for its contents.
    EXPECT_TRUE(bloccato);
    EXPECT_FALSE(CercoScheda("Fiat", "Punto", "S1"));
    EXPECT_TRUE(fs::exists(orfana / "inside"));
}

// The recordings of the ticked cards move into a bin beside the archive, and
// those moves reach the disk before the cards go: the bin's entries, its own
// entry and each folder a recording left, a sync of each (one of the whole
// disk would wait for every other program's writes).
TEST_F(Schede, TheMovesIntoTheBinReachTheDiskBeforeTheCardsGo)
{
    const fs::path punto = registrata("Fiat", "Punto", "A1", "a1");
    const fs::path ka = registrata("Ford", "Ka", "K1", "k1");
    // each folder synced, and whether then the recordings had moved and the cards were still there
    std::vector<std::pair<fs::path, bool>> cartelle;
    // The setting is global: its value is kept so it can be put back, and syncing is turned on
    // here so that the watcher has something to report.
    const bool prima = writesSynced();
    setWritesSynced(true);
    // For each folder sync this notes the state at that very moment: true when both recordings
    // have left their places while the card of A1 can still be found. Asking after the delete
    // would be too late, since by then the card has gone.
    setSyncWatcher([&](SyncKind k, const fs::path& p) {
        if (k == SyncKind::Folder)
            cartelle.emplace_back(p, !fs::exists(punto) && !fs::exists(ka) && CercoScheda("Fiat", "Punto", "A1").has_value());
    });
    const QStringList falliti = CancelloSchede({{"FIAT", "Punto", "A1"}, {"FORD", "Ka", "K1"}});
    // Removed before the test returns, because the watcher refers to local variables.
    setSyncWatcher({});
    setWritesSynced(prima);
    EXPECT_TRUE(falliti.isEmpty()) << falliti.join(", ").toStdString();
    // A folder passes if at least one of its syncs came in the window between the moves and the
    // removal of the cards. A sync after the cards went does not count.
    auto sincronizzata = [&](auto&& quale) {
        return std::any_of(cartelle.begin(), cartelle.end(), [&](const auto& c) { return quale(c.first) && c.second; });
    };
    const fs::path archivio = CartellaDatiArchivio().parent_path();
    // The bin's name is not fixed, so it is recognised by being directly in the archive's folder
    // and bearing the mark of a leftover.
    EXPECT_TRUE(sincronizzata([&](const fs::path& p) { return p.parent_path() == archivio && isLeftoverName(p.filename().string()); }))
        << "the bin's entries were not synced before the cards went";
    EXPECT_TRUE(sincronizzata([&](const fs::path& p) { return p == archivio; })) << "the bin's own entry";
    for (const fs::path& f : {punto.parent_path(), ka.parent_path()})
        EXPECT_TRUE(sincronizzata([&](const fs::path& p) { return p == f; })) << f << ", which a recording left";
}

TEST_F(Schede, CardsDifferingOnlyInTrailingBlanksAndCaseAreOneKey)
{
    // a card written by another program, with its key blank-filled
    ASSERT_TRUE(ArchivioAcquisizioni->exec("INSERT INTO DATI (MARCA, MODELLO, FILE) VALUES ('Fiat   ', 'Punto  ', 'a1   ')"));
    // The row was inserted without SalvoScheda, so its blanks are really in the table and the
    // lookup has to ignore them.
    ASSERT_TRUE(CercoScheda("FIAT", "punto", "A1"));
    EXPECT_EQ(FiltroSchede("fi", "PU").size(), 1u);
    EXPECT_TRUE(CancelloSchede({{"fiat", "PUNTO", "A1"}}).isEmpty());
    // The empty list above is not proof enough, since deleting a card that does not exist also
    // reports no failure. This lookup shows that the blank-filled row has gone.
    EXPECT_FALSE(CercoScheda("Fiat", "Punto", "A1"));
}

TEST_F(Schede, ExportCopiesTheTickedRecordingsAndReportsDuplicates)
{
    // Two brands share the identifier A1, and the export puts all copies into one folder, so both
    // would be named A1.ACQ.
    registrata("Fiat", "Punto", "A1", "punto a1\r\n");
    registrata("Ford", "Ka", "A1", "ka a1\r\n");
    registrata("Opel", "Astra", "O1", "astra\r\n");
    ASSERT_TRUE(SalvoScheda(scheda("Opel", "Corsa", "NOFILE")));
    // Neither usb nor the folder below it exists yet: the export has to create both.
    const fs::path chiavetta = cartella / "usb" / "new folder";
    std::ofstream(cartella / "old.ACQ") << "old";
    std::vector<fs::path> copiati;
    // The destination is passed with a blank at its end, and the copies are still expected in the
    // folder without it.
    const auto e = EsportoSchede({{"FIAT", "Punto", "A1"}, {"OPEL", "Corsa", "NOFILE"}, {"FORD", "Ka", "A1"},
                                  {"OPEL", "Astra", "O1"}},
                                 QString::fromStdString(chiavetta.string()) + " ",
                                 [&](const fs::path& p) { copiati.push_back(p); });
    EXPECT_EQ(e.tipo, EsitoEsportazioneSchede::Fatto);
    // Only the identifier that clashed is reported. NOFILE has no recording to copy and is passed
    // over without making the export fail.
    EXPECT_EQ(e.doppioni, QStringList({"A1"}));
    EXPECT_EQ(leggo(chiavetta / "A1.ACQ"), "punto a1\r\n") << "the first one stays, the second is not copied over it";
    EXPECT_EQ(leggo(chiavetta / "O1.ACQ"), "astra\r\n");
    // The callback runs for A1 and O1, the files really copied, and not for the duplicate or the
    // card without a recording.
    EXPECT_EQ(copiati.size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(chiavetta), fs::directory_iterator()), 2) << "no temporary left";
}

TEST_F(Schede, ExportIntoTheArchiveIsRefusedUnderAnySpelling)
{
    const fs::path r = registrata("Fiat", "Punto", "A1", "recording");
    const fs::path dati = CartellaDatiArchivio();
    // A link outside the data folder that leads into it, so comparing the path text alone would
    // not recognise the archive.
    fs::create_symlink(dati / "Fiat", cartella / "link");
    const std::string base = cartella.string();
    // The same folder is reached directly, in another case, through a step into x and back, and
    // through the link. In each case a copy would land on or beside the recordings themselves.
    for (const std::string& d : {dati.string(), dati.string() + "/Fiat/Punto", base + "/archivi/dir_dati/FIAT/punto",
                                 base + "/ARCHIVI/x/../DIR_DATI/", base + "/link/Punto"}) {
        const auto e = EsportoSchede({{"FIAT", "Punto", "A1"}}, QString::fromStdString(d));
        EXPECT_EQ(e.tipo, EsitoEsportazioneSchede::CartellaArchivio) << d;
        EXPECT_EQ(leggo(r), "recording") << d;
    }
    // On a case-sensitive disk the lower-case spelling names a different folder, so the refusal
    // has to come before any folder is created.
    EXPECT_FALSE(fs::exists(cartella / "archivi")) << "nothing created on a refused export";
    // a folder beside the archive's data is fine
    EXPECT_EQ(EsportoSchede({{"FIAT", "Punto", "A1"}}, QString::fromStdString(base + "/ARCHIVI")).tipo,
              EsitoEsportazioneSchede::Fatto);
    EXPECT_EQ(leggo(cartella / "ARCHIVI" / "A1.ACQ"), "recording");
}

TEST_F(Schede, ExportFailuresNameTheirCause)
{
    registrata("Fiat", "Punto", "A1", "recording");
    std::ofstream(cartella / "afile") << "x";
    // A folder cannot be created below a regular file, so this fails before any copying starts.
    EXPECT_EQ(EsportoSchede({{"FIAT", "Punto", "A1"}}, QString::fromStdString((cartella / "afile" / "sub").string())).tipo,
              EsitoEsportazioneSchede::CartellaNonCreata);
    // a folder standing where the copy goes
    fs::create_directories(cartella / "dest" / "A1.ACQ" / "inside");
    const auto e = EsportoSchede({{"FIAT", "Punto", "A1"}}, QString::fromStdString((cartella / "dest").string()));
    EXPECT_EQ(e.tipo, EsitoEsportazioneSchede::ErroreFile);
    EXPECT_NE(e.numeroErrore, 0);
    // The failed copy leaves the folder standing in its way as it was, contents included.
    EXPECT_TRUE(fs::exists(cartella / "dest" / "A1.ACQ" / "inside"));
}

// The names in folder other than the copies.
std::vector<std::string> altriFile(const fs::path& cartella, const std::set<std::string>& copie)
{
    std::vector<std::string> altri;
    for (const auto& voce : fs::directory_iterator(cartella))
        if (!copie.count(voce.path().filename().string()))
            altri.push_back(voce.path().filename().string());
    return altri;
}

// The export stopped by kill -9 at every step of its disk work and at random
// moments: each copy in the fitter's folder is the earlier one or the whole
// new one, anything else there is a marked temporary, and the next export
// clears it.
TEST_F(Schede, AnInterruptedExportLeavesTheEarlierCopyOrTheWholeNewOne)
{
    // The sizes and contents differ from the earlier copies, so a file cut short matches neither
    // of the two accepted states.
    const std::string a1(40000, 'a'), o1 = "astra\r\n";
    registrata("Fiat", "Punto", "A1", a1);
    registrata("Opel", "Astra", "O1", o1);
    const std::vector<RigaSchede> righe{{"FIAT", "Punto", "A1"}, {"OPEL", "Astra", "O1"}};
    const std::set<std::string> copie{"A1.ACQ", "O1.ACQ"};
    const fs::path usb = cartella / "usb";
    const QString destinazione = QString::fromStdString(usb.string());
    bool visti[2] = {false, false};
    auto prepara = [&] {
        fs::remove_all(usb);
        fs::create_directories(usb);
        // The earlier copies are put back before each run, so every stop starts from the same two
        // files.
        ASSERT_TRUE(writeFileWhole(usb / "A1.ACQ", "earlier a1"));
        ASSERT_TRUE(writeFileWhole(usb / "O1.ACQ", "earlier o1"));
    };
    // Runs in the child process. A plain failure of the export ends with status 3, which sets it
    // apart from a run that was stopped.
    auto copia = [&] {
        if (EsportoSchede(righe, destinazione).tipo != EsitoEsportazioneSchede::Fatto)
            ::_exit(3);
    };
    auto controlla = [&](const Interruzione& i) {
        const std::string primo = leggo(usb / "A1.ACQ"), secondo = leggo(usb / "O1.ACQ");
        EXPECT_TRUE(primo == "earlier a1" || primo == a1) << primo.size() << " bytes";
        EXPECT_TRUE(secondo == "earlier o1" || secondo == o1) << secondo;
        // Sets the second entry when A1 was already replaced and the first when it was not. The
        // test needs both, to know that stops fell before and after the rename.
        visti[primo == a1] = true;
        // A temporary may remain after a stop, but its name has to carry the mark, or a later
        // export could not tell it from the fitter's own files.
        for (const std::string& altro : altriFile(usb, copie))
            EXPECT_TRUE(isLeftoverName(altro)) << "an unmarked temporary: " << altro;
        if (i.finita) {
            EXPECT_EQ(primo, a1);
            EXPECT_EQ(secondo, o1);
        }
        // The same export is run again over whatever the stop left: it has to succeed, complete
        // both copies and clear the marked temporaries.
        EXPECT_EQ(EsportoSchede(righe, destinazione).tipo, EsitoEsportazioneSchede::Fatto);
        EXPECT_EQ(leggo(usb / "A1.ACQ"), a1);
        EXPECT_EQ(leggo(usb / "O1.ACQ"), o1);
        EXPECT_EQ(altriFile(usb, copie), std::vector<std::string>{}) << "the next export leaves only the copies";
    };
    Interruzioni prova(prepara, copia, controlla);
    EXPECT_GE(prova.aOgniPasso(), 4) << "each copy is written through the program's whole-file write";
    EXPECT_TRUE(visti[0] && visti[1]);
    prova.aCaso(3);
    EXPECT_EQ(leggo(CartellaDatiArchivio() / "Fiat" / "Punto" / "A1.ACQ"), a1) << "the archive's own copy is untouched";
}

// A copy counts as made only once it is on the disk: each temporary's data is
// synced before its rename, the folder after it, before the next copy starts.
TEST_F(Schede, EachCopyIsOnTheDiskBeforeTheNext)
{
    registrata("Fiat", "Punto", "A1", "punto");
    registrata("Opel", "Astra", "O1", "astra");
    const fs::path usb = cartella / "usb";
    std::vector<std::pair<SyncKind, fs::path>> sync;
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind k, const fs::path& p) {
        if (k == SyncKind::Folder && p == usb) {
            const std::string copia = sync.size() < 2 ? "A1.ACQ" : "O1.ACQ";
            EXPECT_TRUE(fs::exists(usb / copia)) << "the folder is synced after the rename of " << copia;
        }
        sync.push_back({k, p});
    });
    const auto e = EsportoSchede({{"FIAT", "Punto", "A1"}, {"OPEL", "Astra", "O1"}}, QString::fromStdString(usb.string()));
    // Removed before the recorded list is examined, since the watcher writes into it.
    setSyncWatcher({});
    setWritesSynced(prima);
    EXPECT_EQ(e.tipo, EsitoEsportazioneSchede::Fatto);
    // the folder's own creation may be synced first; the copies' syncs come last
    ASSERT_GE(sync.size(), 4u);
    const std::vector<std::pair<SyncKind, fs::path>> copie(sync.end() - 4, sync.end());
    // The last four syncs form two pairs. Positions 0 and 2 are a temporary's data, positions 1
    // and 3 the folder holding the renamed copy. This order means a power cut after a pair cannot
    // undo that copy.
    for (std::size_t n : {0u, 2u}) {
        EXPECT_EQ(copie[n].first, SyncKind::File);
        EXPECT_EQ(copie[n].second.parent_path(), usb);
        EXPECT_TRUE(isLeftoverName(copie[n].second.filename().string())) << copie[n].second;
        EXPECT_EQ(copie[n + 1], std::make_pair(SyncKind::Folder, usb));
    }
}

// A disk that cannot take a copy: the earlier copy stays whole, no temporary
// is left, the export stops there, and the cause is told in the language's
// words.
TEST_F(Schede, AFullDiskLeavesTheEarlierCopyAndTellsWhy)
{
    const char* dati = std::getenv("GASECU_DATA_DIR");
    fs::copy_file(fs::path(dati ? dati : "data") / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
    // With the language file copied into the program folder and its name set, the messages have
    // real text to compare with.
    LinguaCorrente = QStringLiteral("ENGLISH");
    const std::string a1(4096, 'a');
    registrata("Fiat", "Punto", "A1", a1);
    registrata("Opel", "Astra", "O1", "astra");
    const fs::path usb = cartella / "usb";
    fs::create_directories(usb);
    ASSERT_TRUE(writeFileWhole(usb / "A1.ACQ", "earlier"));
    EsitoEsportazioneSchede e;
    {
        // The limit is 4095 bytes and the recording of A1 has 4096, so its copy fails. The
        // recording of O1 has 5 bytes and would fit, so its absence later proves that the export
        // stopped at the first failure.
        FileSizeLimit disco{rlim_t(a1.size() - 1)};
        e = EsportoSchede({{"FIAT", "Punto", "A1"}, {"OPEL", "Astra", "O1"}}, QString::fromStdString(usb.string()));
    }
    EXPECT_EQ(e.tipo, EsitoEsportazioneSchede::ErroreFile);
    EXPECT_EQ(e.numeroErrore, 61);
    const QString pieno = LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.61");
    ASSERT_FALSE(pieno.isEmpty());
    // The cause kept in the result is turned into the language's text for error 61, the same
    // number as in numeroErrore.
    EXPECT_EQ(TestoCausaDisco(e.causa), pieno);
    EXPECT_EQ(leggo(usb / "A1.ACQ"), "earlier");
    EXPECT_EQ(altriFile(usb, {"A1.ACQ"}), std::vector<std::string>{}) << "no temporary left, nothing copied after";
    LinguaCorrente.clear();
}

// An archive emptied to 0 bytes is not made into an empty archive (its cards
// would be gone without a word, their recordings out of reach): it is left as
// it is, and the fitter is told what it lost and what to do.
TEST_F(Schede, AnArchiveOfNoBytesIsLeftAsItIsAndTold)
{
    const char* dati = std::getenv("GASECU_DATA_DIR");
    fs::copy_file(fs::path(dati ? dati : "data") / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
    LinguaCorrente = QStringLiteral("ENGLISH");
    const fs::path registrazione = registrata("FIAT", "PUNTO", "A1", "recording");
    // The file name is asked of the open connection, so it has to be read before the archive is
    // closed.
    const fs::path file = fs::path(ArchivioAcquisizioni->handle().databaseName().toStdString());
    ChiudoSchede();
    // Opening with trunc cuts the file to 0 bytes, and the unnamed stream closes it again at once.
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    ASSERT_EQ(fs::file_size(file), 0u);
    QString errore;
    EXPECT_FALSE(AproSchede(&errore));
    const QString atteso = LeggoTestoLingua(SezioneLinguaDatabase, QStringLiteral("ERRORE_ARCHIVIO_VUOTO"));
    ASSERT_FALSE(atteso.isEmpty());
    // The message is the language's text followed by the archive's path on a line of its own, so
    // the fitter knows which file is meant.
    EXPECT_EQ(errore, atteso + "\n" + QString::fromStdString(file.string()));
    // Still 0 bytes: the refused opening wrote no new tables into the file.
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(leggo(registrazione), "recording");
    // The language is a global setting and is cleared so that later tests do not inherit it.
    LinguaCorrente.clear();
}

TEST_F(Schede, NameProposalFollowsTheHighestIdentifierOfItsPrefix)
{
    // The name is two letters of the brand, four of the model filled up with X, then a four-digit
    // number: VW, UPXX and 0001.
    EXPECT_EQ(PropostaNomeFile("VW", "Up"), "VWUPXX0001") << "an empty archive";
    for (const char* f : {"FIPUNT0007", "FIPUNT0003", "FIPANX0042"})
        ASSERT_TRUE(SalvoScheda(scheda("Fiat", "Punto", f)));
    EXPECT_EQ(PropostaNomeFile("VW", "Up"), "VWUPXX0001");
    // Blanks and case are dropped first, giving the prefix FIPUNT. Its highest number is 0007,
    // although 0003 was stored after it, so 0008 follows. FIPANX0042 has another prefix and does
    // not count.
    EXPECT_EQ(PropostaNomeFile(" fiat ", "punto"), "FIPUNT0008");
    ASSERT_TRUE(SalvoScheda(scheda("Fiat", "Punto", "FIPUNT9999")));
    // After 9999 the number starts again at 0000, which keeps the name within the 10 characters an
    // identifier may have.
    EXPECT_EQ(PropostaNomeFile("Fiat", "Punto"), "FIPUNT0000");
}

} // namespace
} // namespace gasecu::test
