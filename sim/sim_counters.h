#pragma once
// The ECU's usage counters: two minute counters and two event counters, as the
// identification reports them, and their reset writes (3B 9C the minute
// counters, 3B 9B the other two).
#include "sim/ecu_models.h"
#include "sim/sim_ecu.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gasecu::sim {

struct ContatoriEcu {
    // The working time on gas, then the total working time: never more on
    // gas than in all.
    std::uint32_t minuti1 = 1500; // 1-01:00
    std::uint32_t minuti2 = 2235; // 1-13:15
    std::uint16_t contatore3 = 3;
    std::uint16_t contatore4 = 4;
    std::vector<std::uint8_t> azzeramenti; // local ids of the resets received, in order
};

// Installs 1A 80 with the counters as they stand and the two reset writes.
// The state lives as long as the ECU's services (or the returned pointer).
std::shared_ptr<ContatoriEcu> InstalloContatori(SimEcu& ecu, const EcuModel& modello);

} // namespace gasecu::sim
