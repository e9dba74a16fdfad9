/*
 * Builds the sample EOBD database by handing the table set TabelleEOBD and the caller's scripts to
 * the shared script-driven builder.
 */
#include "obd/eobd_sample.h"

#include "obd/pid_table.h"
#include "platform/files.h"
#include "sensordb/sample_data.h"
#include "sensordb/sensor_database.h"

namespace gasecu {

namespace fs = std::filesystem;

bool CreoDatabaseEOBDCampione(const fs::path& file, const std::vector<fs::path>& script, QString* errore)
{
    return CreoDatabaseDaScript(file, TabelleEOBD, script, errore);
}

} // namespace gasecu
