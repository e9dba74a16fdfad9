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
    richieste.push_back(req);
    if (req.size() < 3 || req[1] < 0x01 || req[1] > 0x1B)
        return Bytes{0x7F, 0x30, 0x12};
    const std::uint8_t tt = req[1];
    switch (req[2]) {
    case 0x07: // shortTermAdjustment: start
        inCorso = tt;
        return Bytes{0x70, tt, 0x07, stato};
    case 0x00: // returnControlToECU: stop
        if (inCorso == tt)
            inCorso = 0;
        return Bytes{0x70, tt, 0x00, stato};
    case 0x01: // reportCurrentState
        if (inCorso == tt && fineDopoRapporti >= 0 && fineDopoRapporti-- == 0)
            inCorso = 0;
        return Bytes{0x70, tt, std::uint8_t(inCorso == tt ? 0x07 : 0x00), stato};
    default:
        return Bytes{0x7F, 0x30, 0x12};
    }
}

} // namespace gasecu::sim
