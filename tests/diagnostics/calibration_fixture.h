/*
 * Gives the calibration tests a shared fixture: each test runs in its own temporary folder, and
 * CartellaProgramma points there until TearDown. SetUp lays down the text files and clears the
 * tables; a test then picks its edition, builds the databases it needs and writes a map image with
 * immagine and scrivo. The order matters, because the database paths are formed from
 * NomiFileEdizione at the moment of each call. Built databases are kept as bytes in function
 * statics shared by the tests of one process, so later calls mostly copy a file.
 */
#pragma once
// A throw-away program folder with fault texts, the sample diagnostic and
// sensor databases and a map image, and the calibration's globals reset
// around each test.
#include "diagnostics/calibration_map.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/diagnostic_db.h"
#include "ident/configuration.h"
#include "mapfiles/map_image.h"
#include "params/records.h"
#include "platform/database.h"
#include "sensordb/sample_data.h"
#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace gasecu::test {

namespace fs = std::filesystem;

inline fs::path cartellaDati()
{
    // An unset variable and an empty one both read as an empty array, so both fall back to data,
    // taken relative to the working directory.
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    return fs::path(d.isEmpty() ? std::string("data") : d.toStdString());
}

inline std::vector<fs::path> script(const char* cartella)
{
    std::vector<fs::path> s;
    for (const auto& e : fs::directory_iterator(cartellaDati() / cartella))
        if (e.path().extension() == ".sql")
            s.push_back(e.path());
    // directory_iterator gives no fixed order, and the scripts are handed on in this order, so
    // their file names decide which comes first.
    std::sort(s.begin(), s.end());
    return s;
}

// Replaces the whole file and makes its folder first. ASSERT_TRUE leaves only this function, so a
// caller carries on after a failed open, with the test marked as failed.
inline void scrivo(const fs::path& p, const QByteArray& dati)
{
    fs::create_directories(p.parent_path());
    QFile f(QString::fromStdString(p.string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

inline QByteArray leggo(const fs::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Value of record r of a map image held as bytes.
inline double record(const QByteArray& immagine, int r) { return ImmagineMappaInMemoria(immagine).leggo(r); }

class CalibrazioneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        cartella = fs::path(dir_.path().toStdString());
        CartellaProgramma = cartella;
        LeggoEdizione(QString());
        ConfigurazioneCentralina = {};
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKA");
        AzzeroValoriParametri();
        AzzeroTabellaDiagnosi();
        DiagnosiModificata = false;
        CaratteristicaP1608 = {};
        LinguaCorrente = QStringLiteral("ENGLISH");
        fs::copy_file(cartellaDati() / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
        // The Xx in SEGNALAZIONE1.5 is replaced by the least version in three digits, as in 004
        // for version 4.
        scrivo(cartella / "ENGLISH.DFG",
               "[P1105]\nU_MIS=kPa\nU_MISC=mV\nU_MIT=seconds of engine run\n"
               "[AGGIUNTIVI_19]\nNOME=Minimum MAP voltage\nU_MIS=mV\n"
               "[AGGIUNTIVI_20]\nNOME=  Maximum MAP voltage  \nU_MIS=mV\n"
               "[AGGIUNTIVI_22]\nNOME=Coil time base\n"
               "[P1130]\nNOME=First lambda probe\n"
               "[Diagnostica]\nSEGNALAZIONE1.0=Values out of range:\n"
               "SEGNALAZIONE1.5=This diagnosis needs ECU software version Xx or later.\n");
    }
    void TearDown() override
    {
        // The sensor database is closed while its file still exists; dir_ removes the folder only
        // when the fixture is destroyed, after TearDown.
        ChiudoDatabaseSensori();
        CartellaProgramma.clear();
        LinguaCorrente.clear();
        LeggoEdizione(QString());
        ConfigurazioneCentralina = {};
        AzzeroValoriParametri();
    }

    fs::path fileDiagnostica() const { return cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseDiagnostica.toStdString(); }
    // The shipped sample rows, then any statements a test adds; each variant
    // is built once.
    void creoDatabaseDiagnostica(const QByteArray& aggiunte = {})
    {
        // Keyed by the added statements alone, not by edition: the same bytes serve under whatever
        // name the edition gives the file.
        static std::map<QByteArray, QByteArray> fatti;
        fs::create_directories(cartella / "SENSORI");
        if (const auto it = fatti.find(aggiunte); it != fatti.end()) {
            scrivo(fileDiagnostica(), it->second);
            return;
        }
        std::vector<fs::path> s = script("diagdb");
        if (!aggiunte.isEmpty()) {
            scrivo(cartella / "aggiunte.sql", aggiunte);
            // Pushed after the sorted sample scripts, so the added statements find the sample rows
            // already there.
            s.push_back(cartella / "aggiunte.sql");
        }
        QString errore;
        ASSERT_TRUE(CreoDatabaseDiagnostica(fileDiagnostica(), s, &errore)) << errore.toStdString();
        fatti[aggiunte] = leggo(fileDiagnostica());
    }
    // The sample sensor rows are slow to build: they are built once, and each
    // test's changes are run on a copy.
    void creoDatabaseSensori(const QByteArray& aggiunte = {})
    {
        static QByteArray campione;
        const fs::path file = cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString();
        fs::create_directories(cartella / "SENSORI");
        QString errore;
        if (campione.isEmpty()) {
            ASSERT_TRUE(CreoDatabaseCampione(file, script("sensordb"), &errore)) << errore.toStdString();
            campione = leggo(file);
        }
        // Each call starts again from the untouched sample, so changes made by an earlier call in
        // the same test do not pile up.
        scrivo(file, campione);
        if (aggiunte.isEmpty())
            return;
        std::optional<Database> db = Database::open(file, false, &errore);
        ASSERT_TRUE(db) << errore.toStdString();
        for (const QString& istruzione : DividoIstruzioniSql(QString::fromUtf8(aggiunte)))
            ASSERT_TRUE(db->exec(istruzione, {}, &errore)) << errore.toStdString();
    }

    // A whole map image: every word 0 except those given (record -> value).
    static QByteArray immagine(const std::map<int, long long>& valori, int record = RecordImmagineCompleta)
    {
        QByteArray out;
        // Records count from 1 and take 8 bytes each, six characters and a line end, so record 481
        // starts at byte 480 x 8 = 3840.
        for (int r = 1; r <= record; ++r) {
            const auto it = valori.find(r);
            out += TestoRecordMappa(it == valori.end() ? 0 : it->second);
            out += "\r\n";
        }
        return out;
    }
    fs::path fileMappa() const { return cartella / "OWLMAPPA.TMP"; }
    fs::path fileRiferimento() const { return cartella / "OWLDIAGNOSI.TMP"; }

    fs::path cartella;

private:
    QTemporaryDir dir_;
};

} // namespace gasecu::test
