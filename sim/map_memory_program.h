#pragma once
#include "sim/ecu_memory.h"

namespace gasecu::sim {

// Parameter blocks and a map memory holding the sample map of the first ECU
// model. Lives as long as the program.
MemoriaEcu& InstalloMemoriaProgramma(SimEcu& ecu);

} // namespace gasecu::sim
