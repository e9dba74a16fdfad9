#pragma once
// The ECU's actuator tests: InputOutputControlByLocalIdentifier (0x30 tt pp,
// answered 70 tt c s). One test runs at a time.
#include "sim/ecu_memory.h"
#include "sim/sim_ecu.h"

#include <vector>

namespace gasecu::sim {

class AttuatoriSimulati {
public:
    // Registers service 0x30 on the ECU.
    void installo(SimEcu& ecu);

    int inCorso = 0;             // identifier of the running test, 0 none
    std::uint8_t stato = 0;      // status byte s of the replies (bit 0: the switch during test 1B)
    // The ECU ends a running test by itself after this many state reports (-1 never).
    int fineDopoRapporti = -1;
    std::vector<Bytes> richieste; // every 0x30 request, in order

private:
    std::optional<Bytes> rispondo(const Bytes& req);
};

// Plausible contents of the changeover (C3), tank (B6) and injector (CD) blocks
// for the simulator program, so that their pages show an installed car.
void ImpostoBlocchiCommutazione(MemoriaEcu& memoria);

} // namespace gasecu::sim
