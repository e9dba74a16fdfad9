#pragma once
// The ECU answers one programming step "response pending": the first request
// that begins with passo, so many times 1 s apart and then as usual; 0 keeps
// that step pending without end (each time it is asked: a pending, never its
// answer).
#include "sim/sim_ecu.h"
#include "sim/sim_flash.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace gasecu::test {

inline void RispostaInSospesoSu(sim::SimEcu& ecu, sim::FlashState& flash, const Bytes& passo, int volte)
{
    if (volte == 0 && passo.size() > 1 && passo[0] == 0x33) {
        (passo[1] == 0x01 ? flash.checkPending : flash.erasePending) = 1000000;
        return;
    }
    ecu.requestWatcher = [e = &ecu, prima = ecu.requestWatcher, passo, volte, visto = false](const Bytes& d) mutable {
        if (prima)
            prima(d);
        if (d.size() < passo.size() || !std::equal(passo.begin(), passo.end(), d.begin()))
            return;
        if (volte == 0)
            e->queueFault(sim::Fault(sim::Fault::Replace, 0, 0, {0x7F, passo[0], 0x78}));
        else if (!visto)
            e->queueFault(sim::Fault(sim::Fault::Pending, 0, 1000, {}, volte));
        visto = true;
    };
}

// The steps of a programming other than the check's and the erase's results,
// each by the start of its request.
inline const std::vector<Bytes>& AltriPassiProgrammazione()
{
    static const std::vector<Bytes> passi{{0x3B, 0xB7}, {0x27, 0x01}, {0x27, 0x02}, {0x3B, 0x98}, {0x3B, 0x99},
                                          {0x31, 0x02}, {0x34},       {0x36},       {0x37},       {0x31, 0x01},
                                          {0x11, 0x01}};
    return passi;
}

// A step's bytes as the table prints them ("33 01").
inline std::string Esadecimale(const Bytes& b)
{
    std::string t;
    for (std::uint8_t c : b) {
        char h[4];
        std::snprintf(h, sizeof h, "%s%02X", t.empty() ? "" : " ", c);
        t += h;
    }
    return t;
}

} // namespace gasecu::test
