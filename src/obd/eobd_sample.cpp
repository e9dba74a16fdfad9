#include "obd/eobd_sample.h"

#include "obd/pid_table.h"
#include "platform/files.h"
#include "sensordb/sample_data.h"
#include "sensordb/sensor_database.h"

namespace gasecu {

namespace fs = std::filesystem;

bool CreoDatabaseEOBDCampione(const fs::path& file, const std::vector<fs::path>& script, QString* errore)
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
        ok = AggiornoSchema(*db, TabelleEOBD, errore) && db->exec("BEGIN", {}, errore);
        for (const fs::path& s : script) {
            const std::optional<QByteArray> testo = ok ? readFileWhole(s, errore) : std::nullopt;
            if (!testo) {
                ok = false;
                break;
            }
            for (const QString& istruzione : DividoIstruzioniSql(QString::fromUtf8(*testo)))
                if (!db->exec(istruzione, {}, errore)) {
                    ok = false;
                    break;
                }
        }
        ok = ok && db->exec("COMMIT", {}, errore);
    }
    if (ok) {
        fs::rename(temporaneo, file, ec);
        ok = !ec;
        if (ec && errore)
            *errore = QString::fromStdString(ec.message());
    }
    if (!ok)
        fs::remove(temporaneo, ec);
    return ok;
}

} // namespace gasecu
