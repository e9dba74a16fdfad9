#pragma once
// The map memory read (21 F0) of an ECU that has been programmed answers what
// its flash holds, so a map sent can be read back; before any map was
// written it answers from the parameter memory's map words.
#include "sim/ecu_memory.h"
#include "sim/sim_flash.h"

#include <memory>

namespace gasecu::sim {

void InstallFlashMapRead(SimEcu& ecu, std::shared_ptr<FlashState> flash, MemoriaEcu& memoria);

} // namespace gasecu::sim
