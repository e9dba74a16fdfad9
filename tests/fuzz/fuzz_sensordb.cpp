// The sensor database file damaged in any way: opened with its schema check
// and repair, refused or usable, and never a crash. An input that is itself a
// database file is used as it is; any other input is a list of byte patches
// (three bytes of offset, one of value) over the sample database.
#include "fuzz_common.h"
#include "sqlite_pool.h"
#include "platform/database.h"
#include "sensordb/sample_data.h"
#include "sensordb/sensor_database.h"
#include "sensordb/sensor_lists.h"
#include "shell/editions.h"
#include "shell/program.h"

#include <algorithm>
#include <vector>

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

const QByteArray& Campione()
{
    static const QByteArray dati = CampioneCostruito(
        [](const std::filesystem::path& file) { return CreoDatabaseCampione(file, ScriptDati("sensordb")); },
        "the sample database cannot be built");
    return dati;
}

// The file opens and checks whole, as the readers' first step asks.
bool ApribileIntegro(const std::filesystem::path& file)
{
    std::optional<Database> db = Database::open(file, false);
    return db && db->integrityOk();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = [] {
        if (!MemoriaSqliteInPool())
            Violazione("SQLite was started before its pools were given");
        LeggoEdizione(QString());
        Campione();
        return true;
    }();
    (void)pronto;
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    CartellaProgramma = cartella;
    const QByteArray& file = FileRattoppatoInPosto(Campione(), data, size);
    std::filesystem::create_directories(cartella / "SENSORI");
    writeFileWhole(cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString(), file);

    QString errore;
    const std::filesystem::path percorso = cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString();
    if (PreparoTabelleCentraline(cartella, NomiFileEdizione.NomeDatabaseSensori, &errore)) {
        LeggoDatiTipoCentralina(QStringLiteral("41260001"));
    } else if (errore.isEmpty()) {
        Violazione("a refused database without a message");
    } else if (FileUguale(percorso, file) && !ApribileIntegro(percorso)) {
        // Refused as damaged and left as it was: the next open would only
        // repeat the same refused repair of the same bytes.
        ChiudoTabelleCentraline();
        return 0;
    }
    ChiudoTabelleCentraline();
    // Each list opens the database again; one of them shows the whole open.
    RiempioListaIniettori(6);
    ChiudoDatabaseSensori();
    return 0;
}
