// Build tool: writes the shipped diagnostic databases from the sample rows.
// Usage: gasecu_diagdb_build OUT.MDB... -- SCRIPT.sql...
#include "diagnostics/diagnostic_db.h"
#include "sensordb/sample_data.h"

int main(int argc, char** argv)
{
    return gasecu::StrumentoDatabaseCampione(argc, argv, "gasecu_diagdb_build", gasecu::CreoDatabaseDiagnostica);
}
