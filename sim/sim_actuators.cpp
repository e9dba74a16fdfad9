/*
 * Answers actuator requests from a small state held in public fields: inCorso names the running
 * test, a start replaces it, and a stop or a counted-down report clears it. The handler set by
 * installo() stays silent while the ECU sleeps and otherwise leaves the reply to rispondo(). Apart
 * from that, a free function fills three memory blocks with fixed contents.
 */
#include "sim/sim_actuators.h"

namespace gasecu::sim {

void AttuatoriSimulati::installo(SimEcu& ecu)
{
    ecu.setService(0x30, [this](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        return rispondo(req);
    });
}

std::optional<Bytes> AttuatoriSimulati::rispondo(const Bytes& req)
{
    // Recorded before the checks, so rejected requests are listed too.
    richieste.push_back(req);
    if (req.size() < 3 || req[1] < 0x01 || req[1] > 0x1B)
        return Bytes{0x7F, 0x30, 0x12};
    const std::uint8_t tt = req[1];
    switch (req[2]) {
    case 0x07: // shortTermAdjustment: start
        inCorso = tt;
        return Bytes{0x70, tt, 0x07, stato};
    case 0x00: // returnControlToECU: stop
        // Stopping a test that is not the running one leaves the running one alone.
        if (inCorso == tt)
            inCorso = 0;
        return Bytes{0x70, tt, 0x00, stato};
    case 0x01: // reportCurrentState
        // Only reports on the running test count down. From 2, two reports say running, and the
        // third finds 0, ends the test and leaves -1, so later tests run without a limit.
        if (inCorso == tt && fineDopoRapporti >= 0 && fineDopoRapporti-- == 0)
            inCorso = 0;
        return Bytes{0x70, tt, std::uint8_t(inCorso == tt ? 0x07 : 0x00), stato};
    default:
        return Bytes{0x7F, 0x30, 0x12};
    }
}

void ImpostoBlocchiCommutazione(MemoriaEcu& memoria)
{
    // Each word goes low byte first: 1000 becomes E8 03.
    auto parole = [](std::initializer_list<int> v) {
        Bytes b;
        for (int x : v) {
            b.push_back(std::uint8_t(x & 0xFF));
            b.push_back(std::uint8_t((x >> 8) & 0xFF));
        }
        return b;
    };
    // 20 and 40 degC, 60 and 30 s, 1000-4000 rpm, overlap 2 ms / 50 %, both LED options.
    memoria.impostoBlocco(0xC3, parole({10, 548, 566, 300, 150, 1000, 4000, 1000, 25, 50, 50, 10, 500, 740, 3000, 1500,
                                        800, 519, 100, 250, 512, 125, 256, 0x24, 5000, 1500}));
    // LPG tank: 45 and 990 at 80 %, thresholds 7-26-45-63-85.
    Bytes b6 = parole({45, 990, 7, 26, 45, 63, 85, 0});
    b6.insert(b6.end(), {0, 0, 0});
    memoria.impostoBlocco(0xB6, b6);
    memoria.impostoBlocco(0xCD, Bytes{4, 3});
}

} // namespace gasecu::sim
