#pragma once
// The ECU answers one programming step "response pending": the first time it
// hears that request, so many times 1 s apart and then as usual; 0 keeps it
// pending without end.
#include "sim/sim_ecu.h"
#include "sim/sim_flash.h"

namespace gasecu::test {

inline void RispostaInSospesoSu(sim::SimEcu& ecu, sim::FlashState& flash, const Bytes& passo, int volte)
{
    if (volte == 0) {
        (passo.size() > 1 && passo[1] == 0x01 ? flash.checkPending : flash.erasePending) = 1000000;
        return;
    }
    ecu.requestWatcher = [e = &ecu, prima = ecu.requestWatcher, passo, volte, visto = false](const Bytes& d) mutable {
        if (prima)
            prima(d);
        if (d == passo && !visto) {
            visto = true;
            e->queueFault(sim::Fault(sim::Fault::Pending, 0, 1000, {}, volte));
        }
    };
}

} // namespace gasecu::test
