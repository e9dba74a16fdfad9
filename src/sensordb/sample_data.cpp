#include "sensordb/sample_data.h"

#include "platform/files.h"
#include "sensordb/sensor_database.h"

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
        if (!quota.isNull()) {
            corrente += c;
            if (c == quota)
                quota = QChar();
            continue;
        }
        if (c == '-' && i + 1 < testo.size() && testo[i + 1] == '-') {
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
    if (!corrente.trimmed().isEmpty())
        istruzioni << corrente.trimmed();
    return istruzioni;
}

bool CreoDatabaseCampione(const fs::path& file, const std::vector<fs::path>& script, QString* errore)
{
    fs::path temporaneo = file;
    temporaneo += ".build";
    std::error_code ec;
    fs::remove(temporaneo, ec);
    bool ok = true;
    {
        std::optional<Database> db = Database::open(temporaneo, true, errore);
        if (!db)
            return false;
        ok = AggiornoSchema(*db, TabelleDatabaseSensori, errore) && db->exec("BEGIN", {}, errore);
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
    if (!ok)
        fs::remove(temporaneo, ec);
    return ok;
}

} // namespace gasecu
