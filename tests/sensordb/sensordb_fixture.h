/*
 * Gives the sensor database tests helpers for sample scripts and whole files, and a fixture that
 * points the program's globals at a temporary folder. SetUp leaves no database in place, so a test
 * calls installoCampione, or apro with crea set, when it needs one. CartellaProgramma,
 * LinguaCorrente and NomiFileEdizione are shared by the whole process, which is why TearDown
 * closes the databases and then empties all three.
 */
#pragma once
// A throw-away program folder with an English language file and the sensor
// database globals reset around each test.
#include "platform/database.h"
#include "sensordb/sample_data.h"
#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/host_recorder.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace gasecu::test {

namespace fs = std::filesystem;

inline fs::path cartellaDatiSorgente()
{
    // With the variable unset or empty the path is the relative "data", so the tests then depend
    // on the working directory.
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    return fs::path(d.isEmpty() ? std::string("data") : d.toStdString());
}

inline std::vector<fs::path> scriptCampione()
{
    std::vector<fs::path> script;
    for (const auto& e : fs::directory_iterator(cartellaDatiSorgente() / "sensordb"))
        if (e.path().extension() == ".sql")
            script.push_back(e.path());
    // directory_iterator gives entries in no fixed order; sorting by path hands the scripts to
    // CreoDatabaseCampione in the same order on each run.
    std::sort(script.begin(), script.end());
    return script;
}

inline QByteArray leggoFile(const fs::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    // A file that cannot be opened and an empty one both come back as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void scrivoFile(const fs::path& p, const QByteArray& dati)
{
    fs::create_directories(p.parent_path());
    QFile f(QString::fromStdString(p.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

class SensoriTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        cartella = fs::path(dir_.path().toStdString());
        CartellaProgramma = cartella;
        NomiFileEdizione = {};
        // fileSensori spells out the same file name, so the two must change together.
        NomiFileEdizione.NomeDatabaseSensori = "SENSORIQKD.MDB";
        scrivoFile(cartella / "ENGLISH.LFG",
                   "[DATABASE_SENSORI]\nERRORE_APERTURA=db cannot be opened\nERRORE_DANNEGGIATO=db damaged\nERRORE_OCCUPATO=db busy\n"
                   "ERRORE_SCHEMA=db schema\nERRORE_STRUTTURA=db lacks %1\nERRORE_DOPPIONI=db twins %1\n"
                   "ERRORE_NESSUNA_CENTRALINA=db without ECU types\nRIPARATO_CON_PERDITE=lost %1 (%2), kept %3\n"
                   "TIPO_NON_DEFINITO= ERROR : Undefined value in PRENDOP1TGAS \n"
                   "[SEGNALAZIONI]\nTITOLO_1=Title\n");
        LinguaCorrente = "ENGLISH";
    }
    void TearDown() override
    {
        // Closing comes while the folder still exists: dir_ removes it only when the fixture is
        // destroyed, after TearDown.
        ChiudoDatabaseSensori();
        ChiudoTabelleCentraline();
        ChiudoArchivioAcquisizioni();
        CartellaProgramma.clear();
        LinguaCorrente.clear();
        NomiFileEdizione = {};
    }
    fs::path fileSensori() const { return cartella / "SENSORI" / "SENSORIQKD.MDB"; }
    // The sample rows as shipped, in the program folder.
    void installoCampione()
    {
        fs::create_directories(cartella / "SENSORI");
        QString errore;
        ASSERT_TRUE(CreoDatabaseCampione(fileSensori(), scriptCampione(), &errore)) << errore.toStdString();
    }
    // A connection of the test's own, to look at or prepare a file.
    Database apro(const fs::path& file, bool crea = false)
    {
        QString errore;
        std::optional<Database> db = Database::open(file, crea, &errore);
        EXPECT_TRUE(db) << errore.toStdString();
        return std::move(*db);
    }
    static int conto(Database& db, const QString& sql, const QVariantList& valori = {})
    {
        QSqlQuery q = db.query(sql, valori);
        // -1 means the query gave no row, which keeps it apart from a count of 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir dir_;
    fs::path cartella;
    RegistratoreFinestra finestra;
};

} // namespace gasecu::test
