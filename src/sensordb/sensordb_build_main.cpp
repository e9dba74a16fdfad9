// Build tool: writes the shipped sensor databases from the sample rows.
// Usage: gasecu_sensordb_build OUT.MDB... -- SCRIPT.sql...
#include "sensordb/sample_data.h"

int main(int argc, char** argv)
{
    return gasecu::StrumentoDatabaseCampione(argc, argv, "gasecu_sensordb_build", gasecu::CreoDatabaseCampione);
}
