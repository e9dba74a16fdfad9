// Build tool: writes the shipped EOBD databases from the sample rows.
// Usage: gasecu_eobd_build OUT.MDB... -- SCRIPT.sql...
#include "obd/eobd_sample.h"
#include "sensordb/sample_data.h"

int main(int argc, char** argv)
{
    return gasecu::StrumentoDatabaseCampione(argc, argv, "gasecu_eobd_build", gasecu::CreoDatabaseEOBDCampione);
}
