/*
 * Checks what opening the sensor database, the ECU-type tables and the acquisition archive does to
 * their files: creating tables and indexes, adding missing ones, refusing unusable files,
 * reporting locked ones and repairing damaged ones. The stored schema is read back through
 * SQLite's own catalogue and compared with the table descriptions the program creates it from.
 * Tests usually open and close through the program's functions, which work on shared connections,
 * and then inspect the file over a separate connection. Damage is made by rewriting bytes on disk
 * after the connection in use has been closed, so the next open meets it. A further test covers
 * the splitting of SQL text into statements.
 */
#include "sensordb_fixture.h"

#include <functional>

#include <QSet>
#include <QSqlRecord>

namespace gasecu::test {
namespace {

struct ColonnaLetta {
    QString nome, tipo;
};
// An index as the file holds it. campi lists its columns in key order, with an empty string where
// the index holds an expression instead of a column.
struct IndiceLetto {
    QString nome;
    bool unico;
    QStringList campi;
};

std::vector<ColonnaLetta> colonne(Database& db, const QString& tabella)
{
    std::vector<ColonnaLetta> c;
    // table_info gives the columns in the order they were declared, which lets confrontoSchema
    // compare them by position.
    QSqlQuery q = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabella));
    while (q.next())
        c.push_back({q.value("name").toString(), q.value("type").toString()});
    return c;
}

std::vector<IndiceLetto> indici(Database& db, const QString& tabella)
{
    std::vector<IndiceLetto> out;
    QSqlQuery q = db.query(QStringLiteral("PRAGMA index_list(\"%1\")").arg(tabella));
    while (q.next())
        out.push_back({q.value("name").toString(), q.value("unique").toInt() != 0, {}});
    for (IndiceLetto& i : out) {
        QSqlQuery c = db.query(QStringLiteral("PRAGMA index_info(\"%1\")").arg(i.nome));
        std::vector<std::pair<int, QString>> campi;
        while (c.next())
            campi.emplace_back(c.value("seqno").toInt(), c.value("name").toString());
        // Sorting the pairs puts seqno first, so the columns follow their place in the key. An
        // index on (a, b) is not the same as one on (b, a), and the comparison must see the
        // difference.
        std::sort(campi.begin(), campi.end());
        for (auto& [n, nome] : campi)
            i.campi << nome;
    }
    return out;
}

// Gives the type text a column is declared with, to be matched literally against the file. Only
// Testo carries its length: a dimensione of 12 gives VARCHAR(12).
QString tipoAtteso(const ColonnaTabella& c)
{
    switch (c.tipo) {
    case TipoColonna::Testo: return QStringLiteral("VARCHAR(%1)").arg(c.dimensione);
    case TipoColonna::Byte: return "TINYINT";
    case TipoColonna::Intero: return "SMALLINT";
    case TipoColonna::Doppio: return "DOUBLE";
    case TipoColonna::SiNo: return "BOOLEAN";
    case TipoColonna::Data: return "DATETIME";
    case TipoColonna::Memo: return "TEXT";
    }
    return {};
}

// Every table of tabelle stored with exactly its columns and indexes, and nothing else.
void confrontoSchema(Database& db, std::span<const Tabella> tabelle)
{
    QSet<QString> tabelleLette;
    QSqlQuery q = db.query("SELECT name FROM sqlite_master WHERE type = 'table'");
    while (q.next())
        tabelleLette << q.value(0).toString();
    // Equal counts here and the presence of each described table below together prove that the
    // file holds no other table.
    EXPECT_EQ(tabelleLette.size(), qsizetype(tabelle.size()));
    for (const Tabella& t : tabelle) {
        SCOPED_TRACE(t.nome);
        ASSERT_TRUE(tabelleLette.contains(t.nome));
        const auto c = colonne(db, t.nome);
        // The loop indexes both lists with the same i, so their sizes must agree first. A failed
        // ASSERT leaves only this function, and the calling test goes on.
        ASSERT_EQ(c.size(), t.campi.size());
        for (size_t i = 0; i < c.size(); ++i) {
            EXPECT_EQ(c[i].nome, QString(t.campi[i].nome));
            EXPECT_EQ(c[i].tipo, tipoAtteso(t.campi[i])) << t.campi[i].nome;
        }
        const auto ix = indici(db, t.nome);
        ASSERT_EQ(ix.size(), t.indici.size());
        for (const Indice& atteso : t.indici) {
            // Indexes are looked up by the name they have in the file, which joins table and index
            // name, as in INIETTORI_LPG_PER_NOME.
            auto it = std::find_if(ix.begin(), ix.end(), [&](const IndiceLetto& l) { return l.nome == NomeIndiceSql(t.nome, atteso.nome); });
            ASSERT_NE(it, ix.end()) << atteso.nome;
            EXPECT_EQ(it->unico, atteso.unico) << atteso.nome;
            QStringList campi;
            // A rifilato index is built on expressions, for which SQLite reports no column name.
            // One empty string is therefore expected for each of its fields, and the statement
            // text is checked below instead.
            for (const char* c : atteso.campi)
                campi << (atteso.rifilato ? QString() : QString(c));
            EXPECT_EQ(it->campi, campi) << atteso.nome;
            if (atteso.rifilato) {
                // an index of expressions names no column: its statement says what it holds
                QSqlQuery s = db.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?", {it->nome});
                ASSERT_TRUE(s.next());
                for (const char* c : atteso.campi)
                    EXPECT_TRUE(s.value(0).toString().contains(QStringLiteral("rtrim(\"%1\") COLLATE NOCASE").arg(c)))
                        << s.value(0).toString().toStdString();
            }
        }
    }
}

QStringList schemaSql(Database& db)
{
    QStringList s;
    // SQLite stores no statement for the indexes it makes itself, and joining a NULL would turn
    // the whole line into NULL. ifnull keeps type and name of such entries in the comparison.
    QSqlQuery q = db.query("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY name");
    while (q.next())
        s << q.value(0).toString();
    return s;
}

using SchemaTest = SensoriTest;

TEST_F(SchemaTest, FromNothingEveryTableAndIndexAsDescribedAndSecondOpenChangesNothing)
{
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ASSERT_TRUE(DatabaseSensori && DatabaseSensori->isOpen());
    ChiudoDatabaseSensori();
    EXPECT_FALSE(DatabaseSensori);

    Database db = apro(fileSensori());
    confrontoSchema(db, TabelleDatabaseSensori);
    EXPECT_EQ(conto(db, "SELECT count(*) FROM P1"), 0);
    // A snapshot of each object's statement. Opening again must leave it identical, so an index
    // that was dropped and rebuilt in another form would show up as well.
    const QStringList prima = schemaSql(db);

    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ChiudoDatabaseSensori();
    EXPECT_EQ(schemaSql(db), prima);
}

// A page's load makes many lookups, each opening and closing the database:
// held over them, the file is opened, checked and upgraded once, and closed
// when the last guard ends. Another file is still opened for itself.
TEST_F(SchemaTest, HeldOverManyLookupsTheFileIsOpenedOnce)
{
    {
        const TengoDatabaseSensori tengo;
        ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
        // a temporary table lives as long as its connection
        ASSERT_TRUE(DatabaseSensori->exec(QStringLiteral("CREATE TEMP TABLE tenuta (x)")));
        ChiudoDatabaseSensori();
        ASSERT_TRUE(DatabaseSensori) << "a lookup's close inside the guard closed the database";
        {
            // Guards may be nested. The inner one must neither open the file again nor, when it
            // ends, release what the outer one still holds.
            const TengoDatabaseSensori dentro;
            ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
            // Temporary tables are visible only to the connection that made them, so this query
            // works only if the open above handed back the same connection.
            EXPECT_TRUE(DatabaseSensori->query(QStringLiteral("SELECT count(*) FROM temp.tenuta")).isActive())
                << "the file was opened again inside the guard";
            ChiudoDatabaseSensori();
        }
        EXPECT_TRUE(DatabaseSensori) << "an inner guard's end closed what the outer one holds";
        ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIVESTOL.MDB"));
        // Here the query has to fail: the second file needs a connection of its own, and the
        // temporary table does not exist there.
        EXPECT_FALSE(DatabaseSensori->query(QStringLiteral("SELECT count(*) FROM temp.tenuta")).isActive())
            << "another file was given the connection of the first";
        ChiudoDatabaseSensori();
    }
    EXPECT_FALSE(DatabaseSensori) << "the guard's end leaves the database open";
}

TEST_F(SchemaTest, IndexNamesAreDistinctInTheFile)
{
    // SQLite keeps index names unique over the whole database, not per table, and ignores case in
    // them. Two tables using the same index name must therefore still give different names in the
    // file, which is why they are compared in upper case.
    QSet<QString> nomi;
    size_t totale = 0;
    for (const Tabella& t : TabelleDatabaseSensori)
        for (const Indice& i : t.indici) {
            nomi << NomeIndiceSql(t.nome, i.nome).toUpper();
            ++totale;
        }
    EXPECT_EQ(size_t(nomi.size()), totale);
}

TEST_F(SchemaTest, EcuTablesFirstThenTheWholeDatabaseFindsThemComplete)
{
    // Preparing the ECU tables creates only those, in the same file the full open uses. The full
    // open must then add the remaining tables and accept the ones already there.
    ASSERT_TRUE(PreparoTabelleCentraline(cartella, "SENSORIQKD.MDB"));
    ChiudoTabelleCentraline();
    {
        Database db = apro(fileSensori());
        confrontoSchema(db, TabelleCentraline);
    }
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ChiudoDatabaseSensori();
    Database db = apro(fileSensori());
    confrontoSchema(db, TabelleDatabaseSensori);
}

TEST_F(SchemaTest, OlderFileGainsMissingTablesAndIndexesButNoColumnsAndKeepsRows)
{
    {
        // The comma expression creates the folder before apro runs, since SQLite does not create
        // folders, and then passes true as the second argument.
        Database db = apro(fileSensori(), (fs::create_directories(cartella / "SENSORI"), true));
        ASSERT_TRUE(db.exec("CREATE TABLE P1 (CodiceProdotto VARCHAR(12), NOME VARCHAR(55), OffsetC DOUBLE, Amplificazione DOUBLE, OffsetF DOUBLE)"));
        ASSERT_TRUE(db.exec("CREATE UNIQUE INDEX P1_PER_CODICE ON P1 (CodiceProdotto)"));
        ASSERT_TRUE(db.exec("INSERT INTO P1 VALUES ('X1', 'one', 1, 2, 3), ('X2', 'two', 1, 2, 3)"));
        // A stored ECU table with the optional column keeps it.
        ASSERT_TRUE(db.exec("CREATE TABLE ECU (CodiceDE VARCHAR(8), Tipo VARCHAR(7), VSR BOOLEAN)"));
        // True is stored as -1 here, so the count below tests VSR <> 0; a test for 1 would miss
        // the row.
        ASSERT_TRUE(db.exec("INSERT INTO ECU VALUES ('41260001', 'QKS', -1)"));
    }
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ChiudoDatabaseSensori();

    Database db = apro(fileSensori());
    // The stored P1 keeps its five columns, though a P1 created from the description has more. An
    // existing table is not widened.
    EXPECT_EQ(colonne(db, "P1").size(), 5u);
    const auto ix = indici(db, "P1");
    // One index was already there, P1_PER_CODICE, and two are added. Both rows are still present
    // afterwards.
    EXPECT_EQ(ix.size(), 3u);
    EXPECT_EQ(conto(db, "SELECT count(*) FROM P1"), 2);
    EXPECT_EQ(colonne(db, "ECU").size(), 3u);
    EXPECT_EQ(conto(db, "SELECT count(*) FROM ECU WHERE VSR <> 0"), 1);
    // The stored ECU table had no index and gains its one.
    EXPECT_EQ(indici(db, "ECU").size(), 1u);
    EXPECT_EQ(colonne(db, "P1_TAP").size(), 27u);
    EXPECT_EQ(colonne(db, "GIRI_NONCOLLEGATI").size(), 12u);
}

TEST_F(SchemaTest, IndexThatCannotBeBuiltFailsTheOpenAndStopsTheLaterTables)
{
    // One failing file: the table and rows it starts with, the first table that must not be
    // created after the failure, and the start of the message.
    struct Caso {
        const char* nome;
        const char* tabella;
        const char* righe;
        const char* primaTabellaMancante;
        const char* testo; // what the fitter is told, before the file's name
    };
    // "same" and "SAME" count as one name because the unique index ignores case, and the message
    // quotes both as stored. The second table lacks a column that one of its indexes needs, which
    // is told as a schema error without naming rows.
    const Caso casi[] = {
        {"repeated name under a unique index", "CREATE TABLE P1 (CodiceProdotto VARCHAR(12), NOME VARCHAR(55), OffsetC DOUBLE, Amplificazione DOUBLE, OffsetF DOUBLE)",
         "INSERT INTO P1 VALUES ('A', 'same', 1, 1, 1), ('B', 'SAME', 2, 2, 2)", "P1_TAP",
         "db twins \u201Csame\u201D, \u201CSAME\u201D"},
        {"index over a column the table lacks", "CREATE TABLE MAP (NOME VARCHAR(55), OffsetC DOUBLE, Amplificazione DOUBLE, OffsetF DOUBLE)",
         "INSERT INTO MAP VALUES ('m', 1, 1, 1)", "MAP_TAP", "db schema"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case starts without the folder, so nothing created by the case before can satisfy
        // the checks.
        fs::remove_all(cartella / "SENSORI");
        {
            Database db = apro(fileSensori(), (fs::create_directories(cartella / "SENSORI"), true));
            ASSERT_TRUE(db.exec(c.tabella));
            ASSERT_TRUE(db.exec(c.righe));
        }
        QString errore;
        EXPECT_FALSE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB", &errore));
        EXPECT_EQ(errore, QString::fromUtf8(c.testo) + "\n" + QString::fromStdString(fileSensori().string()));
        ChiudoDatabaseSensori();
        Database db = apro(fileSensori());
        // Tables are created in a fixed order and the first failure ends the work. What was made
        // before it stays: SERBATOIO is there, while the table following the failed one is not.
        EXPECT_EQ(conto(db, "SELECT count(*) FROM sqlite_master WHERE name = ?", {c.primaTabellaMancante}), 0);
        EXPECT_EQ(conto(db, "SELECT count(*) FROM sqlite_master WHERE name = 'SERBATOIO'"), 1);
    }
}

TEST_F(SchemaTest, TableWithItsOwnPrimaryKeyGainsNoSecondOne)
{
    {
        Database db = apro(fileSensori(), (fs::create_directories(cartella / "SENSORI"), true));
        // SQLite backs this PRIMARY KEY with an automatic index under a name of its own. The
        // described PER_NOME index would repeat it and must be left out, while the other two are
        // still added.
        ASSERT_TRUE(db.exec("CREATE TABLE INIETTORI_LPG (NOME VARCHAR(50) PRIMARY KEY, Gaseus_Liquid SMALLINT, AlphaInjG DOUBLE, QInjG DOUBLE)"));
    }
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ChiudoDatabaseSensori();
    Database db = apro(fileSensori());
    QStringList nomi;
    for (const auto& i : indici(db, "INIETTORI_LPG"))
        nomi << i.nome;
    EXPECT_FALSE(nomi.contains("INIETTORI_LPG_PER_NOME"));
    EXPECT_TRUE(nomi.contains("INIETTORI_LPG_PER_PARAMETRI"));
    EXPECT_TRUE(nomi.contains("INIETTORI_LPG_PER_IMPIANTO"));
}

// Which rows a created table takes: keys refuse, other indexes allow.
TEST_F(SchemaTest, KeysOfCreatedTables)
{
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ChiudoDatabaseSensori();
    Database db = apro(fileSensori());
    struct Caso {
        const char* prima;
        const char* seconda;
        bool accettata;
    };
    // Each pair shows what a key compares. Case does not count: 'LPG' and 'lpg' collide, as do
    // '41207abc' and '41207ABC'. Two P1 sensors may share their numbers under different names, but
    // two INIETTORI_CNG rows may not. A repeated injector name is accepted in INIETTORI_LPG when
    // Gaseus_Liquid differs.
    const Caso casi[] = {
        {"INSERT INTO SERBATOIO (Carburante) VALUES (1)", "INSERT INTO SERBATOIO (Carburante) VALUES (1)", false},
        {"INSERT INTO ECU (CodiceDE) VALUES ('41207abc')", "INSERT INTO ECU (CodiceDE) VALUES ('41207ABC')", false},
        {"INSERT INTO P1 (CodiceProdotto, NOME, OffsetC, Amplificazione, OffsetF) VALUES ('A', 'a', 1, 2, 3)",
         "INSERT INTO P1 (CodiceProdotto, NOME, OffsetC, Amplificazione, OffsetF) VALUES ('B', 'b', 1, 2, 3)", true},
        {"INSERT INTO P1_TAP (CodiceProdotto, NOME) VALUES ('A', 'a')", "INSERT INTO P1_TAP (CodiceProdotto, NOME) VALUES ('B', 'a')", false},
        {"INSERT INTO INIETTORI_LPG (NOME, Gaseus_Liquid, AlphaInjG, QInjG) VALUES ('inj', 0, 1, 1)",
         "INSERT INTO INIETTORI_LPG (NOME, Gaseus_Liquid, AlphaInjG, QInjG) VALUES ('inj', 1, 1, 1)", true},
        {"INSERT INTO INIETTORI_CNG (NOME, Gaseus_Liquid, AlphaInjG, QInjG) VALUES ('a', 0, 1, 1)",
         "INSERT INTO INIETTORI_CNG (NOME, Gaseus_Liquid, AlphaInjG, QInjG) VALUES ('b', 0, 1, 1)", false},
        {"INSERT INTO GIRI (TipoInstallazione, ImpulsiRPM, Tipo_Segnale, Valore_Segnale) VALUES (0, 2, 1, 'x')",
         "INSERT INTO GIRI (TipoInstallazione, ImpulsiRPM, Tipo_Segnale, Valore_Segnale) VALUES (0, 4, 1, 'x')", true},
        {"INSERT INTO GIRI_SEMI (TipoInstallazione, ImpulsiRPM) VALUES (0, 2)", "INSERT INTO GIRI_SEMI (TipoInstallazione, ImpulsiRPM) VALUES (0, 2)", false},
        {"INSERT INTO BOBINA (Corvane_Semi) VALUES (0)", "INSERT INTO BOBINA (Corvane_Semi) VALUES (1)", true},
        {"INSERT INTO GIRI_NONCOLLEGATI (Corvane_Semi) VALUES (1)", "INSERT INTO GIRI_NONCOLLEGATI (Corvane_Semi) VALUES (1)", false},
        {"INSERT INTO C2_DEFAULT (Carburante) VALUES ('LPG')", "INSERT INTO C2_DEFAULT (Carburante) VALUES ('lpg')", false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.seconda);
        // Each pair runs in a transaction that is rolled back, so the next pair meets empty
        // tables. A refused insert undoes only itself and leaves the transaction open, so the
        // ROLLBACK still succeeds.
        ASSERT_TRUE(db.exec("BEGIN"));
        ASSERT_TRUE(db.exec(c.prima));
        EXPECT_EQ(db.exec(c.seconda), c.accettata);
        ASSERT_TRUE(db.exec("ROLLBACK"));
    }
    // MAP keeps any number of sensors for one installation.
    for (const char* nome : {"m1", "m2", "m3"})
        EXPECT_TRUE(db.exec("INSERT INTO MAP (NOME, LPG_Aspirato, LPG_Turbo, GNV_Aspirato, GNV_Turbo) VALUES (?, -1, 0, -1, 0)", {nome}));
    // The rows m1 to m3 were added outside a transaction and are still stored, so 'M1' collides
    // with 'm1' once case is ignored.
    EXPECT_FALSE(db.exec("INSERT INTO MAP (NOME) VALUES ('M1')"));
}

TEST_F(SchemaTest, GarbageFileIsRefusedAndKeepsItsBytes)
{
    // Unlike a database with one broken page, this text has nothing that could be recovered. The
    // open must fail, name the file and leave its bytes as they were.
    const QByteArray garbage = QByteArray("this is no database at all\n").repeated(200);
    scrivoFile(fileSensori(), garbage);
    QString errore;
    EXPECT_FALSE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB", &errore));
    EXPECT_EQ(errore, "db damaged\n" + QString::fromStdString(fileSensori().string()));
    EXPECT_FALSE(DatabaseSensori);
    EXPECT_EQ(leggoFile(fileSensori()), garbage);
    // The ECU-type tables and the archive go the same way.
    EXPECT_FALSE(PreparoTabelleCentraline(cartella, "SENSORIQKD.MDB"));
    EXPECT_FALSE(DatabaseCentraline);
    scrivoFile(cartella / "ARCHIVI" / "ARCHDATI.MDB", garbage);
    EXPECT_FALSE(AproArchivioAcquisizioni(cartella, "ARCHDATI.MDB"));
    EXPECT_FALSE(ArchivioAcquisizioni);
    EXPECT_EQ(leggoFile(cartella / "ARCHIVI" / "ARCHDATI.MDB"), garbage);
    EXPECT_EQ(leggoFile(fileSensori()), garbage);
}

// A file another program holds locked is whole: it is waited for, then told
// busy with its name, and neither repaired nor copied.
TEST_F(SchemaTest, LockedFileIsToldBusyAndNeverRepaired)
{
    installoCampione();
    ASSERT_TRUE(AproArchivioAcquisizioni(cartella, "ARCHDATI.MDB"));
    ChiudoArchivioAcquisizioni();
    // The three ways of opening share the same checks. apri takes the place for the error text, so
    // that each can be called alike.
    struct Caso {
        const char* nome;
        fs::path file;
        std::function<bool(QString*)> apri;
    };
    const Caso casi[] = {
        {"sensors", fileSensori(), [&](QString* e) { return AproDatabaseSensori(cartella, "SENSORIQKD.MDB", e); }},
        {"ECU types", fileSensori(), [&](QString* e) { return PreparoTabelleCentraline(cartella, "SENSORIQKD.MDB", e); }},
        {"archive", cartella / "ARCHIVI" / "ARCHDATI.MDB",
         [&](QString* e) { return AproArchivioAcquisizioni(cartella, "ARCHDATI.MDB", e); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The bytes are kept to show that the refused open wrote nothing to the file.
        const QByteArray prima = leggoFile(c.file);
        {
            Database altro = apro(c.file);
            // With a rollback journal, an exclusive transaction keeps other connections from
            // reading as well as writing. It changes no row, so the file's content stays
            // comparable.
            ASSERT_TRUE(altro.exec("BEGIN EXCLUSIVE"));
            QString errore;
            EXPECT_FALSE(c.apri(&errore));
            EXPECT_EQ(errore, "db busy\n" + QString::fromStdString(c.file.string()));
            EXPECT_FALSE(DatabaseSensori || DatabaseCentraline || ArchivioAcquisizioni);
            EXPECT_FALSE(fs::exists(FileCopiaDanneggiato(c.file)));
            EXPECT_EQ(leggoFile(c.file), prima);
            altro.exec("ROLLBACK");
        }
        QString errore;
        // Once the lock is gone the same call must succeed, which shows that the failed attempt
        // left nothing behind that blocks a later one.
        EXPECT_TRUE(c.apri(&errore)) << errore.toStdString();
        ChiudoDatabaseSensori();
        ChiudoTabelleCentraline();
        ChiudoArchivioAcquisizioni();
    }
    EXPECT_TRUE(finestra.messaggi.empty());
}

TEST_F(SchemaTest, DamagedIndexIsRepairedRowsKeptAndTheDamagedBytesSaved)
{
    installoCampione();
    int pagina = 0;
    {
        Database db = apro(fileSensori());
        pagina = conto(db, "SELECT rootpage FROM sqlite_master WHERE name = 'INIETTORI_LPG_PER_NOME'");
    }
    // Pages count from 1, so page n starts at byte (n - 1) * 4096: for page 3 the filled bytes are
    // 8192 + 8 to 8192 + 207. Page 1 holds the file header and the schema, and damaging it would
    // not be a damaged index.
    ASSERT_GT(pagina, 1);
    QByteArray dati = leggoFile(fileSensori());
    const QByteArray originale = dati;
    // Wipe the index's page: the table stays readable, the file no longer checks.
    dati.replace((pagina - 1) * 4096 + 8, 200, QByteArray(200, '\x5a'));
    scrivoFile(fileSensori(), dati);

    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    EXPECT_TRUE(DatabaseSensori->integrityOk());
    // Only the index was hit, so all five rows can still be read from the table and none may be
    // lost in the repair.
    EXPECT_EQ(conto(*DatabaseSensori, "SELECT count(*) FROM INIETTORI_LPG"), 5);
    ChiudoDatabaseSensori();
    // The copy must equal the damaged file byte for byte, while the file itself has been
    // rewritten.
    EXPECT_EQ(leggoFile(FileCopiaDanneggiato(fileSensori())), dati);
    EXPECT_NE(leggoFile(fileSensori()), dati);
    (void)originale;
}

// The file passes a full open first and is damaged afterwards. The result of that earlier check
// must not be reused for the changed file.
TEST_F(SchemaTest, AFileDamagedSinceItsLastOpenIsCheckedAgain)
{
    installoCampione();
    // A whole open first: the readers that follow open the same file again.
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    const int pagina = conto(*DatabaseSensori, "SELECT rootpage FROM sqlite_master WHERE name = 'INIETTORI_LPG_PER_NOME'");
    ChiudoDatabaseSensori();
    ASSERT_GT(pagina, 1);
    QByteArray dati = leggoFile(fileSensori());
    // Only the index's page: the table reads as before, the file no longer checks.
    dati.replace((pagina - 1) * 4096 + 8, 200, QByteArray(200, '\x5a'));
    scrivoFile(fileSensori(), dati);

    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    EXPECT_TRUE(DatabaseSensori->integrityOk());
    ChiudoDatabaseSensori();
    // The copy exists only if the last open noticed the damage and repaired it.
    EXPECT_EQ(leggoFile(FileCopiaDanneggiato(fileSensori())), dati);
}

TEST_F(SchemaTest, MissingFolderAndNameCaseOnDisk)
{
    // The folder on disk is in lower case while the program asks for SENSORI. The existing one
    // must be found and used, with no second folder beside it; the check assumes a file system
    // that tells case apart.
    fs::create_directories(cartella / "sensori");
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
    ChiudoDatabaseSensori();
    EXPECT_TRUE(fs::exists(cartella / "sensori" / "SENSORIQKD.MDB"));
    EXPECT_FALSE(fs::exists(cartella / "SENSORI"));
    // A file name that leads out of its folder is refused and nothing is opened.
    EXPECT_FALSE(AproDatabaseSensori(cartella, "../SENSORIQKD.MDB"));
    EXPECT_FALSE(DatabaseSensori);
}

TEST_F(SchemaTest, ArchiveTableAndItsKeys)
{
    ASSERT_TRUE(AproArchivioAcquisizioni(cartella, "ARCHDATI.MDB"));
    Database& db = *ArchivioAcquisizioni;
    confrontoSchema(db, TabelleArchivioAcquisizioni);
    const char* ins = "INSERT INTO DATI (MARCA, MODELLO, FILE) VALUES (?, ?, ?)";
    EXPECT_TRUE(db.exec(ins, {"Fiat", "Punto", "A0001"}));
    EXPECT_TRUE(db.exec(ins, {"Fiat", "Punto", "A0002"}));
    // The key covers all three fields and ignores case, so this repeats the first card. The second
    // card was accepted because its FILE differs.
    EXPECT_FALSE(db.exec(ins, {"FIAT", "punto", "A0001"}));
    ChiudoArchivioAcquisizioni();
    ASSERT_TRUE(AproArchivioAcquisizioni(cartella, "ARCHDATI.MDB"));
    EXPECT_EQ(conto(*ArchivioAcquisizioni, "SELECT count(*) FROM DATI"), 2);
    ChiudoArchivioAcquisizioni();

    // A stored DATI without its key and with two cards equal but for case
    // cannot gain it: the fitter is told which two.
    const fs::path file = cartella / "ARCHIVI" / "ARCHDATI.MDB";
    {
        Database vecchio = apro(file);
        // With the key dropped, a card equal to the first but for case can be stored. The next
        // open tries to build the key again and meets the two.
        ASSERT_TRUE(vecchio.exec("DROP INDEX DATI_PER_FILE"));
        ASSERT_TRUE(vecchio.exec(ins, {"FIAT", "punto", "a0001"}));
    }
    QString errore;
    EXPECT_FALSE(AproArchivioAcquisizioni(cartella, "ARCHDATI.MDB", &errore));
    EXPECT_EQ(errore, QString::fromUtf8("db twins \u201CFiat / Punto / A0001\u201D, \u201CFIAT / punto / a0001\u201D\n")
                          + QString::fromStdString(file.string()));
    ChiudoArchivioAcquisizioni();
    Database letto = apro(file);
    // The failed open deletes neither of the two cards: the two from before and the added one are
    // all there.
    EXPECT_EQ(conto(letto, "SELECT count(*) FROM DATI"), 3);
}

TEST(IstruzioniSql, SplitOutsideQuotesAndComments)
{
    struct Caso {
        const char* testo;
        QStringList attese;
    };
    // A semicolon inside quotes or a comment does not end a statement, and a doubled quote does
    // not end the text: 'it''s; fine' stays whole. Comments and empty statements are dropped, so
    // ";;" adds nothing, and a last statement without a semicolon, like C, still counts.
    const Caso casi[] = {
        {"A; B;", {"A", "B"}},
        {"INSERT INTO T VALUES ('x;y', \"a;b\");\n-- note; here\nC", {"INSERT INTO T VALUES ('x;y', \"a;b\")", "C"}},
        {"INSERT INTO T VALUES ('it''s; fine'); ;;", {"INSERT INTO T VALUES ('it''s; fine')"}},
        {"-- only a comment;\n", {}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(DividoIstruzioniSql(c.testo), c.attese) << c.testo;
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// Adds nothing to the fixture; it gives the repair tests a suite name of their own.
class RiparazioneTest : public SensoriTest {};

// Wipes the first page of a table's own rows: its index still counts them.
QByteArray conPaginaRovinata(Database& db, QByteArray dati, const char* tabella)
{
    // The root page is where the table's tree starts; for a table small enough to fit one page it
    // holds all its rows.
    QSqlQuery q = db.query("SELECT rootpage FROM sqlite_master WHERE name = ?", {tabella});
    const int pagina = q.next() ? q.value(0).toInt() : 0;
    EXPECT_GT(pagina, 1);
    // The whole page goes, header included, so its rows cannot be read back. dati is a copy, and
    // the caller has to write the result to disk.
    dati.replace((pagina - 1) * 4096, 4096, QByteArray(4096, '\x5a'));
    return dati;
}

TEST_F(RiparazioneTest, LostRowsAreToldByTableAndEveryDamagedCopyIsKeptWithItsPermissions)
{
    const fs::perms permessi = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
        | fs::perms::others_read;
    // One round: the table whose page is wiped, the name and number of lost rows the message must
    // contain, and a table that lost nothing and must not be mentioned.
    struct Giro {
        const char* rovinata;
        const char* attesa;
        const char* intatta;
    };
    const Giro giri[] = {{"INIETTORI_LPG", "INIETTORI_LPG 5", "INIETTORI_CNG"},
                         {"INIETTORI_CNG", "INIETTORI_CNG 3", "INIETTORI_LPG"}};
    QByteArray danneggiati[2];
    for (int giro = 0; giro < 2; ++giro) {
        const Giro& g = giri[giro];
        SCOPED_TRACE(g.rovinata);
        // Only the database is replaced. The copy saved by the first round stays in the folder, so
        // the second repair has to choose another name.
        fs::remove(fileSensori());
        installoCampione();
        fs::permissions(fileSensori(), permessi);
        {
            Database db = apro(fileSensori());
            danneggiati[giro] = conPaginaRovinata(db, leggoFile(fileSensori()), g.rovinata);
        }
        scrivoFile(fileSensori(), danneggiati[giro]);
        // Cleared so that the single message expected below belongs to this round's repair.
        finestra.messaggi.clear();

        ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORIQKD.MDB"));
        EXPECT_EQ(conto(*DatabaseSensori, QStringLiteral("SELECT count(*) FROM %1").arg(g.rovinata)), 0);
        ChiudoDatabaseSensori();
        // The copies are numbered from 1: round 0 saves number 1, round 1 number 2.
        const fs::path copia = FileCopiaDanneggiato(fileSensori(), giro + 1);
        ASSERT_EQ(finestra.messaggi.size(), 1u);
        const QString& testo = finestra.messaggi[0].testo;
        EXPECT_TRUE(testo.contains(g.attesa)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromStdString(copia.string()))) << testo.toStdString();
        EXPECT_FALSE(testo.contains(g.intatta)) << testo.toStdString();
        // The repaired file must have the permissions set before the damage, not those a newly
        // created file would get.
        EXPECT_EQ(fs::status(fileSensori()).permissions() & fs::perms::all, permessi);
    }
    // The second repair took a new name: the first damaged file is still there.
    EXPECT_EQ(leggoFile(FileCopiaDanneggiato(fileSensori(), 1)), danneggiati[0]);
    // Each copy is compared with the bytes damaged in its own round, which shows that the second
    // repair did not overwrite the first copy.
    EXPECT_EQ(leggoFile(FileCopiaDanneggiato(fileSensori(), 2)), danneggiati[1]);
    EXPECT_EQ(fs::status(FileCopiaDanneggiato(fileSensori(), 1)).permissions() & fs::perms::all, permessi);
}

} // namespace
} // namespace gasecu::test
