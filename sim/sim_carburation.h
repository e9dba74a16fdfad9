#pragma once
// An engine at idle behind the simulated ECU for the automatic mapping: the
// live blocks 21 A8 and A9, the mapping mode (3B CE), the acceleration
// thresholds (3B DC), the injector mask (3B CD), the mode bytes (3B C0) and
// the gas model (3B CC, and 3B D0 kept in the read layout of 21 D0). The gas the
// engine really needs follows a model of its own, so written offsets show.
#include "sim/ecu_memory.h"
#include "sim/sim_ecu.h"

#include <optional>
#include <vector>

namespace gasecu::sim {

class MotoreAutomappatura {
public:
    explicit MotoreAutomappatura(MemoriaEcu& memoria);
    // Answers ahead of the ECU's services (and of an engine installed before).
    void installo(SimEcu& ecu);
    // Default blocks CC, D0, CD and C0 of a 4-cylinder installation.
    void blocchiPredefiniti(int cilindri = 4, bool mapAbilitata = true);

    // The engine.
    double giri = 800, map = 350, tempoBenzina = 2.5, barometrica = 1013;
    double mVero = 1.1, qVero = -0.4; // gas the engine needs: mVero x petrol + qVero
    // On gas (mode 0x81) the petrol ECU's closed loop trims its time until the
    // gas the written model gives is what the engine needs, within its trim
    // range; without it the petrol time stays what the engine takes on petrol.
    bool anelloChiuso = true;
    double trimMassimo = 0.25;
    // The gas reaches the engine; without it (injectors unplugged) the petrol
    // ECU sees a lean engine on gas and its loop stays at the rich limit.
    bool gasAlMotore = true;
    // The petrol ECU's fuel trims as the ECU relays them (OBD channels 4, 3, 6, 5; 128 is 0 %).
    std::uint8_t correttori[4] = {128, 128, 128, 128};
    // The fitter's accelerations: this long after each threshold write the
    // latched peaks pass the thresholds while the engine is back at idle.
    double secondiAccelerata = 2;
    double mapPicco = 1000, tempoPicco = 8.0;
    int statoAlimentazione = 192;
    // Mapping-mode status reported while the mapping mode is on (1).
    int statoAutomappaAttivo = 1;
    bool rispondoStatoOBD = true; // 21 DC: no OBD line
    std::optional<Fault> guastoStatoOBD; // what goes wrong with the 21 DC reply
    // Block A9: water temperature, time since ignition, pressure difference and
    // gas temperature, each with its threshold (degrees C, s, mbar).
    double acqua = 80, sogliaAcqua = 60, tempo = 30, sogliaTempo = 20;
    int deltaPressione = 1000, sogliaDeltaPressione = 800;
    double tempGas = 30, sogliaTempGas = 10;
    // The live blocks only while the mapping mode is on (the demo program,
    // where another engine answers them otherwise).
    bool liveSoloInMappatura = false;
    // Writes of these local ids are refused (7F 3B 22).
    std::vector<std::uint8_t> rifiutati;

    // What the ECU holds.
    int modo = 0; // last 3B CE byte
    double soglie[4] = {0, 0, 0, 0};
    int maschera = 0x0F, ritardo = 10;
    std::vector<Bytes> scritture; // every 3B data part this engine answered
    std::vector<int> modi;        // every 3B CE byte

    double guadagno() const;
    double offset() const;
    // The petrol time the live block reports in the present mode.
    double tempoBenzinaComandato() const;

private:
    std::optional<Bytes> rispondo(SimEcu& ecu, const Bytes& r);
    Bytes bloccoA8(double adesso) const;
    MemoriaEcu& memoria_;
    SimEcu::Service precedente_;
    double armato_ = -1;
};

} // namespace gasecu::sim
