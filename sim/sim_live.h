#pragma once
// The simulated engine behind the ECU's live blocks: 21 A1, A8, A9, 37 and the
// alpha read answer from a state a test sets; 3B CE moves the changeover switch.
#include "sim/sim_ecu.h"

#include <cstdint>
#include <map>
#include <vector>

namespace gasecu::sim {

struct StatoMotore {
    // Sensors and engine, in engine units.
    double p1 = 1200;          // mbar
    double map = 350;          // mbar
    double tempAcqua = 80;     // degrees C
    double tempGas = 30;
    double tempoBenzina = 3.0; // ms
    double tempoGas = 3.5;
    double giri = 800;
    int lambda1 = 450, lambda2 = 450; // mV, signed
    int pressioneBenzina = 3500;      // raw, signed (tenths on a DJX)
    int pressioneBenzinaStimata = 3400;
    int livello = 500;
    int vbatt = 13800;   // mV
    double alimSensori = 5000;  // mV
    double correzione = 0;      // %
    double deltaPortata = 0;    // %
    int abilSensori = 8 | 16 | 32 | 256;
    int tipoImpianto = 0;
    int statoCommutatore = 0;
    int statoAlimentazione = 200;
    int libero2 = 0, libero1 = 0;
    double qb = 10;
    std::uint8_t errori = 0;
    bool djx = false;      // A1 carries the estimated petrol pressure instead of the spare channel
    bool conTimbro = true; // A1 carries the millisecond stamp and DELTAPORTATA (else it ends after the fault count)
    // A8
    int statoAutomappa = 0;
    double mapMassima = 500, tempoBenzinaMassimo = 4.0;
    int barometrica = 1013;
    int statoIniettori = 0x0F;
    std::uint8_t correttori[4] = {128, 128, 128, 128}; // trims of OBD channels 4, 3, 6, 5
    double qbFine = 10;     // QB at 1/1024
    // A9: values and thresholds
    double sogliaAcqua = 60;
    int tempoAccensione = 30, sogliaTempo = 20;
    int deltaPressione = 1000, sogliaDeltaPressione = 800;
    double sogliaGas = 10;
    // Alpha words, tank level.
    std::uint16_t alpha1 = 0, alpha2 = 907;
    int livelloSerbatoio = 420;
    // Words A1 sends as they stand, whatever the engine does, by channel id
    // (a sensor word the engine would never give: 0x8000, 0xFFFF).
    std::map<int, std::uint16_t> grezziFissi;
};

class MotoreSimulato {
public:
    StatoMotore stato;
    // The engine moves on its own (the program served on a pseudo-terminal).
    bool animato = false;
    // What the ECU does with its next acknowledgement of a changeover command.
    std::optional<Fault> guastoCommutazione;
    // Every changeover command byte received, and the stamps sent in A1 (ms).
    std::vector<std::uint8_t> comandiCommutazione;
    std::vector<std::uint16_t> timbriInviati;

    // Answers its requests ahead of the ECU's other services.
    void installo(SimEcu& ecu);

    Bytes bloccoA1(std::int64_t micros);
    Bytes bloccoA8() const;
    Bytes bloccoA9() const;

private:
    std::optional<Bytes> rispondo(SimEcu& ecu, const Bytes& richiesta);
    void muovo(std::int64_t micros);
};

// Raw forms of the engine units, as the ECU sends them.
std::uint16_t GrezzoTemperatura(double gradi);
std::uint16_t GrezzoTempoIniezione(double ms);
std::uint16_t GrezzoPercentuale(double percento);

} // namespace gasecu::sim
