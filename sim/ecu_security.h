#pragma once
// The simulated ECU's SecurityAccess, tester identifier and reset, and refusals on demand.
#include "sim/sim_ecu.h"

#include <map>
#include <memory>
#include <string>

namespace gasecu::sim {

struct SecurityState {
    std::string type;              // ECU type: chooses the key variant
    std::uint32_t nextSeed = 0x1234ABCD;
    Bytes seed;                    // last seed sent (empty: none asked)
    bool unlocked = false;
    std::string testerCode;        // last 3B 98 written
    int resets = 0;
    // Refusals on demand: service id -> response codes, one per request, in order.
    std::map<std::uint8_t, std::deque<std::uint8_t>> refusals;
};

// Installs 27 01 / 27 02 (key checked with the program's key variant of the
// type), 3B 98 (only once unlocked) and 11 01 (51 01, then the ECU sleeps until
// the next wake-up and locks). The state lives as long as the returned pointer.
std::shared_ptr<SecurityState> InstallSecurity(SimEcu& ecu, const std::string& type);

// A service that refuses with `code` the next `times` requests (forever with -1)
// and answers `positive` afterwards (silence when empty).
void InstallRefusal(SimEcu& ecu, std::uint8_t sid, std::uint8_t code, int times, Bytes positive = {});

} // namespace gasecu::sim
