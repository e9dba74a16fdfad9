#pragma once
// The transients blocks of the simulated ECU: sample contents of C9, D7, D8,
// DB, D1, D2, B4 and the advance-map rows, writes of C9, D8 and D1 kept in
// the layout their reads answer with, and the page's live block 21 A3.
#include "sim/ecu_memory.h"

namespace gasecu::sim {

void InstalloTransitori(SimEcu& ecu, MemoriaEcu& memoria);

// Sample block contents as the ECU answers them (data after the local id).
Bytes BloccoC9Campione();
Bytes BloccoD8Campione();

} // namespace gasecu::sim
