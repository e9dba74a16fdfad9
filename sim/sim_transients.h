#pragma once
// The transients blocks of the simulated ECU: sample contents of C9, D7, D8,
// DB, D1, D2, B4 and the advance-map rows, writes of C9, D8 and D1 kept in
// the layout their reads answer with, and the page's live block 21 A3.
#include "sim/ecu_memory.h"

namespace gasecu::sim {

void InstalloTransitori(SimEcu& ecu, MemoriaEcu& memoria);

// The engine the live block 21 A3 reports, raw as the ECU sends it.
struct VivoTransitori {
    int giri = 800, map = 350, deltaQB = 1024, correzione = 1024, lambda1 = 450, lambda2 = 300, pressBenzina = 1500;
    int statoTransitori = 0, cilindri = 4, modular = 15, statoAlim = 1, statoCom = 0, libero = 0;
    int acqua = 584, tonB = 500, tonG = 600, quantitaNum = 105, quantitaDen = 100, ariaOBD = 25, baro = 1000,
        p1 = 1350;
    int errori = 0, statoAria = 1, anticipo = 5, ix = 2, iy = 3, variatore = 1;
    // Bytes cut from the end of the block (a short reply).
    std::size_t tagliati = 0;
};
// The block as the transients page's channel list lays it out (45 bytes).
Bytes BloccoA3(const VivoTransitori& v);
// 21 A3 answers from `v` (read at each request) from now on.
void InstalloVivoTransitori(SimEcu& ecu, const VivoTransitori& v);

// Sample block contents as the ECU answers them (data after the local id).
Bytes BloccoC9Campione();
Bytes BloccoD8Campione();

} // namespace gasecu::sim
