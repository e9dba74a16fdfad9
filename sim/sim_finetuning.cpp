/*
 * Puts a handler in front of the ECU's existing one to play the idle calibration. A mode write
 * sets the fuel states, and an A8 read first recomputes petrol time and fine quantity from the D0
 * model, then goes on to the earlier handler.
 */
#include "sim/sim_finetuning.h"

#include <cstdint>

namespace gasecu::sim {

namespace {
std::int32_t Parola32(const Bytes& b, std::size_t i)
{
    if (b.size() < i + 4)
        return 0;
    return std::int32_t(std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 | std::uint32_t(b[i + 2]) << 16 |
                        std::uint32_t(b[i + 3]) << 24);
}
} // namespace

double MinimoSimulato::guadagno() const
{
    const Bytes* d0 = memoria_ ? memoria_->blocco(0xD0) : nullptr;
    const std::int32_t m = d0 ? Parola32(*d0, 0) : 0;
    // A zero word counts as 1, so the gain is never 0 and can be divided by. A word of 4194 gives
    // a gain of about 1.
    return (m == 0 ? 1 : m) / 4194.304;
}

double MinimoSimulato::offset() const
{
    const Bytes* d0 = memoria_ ? memoria_->blocco(0xD0) : nullptr;
    return d0 ? Parola32(*d0, 4) / 1024.0 : 0;
}

void MinimoSimulato::aggiorno()
{
    StatoMotore& s = motore_->stato;
    double tb = tempoBenzinaMinimo;
    if (modo_ == 0x81) {
        // the petrol ECU's trims bring the gas time to what the engine needs
        const double m = guadagno();
        // Solves gain * tb + offset = needed gas time. With 2.0 ms needed, gain 0.8 and offset
        // 0.4, tb is 2.0 ms.
        tb = m != 0 ? (tempoGasNecessario - offset()) / m : tempoBenzinaMinimo;
    }
    s.tempoBenzina = tb;
    s.qbFine = guadagno() * tb + offset();
}

void MinimoSimulato::installo(SimEcu& ecu, MemoriaEcu& memoria, MotoreSimulato& motore)
{
    memoria_ = &memoria;
    motore_ = &motore;
    // The live engine's own installo overwrites this hook, so it has to run before this one.
    SimEcu::Service prima = ecu.primaDeiServizi;
    ecu.primaDeiServizi = [this, prima](SimEcu& e, const Bytes& r) -> std::optional<Bytes> {
        if (r.size() == 3 && r[0] == 0x3B && r[1] == 0xCE) {
            modi.push_back(r[2]);
            if (r[2] == 0x80 || r[2] == 0x81) {
                modo_ = r[2];
                motore_->stato.statoAutomappa = r[2] == 0x80 ? 1 : 0;
                motore_->stato.statoAlimentazione = r[2] == 0x81 ? statoGas : 10;
                return Bytes{0x7B, 0xCE};
            }
            modo_ = 0;
            motore_->stato.statoAutomappa = 0;
        }
        if (r.size() == 2 && r[0] == 0x21 && r[1] == 0xA8)
            aggiorno();
        return prima ? prima(e, r) : std::nullopt;
    };
}

} // namespace gasecu::sim
