#pragma once
// The installation page's live block 21 A6: engine state, the lock bit and the
// electrical readings of five sensors.
#include "sim/sim_live.h"

namespace gasecu::sim {

struct StatoImpiantoSim {
    int statoMotore = 0;
    int blocco = 0;       // bit 0: the ECU locks the installation (engine running)
    int datiElettrici = 5; // readings carried, 3 to 5
};
inline StatoImpiantoSim StatoImpianto;

Bytes BloccoImpianto(const StatoMotore& s);

} // namespace gasecu::sim
