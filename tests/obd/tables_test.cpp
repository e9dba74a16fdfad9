/*
 * Checks the PID table that the OBD code builds from two sources: the rows of table SERVICE01 in
 * EOBD.MDB and the bitmap the ECU sends. A test writes or damages a database in a temporary
 * folder, resets the shared state, calls PreparoTabellaPID and then feeds a reply to
 * LeggoPIDSupportati, which opens the file on its first call. The tests then look at TabellaPID,
 * the channel table, the PID lists and the messages shown. These are globals that outlive a test,
 * so the reset has to come before the reply.
 */
#include "obd_bench.h"

#include "obd/eobd_sample.h"
#include "obd/obd_settings.h"
#include "sensordb/sensor_database.h"
#include "platform/files.h"
#include "shell/host_recorder.h"

#include <functional>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// A data folder of its own holding a whole EOBD.MDB with every PID handled;
// the path of that file.
std::filesystem::path PreparoEOBD(const QTemporaryDir& dir)
{
    const std::filesystem::path cartella(dir.path().toStdString());
    CartellaProgramma = cartella;
    CopioLingua(cartella);
    // The later opening takes both the folder and the file name from these globals, not from
    // arguments, so a test that calls this can go straight on to PreparoTabellaPID. ScrivoEOBD
    // puts the file under SENSORI, the subfolder where the program looks for it.
    NomiFileEdizione.NomeDatabaseEOBD = QStringLiteral("EOBD.MDB");
    ScrivoEOBD(cartella, TuttiGestiti());
    return cartella / "SENSORI" / "EOBD.MDB";
}

} // namespace

TEST(BitmapPID, PosizioneDelBitDiOgniPID)
{
    struct Caso {
        int pid;
        std::size_t byte; // from 1
        int bit;
    };
    // PID p sits in byte 6 + (p - 1) / 8, counted from 1, at bit 7 - (p - 1) % 8, so the lowest
    // PID of a byte has its highest bit. For 0x0F, which is 15, 14 / 8 gives byte 7 and 14 % 8 = 6
    // gives bit 1. The pairs sit on the edges of bytes, where an error of one would show.
    const Caso casi[] = {{0x01, 6, 7}, {0x08, 6, 0}, {0x09, 7, 7}, {0x0F, 7, 1}, {0x20, 9, 0}, {0x40, 13, 0},
                         {0x59, 17, 7}, {0x5A, 17, 6}};
    for (const auto& c : casi) {
        Bytes r(17, 0);
        r[c.byte - 1] = std::uint8_t(1 << c.bit);
        // With a single bit set in the whole reply, walking through every PID shows two things at
        // once: the right PID finds its bit, and no other PID is mapped onto the same place.
        for (int p = 1; p <= PIDMassimo; ++p)
            EXPECT_EQ(BitPIDSupportato(r, p), p == c.pid) << "PID " << p << " with the bit of " << c.pid;
    }
}

TEST(BitmapPID, ByteMancantiContanoComeBitSpenti)
{
    Bytes tutti(17, 0xFF);
    // Eight bytes end with the bits of PIDs 0x11 to 0x18. PID 0x18 is the last bit present, while
    // 0x19 would be in byte 9, past the end, and must read as clear instead of reaching outside
    // the array.
    Bytes corta(tutti.begin(), tutti.begin() + 8); // bitmap bytes 6..8 only
    EXPECT_TRUE(BitPIDSupportato(corta, 0x18));
    EXPECT_FALSE(BitPIDSupportato(corta, 0x19));
    // Even with all bits set, PID 0 and the first number past the table, 0x5B, are refused by
    // range. The formula alone would give 0x5B bit 5 of byte 17, which is set here.
    EXPECT_FALSE(BitPIDSupportato(tutti, 0));
    EXPECT_FALSE(BitPIDSupportato(tutti, 0x5B));
}

TEST(BitmapPID, SupportatoSoloCioCheIlProgrammaGestisce)
{
    // A row is the PID, then Gestito, then ReqDefault. In the table a true flag becomes -1 and a
    // false one 0, so the checks compare with -1 and not with 1.
    CartellaOBD c({{0x0C, true, false}, {0x05, true, false}, {0x11, false, false}});
    LeggoPIDSupportati(RispostaDC({0x0C, 0x11}));
    EXPECT_EQ(TabellaPID[0x0C].Supportato, -1);
    EXPECT_EQ(TabellaPID[0x05].Supportato, 0); // handled, bit clear
    EXPECT_EQ(TabellaPID[0x11].Supportato, 0); // bit set, not handled
    Bytes tutti(17, 0xFF);
    LeggoPIDSupportati(tutti);
    // With every bit set the bitmap no longer filters anything, so Supportato must equal Gestito
    // for each PID. This also shows that a second reply replaces the result of the first: 0x05 was
    // 0 before and is now supported.
    for (int p = 1; p <= PIDMassimo; ++p)
        EXPECT_EQ(TabellaPID[std::size_t(p)].Supportato, TabellaPID[std::size_t(p)].Gestito) << p;
}

// The start leaves the database shut; the rows are there when the first
// bitmap asks which PIDs are handled, and a database that turns out unusable
// leaves every PID unhandled.
TEST(DatabaseEOBD, AllAvvioLettoSoloAllaPrimaRichiesta)
{
    QTemporaryDir dir;
    const std::filesystem::path cartella(dir.path().toStdString());
    CartellaProgramma = cartella;
    NomiFileEdizione.NomeDatabaseEOBD = QStringLiteral("EOBD.MDB");
    ScrivoEOBD(cartella, {{0x0C, true, false}, {0x05, false, true}});
    AzzeroStatoOBD();
    PreparoTabellaPID();
    // The file is already on disk with 0x0C handled, so a 0 here proves that PreparoTabellaPID did
    // not read it. The channel on the next line is known all the same, because the fixed channels
    // do not come from the database.
    EXPECT_EQ(TabellaPID[0x0C].Gestito, 0);
    EXPECT_EQ(CanalePID(0x0C), 9);
    LeggoPIDSupportati(RispostaDC({0x0C, 0x05}));
    EXPECT_EQ(TabellaPID[0x0C].Supportato, -1);
    EXPECT_EQ(TabellaPID[0x05].Supportato, 0);
    EXPECT_TRUE(AssicuroTabellaPID()); // read once

    ASSERT_TRUE(writeFileWhole(cartella / "SENSORI" / "EOBD.MDB", QByteArray("this is no database at all")));
    // The rows were already read with success, so the table has to be prepared again before the
    // overwritten file is looked at. Without this call the earlier good result would still stand
    // and the failure would not be seen.
    PreparoTabellaPID();
    EXPECT_FALSE(AssicuroTabellaPID());
    LeggoPIDSupportati(RispostaDC({0x0C}));
    EXPECT_EQ(TabellaPID[0x0C].Supportato, 0);
}

TEST(DatabaseEOBD, CreatoQuandoMancaConTabellaEIndice)
{
    QTemporaryDir dir;
    const std::filesystem::path cartella(dir.path().toStdString());
    AzzeroStatoOBD();
    // A missing file is not a failure: it is created with an empty table and the call returns
    // true. Every PID then stays unhandled until rows are put in.
    EXPECT_TRUE(InizializzoTabellaPID(cartella, QStringLiteral("EOBD.MDB")));
    ASSERT_TRUE(std::filesystem::exists(cartella / "SENSORI" / "EOBD.MDB"));
    for (const auto& p : TabellaPID)
        EXPECT_EQ(p.Gestito, 0);
    EXPECT_EQ(CanalePID(0x0C), 9); // the fixed channels stay
    auto db = AproDatabaseEOBD(cartella, QStringLiteral("EOBD.MDB"));
    ASSERT_TRUE(db);
    QSqlQuery q = db->query(QStringLiteral("PRAGMA table_info(SERVICE01)"));
    QStringList colonne;
    while (q.next())
        colonne << q.value(1).toString();
    EXPECT_EQ(colonne, (QStringList{"PID", "PID_Hex", "Descrizione", "Gestito", "VerSWMinima", "ReqDefault"}));
    EXPECT_TRUE(db->exec(QStringLiteral("INSERT INTO SERVICE01 (PID, Gestito, ReqDefault) VALUES (5, -1, 0)")));
    // The same insert succeeds once and then fails, which shows that the created table accepts a
    // PID a single time. Without that rule two rows could give different flags for one PID.
    EXPECT_FALSE(db->exec(QStringLiteral("INSERT INTO SERVICE01 (PID, Gestito, ReqDefault) VALUES (5, -1, 0)")));
}

TEST(DatabaseEOBD, RigheFuoriIntervalloIgnorateEUnaSecondaAperturaNonCambiaNulla)
{
    QTemporaryDir dir;
    const std::filesystem::path cartella(dir.path().toStdString());
    AzzeroStatoOBD();
    // Rows 0 and 91 lie just outside the range and 90 is the last one inside it. Both outer rows
    // are marked handled, so taking them by mistake would leave a trace or write past the table.
    ScrivoEOBD(cartella, {{0, true, true}, {91, true, true}, {90, true, true}, {0x0C, true, false}, {0x05, false, true}});
    const auto prima = readFileWhole(cartella / "SENSORI" / "EOBD.MDB");
    ASSERT_TRUE(InizializzoTabellaPID(cartella, QStringLiteral("EOBD.MDB")));
    ASSERT_TRUE(InizializzoTabellaPID(cartella, QStringLiteral("EOBD.MDB")));
    // Comparing the whole file byte for byte shows that opening a sound database writes nothing to
    // it, not even on a second opening.
    EXPECT_EQ(readFileWhole(cartella / "SENSORI" / "EOBD.MDB"), prima);
    EXPECT_EQ(TabellaPID[90].Gestito, -1);
    EXPECT_EQ(TabellaPID[90].ReqDefault, -1);
    EXPECT_EQ(TabellaPID[0x0C].Gestito, -1);
    EXPECT_EQ(TabellaPID[0x0C].ReqDefault, 0);
    EXPECT_EQ(TabellaPID[0x05].Gestito, 0);
    EXPECT_EQ(TabellaPID[0].Gestito, 0);
}

TEST(DatabaseEOBD, FileDanneggiatoRiparatoONonUsato)
{
    QTemporaryDir dir;
    const std::filesystem::path cartella(dir.path().toStdString());
    std::filesystem::create_directories(cartella / "SENSORI");
    ASSERT_TRUE(writeFileWhole(cartella / "SENSORI" / "EOBD.MDB", QByteArray("this is no database at all")));
    AzzeroStatoOBD();
    EXPECT_FALSE(InizializzoTabellaPID(cartella, QStringLiteral("EOBD.MDB")));
    EXPECT_EQ(CanalePID(0x0C), 9);
    // The file that could not be read keeps its bytes: the failed opening neither empties it nor
    // puts a new database in its place.
    EXPECT_EQ(readFileWhole(cartella / "SENSORI" / "EOBD.MDB"), QByteArray("this is no database at all"));
    EXPECT_FALSE(AproDatabaseEOBD(cartella, QStringLiteral("../EOBD.MDB")));
}

// A damaged EOBD database leaves the OBD panel empty: the fitter is told once,
// with the file named, whether it could not be used or came back without its rows.
TEST(DatabaseEOBD, UnFileDanneggiatoVieneDettoUnaVoltaConIlSuoNome)
{
    struct Caso {
        const char* nome;
        std::function<QByteArray(const QByteArray&)> danno;
    };
    // SQLite starts a file with a header of 100 bytes, and the first page also holds the schema.
    // The first two cases spoil the header. The other two keep the first 4096 bytes, so the file
    // can still look like a database with a table while the pages behind it are gone or
    // unreadable. Both kinds must end in the same single message.
    const Caso casi[] = {
        {"garbage", [](const QByteArray&) { return QByteArray(8192, '\x5A'); }},
        {"cut inside the header", [](const QByteArray& b) { return b.left(60); }},
        {"cut after the schema page", [](const QByteArray& b) { return b.left(4096); }},
        {"garbage over the rows", [](const QByteArray& b) {
             QByteArray c = b;
             // The replacement has the same length as what it covers, so the file keeps its size
             // and only the content after the first page is wrong.
             c.replace(4096, c.size() - 4096, QByteArray(c.size() - 4096, '\xA5'));
             return c;
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const std::filesystem::path file = PreparoEOBD(dir);
        const QByteArray buono = readFileWhole(file).value_or(QByteArray());
        // The last two kinds of damage act beyond byte 4096. On a smaller file they would change
        // nothing and the case would test a sound database; the check also catches a failed read,
        // which gives an empty array.
        ASSERT_GT(buono.size(), 4096);
        ASSERT_TRUE(writeFileWhole(file, c.danno(buono)));
        // A new recorder for each case starts with no messages, so the count below belongs to this
        // case alone.
        RegistratoreFinestra finestra;
        AzzeroStatoOBD();
        PreparoTabellaPID();
        LeggoPIDSupportati(RispostaDC({0x0C}));
        // The second reply is there for the count: the table is asked for again, and a second
        // failure to read it must not bring a second message.
        LeggoPIDSupportati(RispostaDC({0x0C}));
        ASSERT_EQ(finestra.messaggi.size(), 1u);
        EXPECT_TRUE(finestra.messaggi[0].testo.contains(QString::fromStdString(file.string())))
            << finestra.messaggi[0].testo.toStdString();
        EXPECT_EQ(TabellaPID[0x0C].Supportato, 0);
    }
    // a sound file says nothing
    CartellaOBD sana;
    RegistratoreFinestra finestra;
    NomiFileEdizione.NomeDatabaseEOBD = QStringLiteral("EOBD.MDB");
    PreparoTabellaPID();
    LeggoPIDSupportati(RispostaDC({0x0C}));
    EXPECT_TRUE(finestra.messaggi.empty());
    EXPECT_EQ(TabellaPID[0x0C].Supportato, -1);
    // The file names are a global that the next test would inherit, so they go back to empty here.
    NomiFileEdizione = {};
}

// A damaged row of a sound file is told like the sensor database's, naming
// the table, the row and the column, and its PID stays in the ECU's list.
TEST(DatabaseEOBD, UnaRigaDanneggiataVieneDettaENonTogliePIDAllElenco)
{
    struct Caso {
        const char* nome;
        const char* danno;
        const char* detto; // row and column in the text
        int pid;
    };
    // The sound case has to stay first, because its list is the one the others are compared with.
    // SQLite keeps a text that is no number in a numeric column, which is what makes these rows
    // possible. When the PID itself cannot be read the row is named by PID_Hex, and that text also
    // gives the PID back: f is 15 and 10 is 16. In the case with two damaged rows the one message
    // has to name row 5.
    const Caso casi[] = {
        {"sound", nullptr, nullptr, 5},
        {"empty flags", "UPDATE SERVICE01 SET PID_Hex = NULL, Descrizione = NULL, Gestito = NULL WHERE PID IN (5, 12)",
         "row PID = 5, column Gestito", 5},
        {"flag of the wrong type", "UPDATE SERVICE01 SET Gestito = 'yes' WHERE PID = 12", "row PID = 12, column Gestito",
         12},
        {"empty default flag", "UPDATE SERVICE01 SET ReqDefault = NULL WHERE PID = 13", "row PID = 13, column ReqDefault",
         13},
        {"PID not a number", "UPDATE SERVICE01 SET PID = 'x' WHERE PID = 15", "row PID_Hex = f, column PID", 15},
        {"PID not a number, two hex digits", "UPDATE SERVICE01 SET PID = 'x' WHERE PID = 16",
         "row PID_Hex = 10, column PID", 16},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const std::filesystem::path file = PreparoEOBD(dir);
        {
            QString errore;
            // The function adds SENSORI and the file name itself, so it wants the folder two
            // levels above the file. The braces close this connection before the program opens the
            // same database.
            auto db = AproDatabaseEOBD(file.parent_path().parent_path(), QStringLiteral("EOBD.MDB"), &errore);
            ASSERT_TRUE(db.has_value()) << errore.toStdString();
            // Clearing the default flag everywhere and then setting it on six PIDs makes the
            // expected list exactly six long, whatever defaults the prepared rows came with. The
            // damage follows, so it acts on known values.
            ASSERT_TRUE(db->exec(QStringLiteral("UPDATE SERVICE01 SET ReqDefault = 0")));
            ASSERT_TRUE(db->exec(QStringLiteral("UPDATE SERVICE01 SET ReqDefault = -1 WHERE PID IN (1, 5, 12, 13, 15, 16)")));
            if (c.danno) {
                ASSERT_TRUE(db->exec(QString::fromLatin1(c.danno), {}, &errore)) << errore.toStdString();
            }
        }
        RegistratoreFinestra finestra;
        AzzeroStatoOBD();
        PreparoTabellaPID();
        LeggoPIDSupportati(RispostaDC({1, 5, 12, 13, 15, 16}));
        LeggoPIDSupportati(RispostaDC({1, 5, 12, 13, 15, 16}));
        ASSERT_EQ(finestra.messaggi.size(), c.danno ? 1u : 0u) << "told once";
        if (c.danno) {
            const QString t = finestra.messaggi[0].testo;
            EXPECT_TRUE(t.contains(QStringLiteral("table SERVICE01"))) << t.toStdString();
            EXPECT_TRUE(t.contains(QString::fromLatin1(c.detto))) << t.toStdString();
            EXPECT_TRUE(t.contains(QString::fromStdString(file.string()))) << t.toStdString();
        }
        // A flag that cannot be read counts as set: PID 5 has Gestito empty and is still
        // supported. The same holds for ReqDefault, since PID 13 with that flag empty stays in the
        // list checked below.
        EXPECT_EQ(TabellaPID[std::size_t(c.pid)].Supportato, -1);
        PreparoElencoPIDDefault();
        std::vector<int> elenco;
        for (int k = 0; k < ElencoPIDNuovo.Numero; ++k)
            elenco.push_back(ElencoPIDNuovo.PID[std::size_t(k)]);
        // Static, so that the list from the first round is still there in the later ones. A plain
        // local would be empty again for each damaged case.
        static std::vector<int> pulito;
        if (!c.danno)
            pulito = elenco;
        EXPECT_EQ(elenco.size(), 6u);
        EXPECT_EQ(elenco, pulito) << "the list a sound file gives";
        // A damaged row gives a message but no database damage text. That text is kept for a file
        // that leaves the panel without values, as the test of the empty file shows.
        EXPECT_TRUE(DannoDatabaseEOBD().isEmpty()) << "the panel still shows values";
    }
}

// A PID cell that does not read and a hexadecimal text of three digits (no
// PID has more than two) is a damaged row: told, and no PID is taken from it.
TEST(DatabaseEOBD, UnPIDInEsadecimaleDiTreCifreNonSiPrende)
{
    QTemporaryDir dir;
    const std::filesystem::path file = PreparoEOBD(dir);
    {
        QString errore;
        auto db = AproDatabaseEOBD(file.parent_path().parent_path(), QStringLiteral("EOBD.MDB"), &errore);
        ASSERT_TRUE(db.has_value()) << errore.toStdString();
        // Read as a number, 010 would give 16 and so the right PID. It must be refused for its
        // length, not for its value.
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE SERVICE01 SET PID = 'x', PID_Hex = '010' WHERE PID = 16")));
    }
    RegistratoreFinestra finestra;
    AzzeroStatoOBD();
    PreparoTabellaPID();
    LeggoPIDSupportati(RispostaDC({5, 16}));
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    EXPECT_TRUE(finestra.messaggi[0].testo.contains(QStringLiteral("row PID_Hex = 010, column PID")))
        << finestra.messaggi[0].testo.toStdString();
    EXPECT_EQ(TabellaPID[16].Supportato, 0) << "PID 16 taken from a three-digit text";
    EXPECT_EQ(TabellaPID[5].Supportato, -1) << "the other rows are read";
}

// A file of 0 bytes, or one that lost its table, would come back as an empty
// database without a word: its bytes are kept beside it, the fitter is told
// once with both files named, and the live panel knows why it stays blank.
TEST(DatabaseEOBD, UnFileVuotoOSenzaTabellaVieneConservatoEDetto)
{
    struct Caso {
        const char* nome;
        // The functions return nothing because the ASSERT macros of GoogleTest can be used only in
        // functions that return void.
        std::function<void(const std::filesystem::path&)> danno;
    };
    const Caso casi[] = {
        {"0 bytes", [](const std::filesystem::path& f) { ASSERT_TRUE(writeFileWhole(f, QByteArray())); }},
        {"SERVICE01 dropped",
         [](const std::filesystem::path& f) {
             auto db = Database::open(f, false);
             ASSERT_TRUE(db);
             ASSERT_TRUE(db->exec(QStringLiteral("DROP TABLE SERVICE01")));
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const std::filesystem::path file = PreparoEOBD(dir);
        c.danno(file);
        // The first case has a file of 0 bytes, so an empty array is a good result here. A failed
        // read must give something different, or it would match an empty copy below and pass
        // unnoticed.
        const QByteArray originale = readFileWhole(file).value_or(QByteArray("unread"));
        RegistratoreFinestra finestra;
        AzzeroStatoOBD();
        PreparoTabellaPID();
        // Nothing has opened the file yet, so no damage is known at this point. The text appears
        // with the first reply.
        EXPECT_TRUE(DannoDatabaseEOBD().isEmpty());
        LeggoPIDSupportati(RispostaDC({0x0C}));
        LeggoPIDSupportati(RispostaDC({0x0C}));
        const std::filesystem::path copia = FileCopiaDanneggiato(file);
        EXPECT_EQ(readFileWhole(copia), std::optional<QByteArray>(originale));
        ASSERT_EQ(finestra.messaggi.size(), 1u);
        const QString& testo = finestra.messaggi[0].testo;
        const QString atteso = LeggoTestoLingua(SezioneLinguaDatabase, QStringLiteral("ERRORE_EOBD_RIFATTO"));
        ASSERT_FALSE(atteso.isEmpty());
        // The stored text has placeholders for the file names, so it is compared only up to the
        // first percent sign. The names themselves are looked for in the two checks that follow.
        EXPECT_TRUE(testo.startsWith(atteso.left(atteso.indexOf('%')))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromStdString(file.string()))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromStdString(copia.string()))) << testo.toStdString();
        EXPECT_EQ(DannoDatabaseEOBD(), testo);
        EXPECT_EQ(TabellaPID[0x0C].Supportato, 0);
        // the file made again keeps its table, and the next start says the
        // database is still without rows, with no second copy
        PreparoTabellaPID();
        LeggoPIDSupportati(RispostaDC({0x0C}));
        EXPECT_FALSE(std::filesystem::exists(FileCopiaDanneggiato(file, 2)));
        EXPECT_FALSE(DannoDatabaseEOBD().isEmpty());
    }
    NomiFileEdizione = {};
    CartellaProgramma.clear();
}

TEST(CanaliOBD, AzzeramentoRiportaIPIDPropriEIValoriVuoti)
{
    CartellaOBD c;
    // Every channel is filled with values that differ from the reset ones, so a field that the
    // reset forgets shows up in the loop below.
    for (auto& k : TabellaCanaliOBD) {
        k.Presente = -1;
        k.Visualizzato = -1;
        k.PID = 0x77;
        k.Valore = QStringLiteral("     123");
    }
    NumeroCanaliOBDUsati = 5;
    AzzeroCanaliOBD();
    EXPECT_EQ(TabellaCanaliOBD[0].PID, 0x03);
    EXPECT_EQ(TabellaCanaliOBD[53].PID, 0x01);
    EXPECT_EQ(TabellaCanaliOBD[7].PID, 0);
    // Channels 13 to 24 have no PID of their own; 0 means none. The tests of the texts and of the
    // oxygen sensor keys put a PID into channel 17 for this reason.
    for (int ch = 13; ch <= 24; ++ch)
        EXPECT_EQ(TabellaCanaliOBD[std::size_t(ch)].PID, 0);
    for (int ch = 0; ch < NumeroCanaliOBD; ++ch) {
        const auto& k = TabellaCanaliOBD[std::size_t(ch)];
        EXPECT_EQ(k.Valore, ValoreVuotoOBD);
        EXPECT_EQ(k.Presente, 0);
        EXPECT_EQ(k.Visualizzato, 0);
        // Every channel with its own PID shows the PID the table maps to it.
        if (k.PID != 0) {
            EXPECT_EQ(CanalePID(k.PID), ch);
        }
    }
    EXPECT_EQ(NumeroCanaliOBDUsati, 0);
}

TEST(CanaliOBD, TestiDalleChiaviDelPIDEDelLayoutO2)
{
    CartellaOBD c;
    // The key depends on two things: the PID in the channel and whether PID 0x1D is supported.
    // With it the key ends in _1D, and without it the texts come from _13.
    TabellaCanaliOBD[17].PID = 0x16;
    TabellaPID[0x1D].Supportato = -1;
    CaricoTestiCanaliOBD();
    EXPECT_EQ(ChiaveTestoCanaleOBD(17), QStringLiteral("16_1D"));
    // every oxygen sensor PID, the first and the last of each kind, names its bank layout
    for (const int pid : {0x14, 0x1B, 0x24, 0x2B, 0x34, 0x3B}) {
        TabellaCanaliOBD[17].PID = pid;
        EXPECT_EQ(ChiaveTestoCanaleOBD(17), QString::number(pid, 16).toUpper() + QStringLiteral("_1D"));
    }
    // These are the neighbours just outside the three ranges 14 to 1B, 24 to 2B and 34 to 3B.
    // Their key is the bare PID, with no bank layout.
    for (const int pid : {0x13, 0x1C, 0x23, 0x2C, 0x33, 0x3C}) {
        TabellaCanaliOBD[17].PID = pid;
        EXPECT_EQ(ChiaveTestoCanaleOBD(17), QString::number(pid, 16).toUpper());
    }
    TabellaCanaliOBD[17].PID = 0x16;
    // The texts loaded earlier are still in the channel, since asking for a key does not reload
    // them. The name uses the key with the layout, while the unit is looked up under the PID
    // alone.
    EXPECT_EQ(TabellaCanaliOBD[17].Nome.trimmed(), LeggoTestoLingua("PARAMETRIOBD", "16_1D.NOME"));
    EXPECT_EQ(TabellaCanaliOBD[17].Unita.trimmed(), LeggoTestoLingua("PARAMETRIOBD", "16.UM"));
    TabellaPID[0x1D].Supportato = 0;
    CaricoTestiCanaliOBD();
    EXPECT_EQ(TabellaCanaliOBD[17].Nome.trimmed(), LeggoTestoLingua("PARAMETRIOBD", "16_13.NOME"));
    // The two names must differ in the language file; if they were equal, the check above could
    // not tell which layout was used.
    EXPECT_NE(LeggoTestoLingua("PARAMETRIOBD", "16_13.NOME"), LeggoTestoLingua("PARAMETRIOBD", "16_1D.NOME"));

    EXPECT_EQ(TabellaCanaliOBD[7].Nome.trimmed(), LeggoTestoLingua("PARAMETRIOBD", "0A.NOME"));
    // Channel 21 has PID 0 and so no text to load: its name becomes the PID in two hex digits and
    // its unit stays blank. Channel 7 has PID 0 too, yet takes its name from key 0A.
    EXPECT_EQ(TabellaCanaliOBD[21].Nome.trimmed(), QStringLiteral("00"));
    EXPECT_EQ(TabellaCanaliOBD[21].Unita.trimmed(), QString());
    // Names and units are filled with blanks to a fixed width, which is why the checks above trim
    // them.
    EXPECT_EQ(TabellaCanaliOBD[9].Nome.size(), LunghezzaNomeCanale);
    EXPECT_EQ(TabellaCanaliOBD[9].Unita.size(), LunghezzaUnitaCanale);
    EXPECT_EQ(TabellaCanaliOBD[9].Tooltip, LeggoTestoLingua("PARAMETRIOBD", "0C.TOOLTIPTEXT"));
}

TEST(CanaliOBD, FormatiEImpostazioniDelGrafico)
{
    CartellaOBD c;
    TabellaCanaliOBD[7].Formato = QStringLiteral("#0.0"); // a reload replaces an earlier format
    CaricoTestiCanaliOBD();
    const auto& k1 = TabellaCanaliOBD[1];
    EXPECT_EQ(k1.Formato, QStringLiteral("#0.0"));
    EXPECT_EQ(k1.Colore, ColoreRGB(255, 128, 192));
    EXPECT_EQ(k1.MassimoScala, 100);
    EXPECT_EQ(k1.DivisioniScala, 6);
    EXPECT_EQ(TabellaCanaliOBD[7].Formato, QStringLiteral("#0"));
    EXPECT_EQ(TabellaCanaliOBD[3].SecondaScala, 1);
    EXPECT_EQ(TabellaCanaliOBD[12].Formato, QStringLiteral("#0.00"));
    EXPECT_EQ(TabellaCanaliOBD[12].ParametroTraccia1, 3);
    EXPECT_EQ(TabellaCanaliOBD[12].ParametroTraccia2, 2);
    for (int ch = 0; ch < NumeroCanaliOBD; ++ch)
        EXPECT_EQ(TabellaCanaliOBD[std::size_t(ch)].Graficabile, ch == 0 || ch == 53 ? 0 : -1) << ch;
}

TEST(CanaliOBD, CanaliInUsoDallElencoLetto)
{
    CartellaOBD c;
    LeggoPIDSupportati(RispostaDC({0x0C, 0x11, 0x05, 0x0F}));
    ElencoPIDLetti = {};
    // The list mixes usable PIDs with ones to drop: 0x00, 0x5B and 0xFF are outside the table, and
    // 0x11 does not count although its bit is set. What is left keeps the order of the list, 0x0C
    // before 0x05, not the order of the channels.
    for (std::uint8_t p : {0x0C, 0x11, 0x05, 0x00, 0x5B, 0xFF})
        ElencoPIDLetti.aggiungo(p);
    SegnoCanaliOBDUsati();
    EXPECT_EQ(NumeroCanaliOBDUsati, 2);
    EXPECT_EQ(ElencoPIDInUso.Numero, 2);
    EXPECT_EQ(ElencoPIDInUso.PID[0], 0x0C);
    EXPECT_EQ(ElencoPIDInUso.PID[1], 0x05);
    EXPECT_EQ(ElencoPIDInUso.PID[2], 0);
    EXPECT_EQ(TabellaCanaliOBD[9].Visualizzato, -1);
    EXPECT_EQ(TabellaCanaliOBD[2].Visualizzato, -1);
    // Channel 11 belongs to 0x0F, which the car supports but the list does not ask for. Support
    // alone does not put a channel on display.
    EXPECT_EQ(TabellaCanaliOBD[11].Visualizzato, 0);
}

TEST(CanaliOBD, ElencoRichiestoInOrdineDiCanaleFinoAlMassimo)
{
    CartellaOBD c;
    MassimoPIDSelezionabili = 8;
    // Ten channels are chosen, out of order, with room for eight. Sorted they are 1, 2, 8, 9, 10,
    // 11, 25, 30, 40 and 52, so the last two fall out and the PIDs expected below are those of the
    // first eight.
    const int scelti[] = {52, 1, 40, 2, 9, 30, 11, 25, 10, 8};
    for (int ch : scelti)
        TabellaCanaliOBD[std::size_t(ch)].Selezionato = -1;
    TabellaCanaliOBD[3].Valore = QStringLiteral("     1.0");
    PreparoElencoPIDRichiesti(-1);
    EXPECT_EQ(ElencoPIDNuovo.Numero, 8);
    const std::uint8_t attesi[] = {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x33, 0x2C};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ElencoPIDNuovo.PID[std::size_t(i)], attesi[i]) << i;
    EXPECT_EQ(ElencoPIDNuovo.PID[8], 0);
    // Preparing the list also blanks the values of every channel. Channel 3 was given a value
    // without being chosen, so it shows that the clearing does not stop at the requested ones.
    for (const auto& k : TabellaCanaliOBD)
        EXPECT_EQ(k.Valore, ValoreVuotoOBD);
    PreparoElencoPIDRichiesti(0); // the displayed channels, none
    EXPECT_EQ(ElencoPIDInUso.Numero, 0);
}

TEST(DatabaseEOBD, IRigheSpediteGestisconoOgniPIDMostratoEIlFondoScala)
{
    QTemporaryDir dir;
    const std::filesystem::path cartella(dir.path().toStdString());
    std::filesystem::create_directories(cartella / "SENSORI");
    // The rows come from the SQL file of the data folder, found through the environment variable
    // or, when it is not set, in data under the working folder.
    const char* d = std::getenv("GASECU_DATA_DIR");
    const std::filesystem::path sql = std::filesystem::path(d ? d : "data") / "eobd" / "10_service01.sql";
    QString errore;
    ASSERT_TRUE(CreoDatabaseEOBDCampione(cartella / "SENSORI" / "EOBD.MDB", {sql}, &errore)) << errore.toStdString();
    AzzeroStatoOBD();
    ASSERT_TRUE(InizializzoTabellaPID(cartella, QStringLiteral("EOBD.MDB")));
    for (const auto& a : AssegnazioniFissePID)
        EXPECT_EQ(TabellaPID[a.pid].Gestito, -1) << int(a.pid);
    for (int p : {0x4F, 0x50, 0x13, 0x1D})
        EXPECT_EQ(TabellaPID[std::size_t(p)].Gestito, -1) << p;
    int predefiniti = 0;
    for (const auto& p : TabellaPID)
        predefiniti += p.ReqDefault != 0 && p.CanaleOBD >= 0;
    EXPECT_GT(predefiniti, 0);
    EXPECT_LE(predefiniti, VociElencoPID);
}

// A sound file another program holds locked is told busy, with its name, and
// neither repaired nor copied; once free it reads as before.
TEST(DatabaseEOBD, UnFileBloccatoEDettoOccupatoENonRiparato)
{
    CartellaOBD sana;
    NomiFileEdizione.NomeDatabaseEOBD = QStringLiteral("EOBD.MDB");
    const std::filesystem::path file = sana.cartella / "SENSORI" / "EOBD.MDB";
    const QByteArray prima = readFileWhole(file).value_or(QByteArray());
    {
        std::optional<Database> altro = Database::open(file, false);
        ASSERT_TRUE(altro);
        // The exclusive transaction keeps other connections from reading the file. It ends when
        // altro goes out of scope at the closing brace, so the second half of the test finds the
        // file free.
        ASSERT_TRUE(altro->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        RegistratoreFinestra finestra;
        AzzeroStatoOBD();
        PreparoTabellaPID();
        LeggoPIDSupportati(RispostaDC({0x0C}));
        ASSERT_EQ(finestra.messaggi.size(), 1u);
        EXPECT_EQ(finestra.messaggi[0].testo, TestoDatabaseOccupato(file));
        EXPECT_FALSE(std::filesystem::exists(FileCopiaDanneggiato(file)));
        EXPECT_EQ(readFileWhole(file), prima);
    }
    RegistratoreFinestra finestra;
    // The state is reset once more so that the next reply opens the file again instead of staying
    // with the busy result.
    AzzeroStatoOBD();
    PreparoTabellaPID();
    LeggoPIDSupportati(RispostaDC({0x0C}));
    EXPECT_TRUE(finestra.messaggi.empty());
    EXPECT_EQ(TabellaPID[0x0C].Supportato, -1);
    NomiFileEdizione = {};
}
