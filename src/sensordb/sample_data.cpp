/*
 * Builds database files from SQL scripts, and wraps that in a command-line tool. The work goes
 * into a ".build" file beside the target, which takes the final name only after the commit, so
 * readers of the target do not meet a half-filled database. The tool receives its builder as a
 * function pointer, runs it for the first output and copies the resulting bytes to the other
 * names.
 */
#include "sensordb/sample_data.h"

#include "platform/files.h"
#include "platform/leftovers.h"
#include "sensordb/sensor_database.h"

#include <QCoreApplication>
#include <cstdio>
#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

QStringList DividoIstruzioniSql(const QString& testo)
{
    QStringList istruzioni;
    QString corrente;
    QChar quota; // the open quote, when inside one
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        // A doubled quote, as in 'it''s', closes the string and reopens it at once, so it is
        // copied unchanged and a later semicolon still counts as quoted.
        if (!quota.isNull()) {
            corrente += c;
            if (c == quota)
                quota = QChar();
            continue;
        }
        if (c == '-' && i + 1 < testo.size() && testo[i + 1] == '-') {
            // Stops on the line's newline, which the outer loop then steps over; the newline added
            // below keeps the words on either side apart.
            while (i < testo.size() && testo[i] != '\n')
                ++i;
            corrente += '\n';
            continue;
        }
        if (c == '\'' || c == '"') {
            quota = c;
            corrente += c;
            continue;
        }
        if (c == ';') {
            if (!corrente.trimmed().isEmpty())
                istruzioni << corrente.trimmed();
            corrente.clear();
            continue;
        }
        corrente += c;
    }
    // The last statement may lack its semicolon.
    if (!corrente.trimmed().isEmpty())
        istruzioni << corrente.trimmed();
    return istruzioni;
}

bool CreoDatabaseDaScript(const fs::path& file, std::span<const Tabella> schema, const std::vector<fs::path>& script,
                          QString* errore)
{
    fs::path temporaneo = file;
    temporaneo += ".build";
    std::error_code ec;
    // A file left by an earlier run would otherwise be opened with its old tables and rows.
    fs::remove(temporaneo, ec);
    bool ok = true;
    {
        // The database lives only inside this block, so it is closed before the rename or removal
        // below.
        std::optional<Database> db = Database::open(temporaneo, true, errore);
        if (!db)
            return false;
        // The schema is brought in before BEGIN; the transaction covers the script statements.
        ok = (schema.empty() || AggiornoSchema(*db, schema, errore)) && db->exec("BEGIN", {}, errore);
        for (const fs::path& s : script) {
            if (!ok)
                break;
            std::optional<QByteArray> testo = readFileWhole(s, errore);
            if (!testo) {
                ok = false;
                break;
            }
            for (const QString& istruzione : DividoIstruzioniSql(QString::fromUtf8(*testo))) {
                QString dettaglio;
                if (!db->exec(istruzione, {}, &dettaglio)) {
                    if (errore)
                        *errore = QString::fromStdString(s.filename().string()) + ": " + dettaglio + "\n" + istruzione;
                    ok = false;
                    break;
                }
            }
        }
        ok = ok && db->exec("COMMIT", {}, errore);
    }
    if (ok) {
        fs::rename(temporaneo, file, ec);
        if (ec) {
            if (errore)
                *errore = QString::fromStdString(ec.message());
            ok = false;
        }
    }
    // No rollback is issued on failure, since the whole temporary file is thrown away.
    if (!ok)
        fs::remove(temporaneo, ec);
    return ok;
}

bool CreoDatabaseCampione(const fs::path& file, const std::vector<fs::path>& script, QString* errore)
{
    return CreoDatabaseDaScript(file, TabelleDatabaseSensori, script, errore);
}

int StrumentoDatabaseCampione(int argc, char** argv, const char* nome, CreatoreDatabase creo)
{
    QCoreApplication app(argc, argv);
    std::vector<fs::path> uscite, script;
    bool dopo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Paths before "--" are outputs and those after it scripts; a repeated "--" is skipped.
        if (a == "--")
            dopo = true;
        else
            (dopo ? script : uscite).emplace_back(a);
    }
    if (uscite.empty()) {
        std::fprintf(stderr, "usage: %s OUT.MDB... -- SCRIPT.sql...\n", nome);
        return 2;
    }
    // What a run stopped half-way left beside the outputs goes first: nothing
    // else removes it from the shipped data, and the seeding would skip it.
    for (const fs::path& u : uscite)
        removeLeftoversOf(u);
    QString errore;
    if (!creo(uscite.front(), script, &errore)) {
        std::fprintf(stderr, "%s\n", qPrintable(errore));
        return 1;
    }
    // Every edition's name gets the same rows.
    const std::optional<QByteArray> dati = readFileWhole(uscite.front(), &errore);
    // If the first output could not be read back, the loop is passed over and the error is
    // reported after it.
    for (std::size_t i = 1; dati && i < uscite.size(); ++i)
        if (!writeFileWhole(uscite[i], *dati, &errore)) {
            std::fprintf(stderr, "%s\n", qPrintable(errore));
            return 1;
        }
    if (!dati) {
        std::fprintf(stderr, "%s\n", qPrintable(errore));
        return 1;
    }
    return 0;
}

} // namespace gasecu
