#include "platform/database.h"
#include "temp_folder.h"

#include <QSqlRecord>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// A small database: a table with an index and a few rows, and a big table
// that fills many pages at the end of the file.
void makeSample(const fs::path& file, int bigRows)
{
    auto db = Database::open(file, true);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE ECU (CODE TEXT COLLATE NOCASE, NAME TEXT, FLAGS INTEGER)"));
    ASSERT_TRUE(db->exec("CREATE UNIQUE INDEX ECU_CODE ON ECU (CODE)"));
    for (const char* code : {"41207001", "41210001", "41230001"})
        ASSERT_TRUE(db->exec("INSERT INTO ECU VALUES (?, ?, ?)", {code, QString("it's \"%1\"").arg(code), -1}));
    ASSERT_TRUE(db->exec("CREATE TABLE \"Big \"\"one\"\"\" (N INTEGER, PAD BLOB)"));
    ASSERT_TRUE(db->exec("BEGIN"));
    for (int i = 0; i < bigRows; ++i)
        ASSERT_TRUE(db->exec("INSERT INTO \"Big \"\"one\"\"\" VALUES (?, ?)", {i, QByteArray(200, char(i))}));
    ASSERT_TRUE(db->exec("COMMIT"));
}

int count(Database& db, const QString& table)
{
    QSqlQuery q = db.query("SELECT count(*) FROM " + table);
    return q.next() ? q.value(0).toInt() : -1;
}

// Garbles a page of the big table, well past the schema and the small table.
void garbleBigTable(const fs::path& file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(12 * 4096);
    const std::string junk(4096, '\xA5');
    f.write(junk.data(), junk.size());
}

} // namespace

TEST(Database, BindsValuesAndGivesEachUseItsOwnConnection)
{
    TempFolder t;
    const auto file = t / "S.DB";
    makeSample(file, 10);
    auto a = Database::open(file, false);
    auto b = Database::open(file, false);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->handle().connectionName(), b->handle().connectionName());
    // A value that looks like SQL stays a value.
    const QString evil = "x'); DROP TABLE ECU; --";
    EXPECT_TRUE(a->exec("INSERT INTO ECU VALUES (?, ?, 0)", {evil, "n"}));
    QSqlQuery q = b->query("SELECT NAME FROM ECU WHERE CODE = ?", {evil.toUpper()});
    ASSERT_TRUE(q.next()); // NOCASE as the files expect
    EXPECT_EQ(q.value(0).toString(), "n");
    EXPECT_EQ(count(*b, "ECU"), 4);

    QString error;
    EXPECT_FALSE(a->exec("SELECT * FROM NOPE", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    a->close();
    EXPECT_FALSE(a->isOpen());
    EXPECT_TRUE(b->isOpen());
}

TEST(Database, OpenRefusesWhatItCannotUse)
{
    TempFolder t;
    QString error;
    EXPECT_FALSE(Database::open(t / "missing.db", false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(fs::exists(t / "missing.db"));

    TempFolder::put(t / "text.db", std::string(4096, 'z'));
    error.clear();
    EXPECT_FALSE(Database::open(t / "text.db", false, &error));
    EXPECT_FALSE(error.isEmpty());

    auto created = Database::open(t / "new.db", true);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->integrityOk());
}

TEST(Database, RepairOfAHealthyFileKeepsSchemaRowsAndIndexes)
{
    TempFolder t;
    const auto file = t / "S.DB";
    makeSample(file, 50);
    QString error;
    ASSERT_TRUE(Database::repair(file, &error)) << error.toStdString();
    auto db = Database::open(file, false);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->integrityOk());
    EXPECT_EQ(count(*db, "ECU"), 3);
    EXPECT_EQ(count(*db, "\"Big \"\"one\"\"\""), 50);
    QSqlQuery q = db->query("SELECT NAME, FLAGS FROM ECU WHERE CODE = '41210001'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "it's \"41210001\"");
    EXPECT_EQ(q.value(1).toInt(), -1);
    q = db->query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'ECU_CODE'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1) << "temporary file left behind";
}

TEST(Database, RepairOfADamagedFileKeepsWhatCanBeRead)
{
    TempFolder t;
    const auto file = t / "S.DB";
    makeSample(file, 400);
    garbleBigTable(file);
    {
        auto damaged = Database::open(file, false);
        ASSERT_TRUE(damaged);
        EXPECT_FALSE(damaged->integrityOk());
    }
    QString error;
    ASSERT_TRUE(Database::repair(file, &error)) << error.toStdString();
    auto db = Database::open(file, false);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->integrityOk());
    EXPECT_EQ(count(*db, "ECU"), 3);
    const int big = count(*db, "\"Big \"\"one\"\"\"");
    EXPECT_GE(big, 0);
    EXPECT_LT(big, 400);
}

// What stands beside a damaged file under its name (a write-ahead log and its
// index) belongs to the damaged file: the rebuilt file is left without it, so
// nothing of it is played into the new one.
TEST(Database, RepairLeavesNoJournalOfTheDamagedFileBesideTheNewOne)
{
    // (a journal the open plays back or drops before any repair)
    for (const char* suffisso : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffisso);
        TempFolder t;
        const auto file = t / "S.DB";
        makeSample(file, 400);
        garbleBigTable(file);
        const fs::path accanto(file.native() + suffisso);
        TempFolder::put(accanto, std::string(4096, '\x5A'));
        QString error;
        ASSERT_TRUE(Database::repair(file, &error)) << error.toStdString();
        EXPECT_FALSE(fs::exists(accanto));
        auto db = Database::open(file, false);
        ASSERT_TRUE(db);
        EXPECT_TRUE(db->integrityOk());
        EXPECT_EQ(count(*db, "ECU"), 3);
    }
}

TEST(Database, RepairKeepsEveryRowThatStillReadsAndCountsTheRest)
{
    TempFolder t;
    // A name a URI would read otherwise, so that the copy must find this very file.
    const auto file = t / "S #1?%20.DB";
    makeSample(file, 400);
    garbleBigTable(file);
    // What a read of the damaged table yields before it stops.
    int readable = 0;
    {
        auto damaged = Database::open(file, false);
        ASSERT_TRUE(damaged);
        QSqlQuery q = damaged->query("SELECT * FROM \"Big \"\"one\"\"\"");
        while (q.next())
            ++readable;
    }
    ASSERT_GT(readable, 0);
    ASSERT_LT(readable, 400);
    QString error;
    std::vector<RepairLoss> losses;
    ASSERT_TRUE(Database::repair(file, &error, &losses)) << error.toStdString();
    auto db = Database::open(file, false);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->integrityOk());
    EXPECT_EQ(count(*db, "ECU"), 3);
    EXPECT_EQ(count(*db, "\"Big \"\"one\"\"\""), readable);
    // A loss told is the damaged table's, with the rows it kept.
    for (const RepairLoss& l : losses) {
        EXPECT_EQ(l.table, "Big \"one\"");
        EXPECT_EQ(l.kept, readable);
    }
    // The rows kept are the rows as they were, bytes and all.
    QSqlQuery q = db->query("SELECT N, PAD FROM \"Big \"\"one\"\"\" ORDER BY N LIMIT 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toByteArray(), QByteArray(200, char(q.value(0).toInt())));
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1) << "file left behind";
}

TEST(Database, RepairRefusesAFileThatIsNoDatabaseAndLeavesItAsItWas)
{
    TempFolder t;
    const auto file = t / "S.DB";
    std::string junk;
    for (int i = 0; i < 3000; ++i)
        junk += static_cast<char>((i * 37) & 0xFF);
    TempFolder::put(file, junk);
    QString error;
    EXPECT_FALSE(Database::repair(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TempFolder::get(file), junk);
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), {}), 1);
    EXPECT_FALSE(Database::compact(file, &error));
    EXPECT_EQ(TempFolder::get(file), junk);
}

TEST(Database, CompactionShrinksTheFileAndKeepsTheRows)
{
    TempFolder t;
    const auto file = t / "S.DB";
    makeSample(file, 400);
    {
        auto db = Database::open(file, false);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("DELETE FROM \"Big \"\"one\"\"\" WHERE N >= 10"));
    }
    const auto before = fs::file_size(file);
    ASSERT_TRUE(Database::compact(file));
    EXPECT_LT(fs::file_size(file), before);
    auto db = Database::open(file, false);
    EXPECT_EQ(count(*db, "\"Big \"\"one\"\"\""), 10);
}
