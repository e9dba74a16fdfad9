#include "sim/map_memory_program.h"

namespace gasecu::sim {

MemoriaEcu& InstalloMemoriaProgramma(SimEcu& ecu)
{
    static MemoriaEcu memoria;
    for (std::size_t n = 0; n < memoria.mappa.size(); ++n)
        memoria.mappa[n] = std::uint16_t(1000 + n % 500);
    memoria.installo(ecu);
    return memoria;
}

} // namespace gasecu::sim
