#pragma once
#include "sim/ecu_memory.h"

namespace gasecu::sim {

// The parameter blocks and map memory of the simulator program, its map filled
// with values that are easy to recognise in a saved user map: word n is
// 1000 + n mod 500. Lives as long as the program.
MemoriaEcu& InstalloMemoriaProgramma(SimEcu& ecu);

} // namespace gasecu::sim
