#pragma once
// The RPM-signal and pressure-sensor side of the simulated ECU: the live
// blocks 21 A4 (RPM signal) and 21 C7 (sensor calibration) answer from a
// state a test sets, and blocks C8, D9 and DA start with plausible contents.
#include "sim/ecu_memory.h"

#include <array>

namespace gasecu::sim {

struct StatoGiri {
    int giri = 800;
    int impulsi = 120;         // counted over 30 injections; 0xFFFF none
    int cilindri = 4;
    std::array<int, 8> tempi{375, 375, 375, 375, 0, 0, 0, 0}; // ticks of 8 us
    std::array<int, 8> ordine{0, 2, 3, 1, 0xFF, 0xFF, 0xFF, 0xFF}; // low nibble + 1 = cylinder
    // 0 sequential, 1 semi-sequential, 2 full group; -1 the mode of the C8 the
    // ECU holds (bit 3 of its first byte: semi-sequential), as the ECU runs it.
    int modo = -1;
    // C7
    int map = 420, pressioneBenzina = 610, statoAlimentazione = 1, statoCommutatore = 0, canale41 = 0;
};

class SensoriGiri {
public:
    StatoGiri stato;
    // Answers 21 A4 and 21 C7 and gives the memory its C8, D9 and DA contents.
    void installo(SimEcu& ecu, MemoriaEcu& memoria);
    Bytes bloccoA4() const;
    Bytes bloccoC7() const;

private:
    const MemoriaEcu* memoria_ = nullptr;
};

// C8 of a 4-cylinder engine with the RPM signal on (33 data bytes).
Bytes BloccoC8Campione();
// D9 / DA with the calibration available and two points.
Bytes BloccoTaraturaCampione(bool map);

} // namespace gasecu::sim
