/*
 * Fills one static memory with the first model's sample map, if there is a model, and installs it
 * on the ECU given.
 */
#include "sim/map_memory_program.h"

#include "sim/demo_ecu.h"

namespace gasecu::sim {

MemoriaEcu& InstalloMemoriaProgramma(SimEcu& ecu)
{
    static MemoriaEcu memoria;
    if (!EcuModels().empty())
        memoria.mappa = MappaCampione(EcuModels().front());
    memoria.installo(ecu);
    return memoria;
}

} // namespace gasecu::sim
