#pragma once
// A car behind the simulated gas ECU: its OBD line, the PIDs it supports and
// their values, as the ECU relays them with local identifiers DC, DE, DF, E0.
#include "sim/sim_ecu.h"

#include <array>
#include <map>
#include <set>
#include <vector>

namespace gasecu::sim {

class AutoOBD {
public:
    AutoOBD();
    // Registers 21 DC, DE, DF, E0 and 3B DE, E0 on the ECU.
    void installo(SimEcu& ecu);

    // The ECU's side.
    std::uint8_t tipoImpostato = 16; // communication type set (0, 15, 16, or anything)
    std::uint8_t opzione = 0;        // Memory 6 option
    std::uint8_t tipoTrovato = 3;    // communication found on the car's line
    bool bitmapValida = true;        // byte 5 of 61 DC: FF
    std::vector<std::uint8_t> elenco; // the PIDs it polls (3B DE writes it)
    bool tipoInDF = false;           // 61 DF carries the found type after the slots

    // The car's side.
    std::array<bool, 0x5B> supportati{}; // by PID 0..0x5A
    std::map<std::uint8_t, Bytes> valori; // data bytes per PID (byte A first)
    std::set<std::uint8_t> senzaValore;   // PIDs whose slot comes empty

    // Every 3B DE / 3B E0 data part received, in order.
    std::vector<Bytes> scritture;
    // Requests of the OBD blocks received (data parts).
    std::vector<Bytes> richieste;

    void supporto(std::initializer_list<int> pid);
    Bytes rispostaDC() const;
    Bytes rispostaDE() const;
    Bytes rispostaDF() const;
    Bytes rispostaE0() const;

    // The next 61 DE (or 61 DC ...) replaced by these bytes, once.
    std::map<std::uint8_t, Bytes> sostituzioni;

private:
    std::optional<Bytes> leggo(const Bytes& req);
    std::optional<Bytes> scrivo(const Bytes& req);
};

// A petrol car on the K-line with the usual PIDs, for the simulator program.
void PreparoAutoCampione(AutoOBD& car);

} // namespace gasecu::sim
