#pragma once
// The idle behaviour the fine-tuning page's calibration works on: the ECU's
// calibration modes of block CE (0x80 petrol with the idle point held, 0x81
// gas) and a petrol ECU whose closed loop moves its injection time until the
// gas the model gives is what the engine needs.
#include "sim/ecu_memory.h"
#include "sim/sim_live.h"

namespace gasecu::sim {

class MinimoSimulato {
public:
    // Answered ahead of the live engine; the engine and the memory stay the test's.
    void installo(SimEcu& ecu, MemoriaEcu& memoria, MotoreSimulato& motore);

    double tempoBenzinaMinimo = 2.5; // ms on petrol at idle
    double tempoGasNecessario = 2.0; // ms of gas the idling engine needs
    int statoGas = 192;              // fuel state reported in mode 0x81
    std::vector<std::uint8_t> modi;  // every 3B CE byte received

    // The model of the last D0 the ECU holds.
    double guadagno() const;
    double offset() const;

private:
    void aggiorno();
    MemoriaEcu* memoria_ = nullptr;
    MotoreSimulato* motore_ = nullptr;
    int modo_ = 0;
};

} // namespace gasecu::sim
