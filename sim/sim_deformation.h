#pragma once
// The simulated ECU's live blocks of the deformation page (A5, per probe) and
// of the VSR page (AA).
#include "sim/ecu_memory.h"

namespace gasecu::sim {

struct VivoDeformazione {
    // A5: the operating point and both probes' lambda in and out; the flag
    // word of the probe asked comes from its stored BA block.
    int giri = 1800, map = 450, ix = 3, iy = 5;
    int ingresso[2] = {500, 600}, uscita[2] = {450, 620};
    int diagnosi = 0, ton = 375, statoRicCiclo = 1, statoAlim = 80, statoCom = 0;
    bool corto = false; // the block without the optional trailing fields

    // AA: bytes after 61 AA as the VSR page's channel list expects them.
    Bytes datiVSR;
    // What the engine and the fault store tell at the moment, written over
    // the live fields of a complete AA block; the cell, the learned petrol
    // and the VSR's own figures stay as they are.
    struct MotoreVSR {
        int giri = 0, map = 0, errori = 0, statoCom = 0, statoAlim = 0, cilindri = 0, iniettori = 0;
        int tonBenzina = 0, tonGas = 0, lambda1 = 0, lambda2 = 0, pressioneBenzina = 0;
    };
    void seguoMotoreVSR(const MotoreVSR& m);
    // 3B 9D erases the learned petrol: the quanta and the accumulated petrol
    // (the last four bytes of a complete AA block) read 0 afterwards.
    int cancellazioni = 0;

    // Registers 21 A5, 21 AA and 3B 9D; memoria gives the BA flag words.
    void installo(SimEcu& ecu, const MemoriaEcu* memoria);
    Bytes bloccoA5(int sonda) const;

private:
    const MemoriaEcu* memoria_ = nullptr;
};

// Demonstration contents for the standalone simulator: the VSR strategy on,
// its axes and table in block D3 and rows B5 70..73, and a complete AA block.
void ImpostoBlocchiVSR(MemoriaEcu& memoria, VivoDeformazione& vivo);

} // namespace gasecu::sim
