#pragma once
// The engine behind the simulated ECU. Every live and status block the ECU
// answers is filled from one state of this model, so speed, pressures, lambda
// signals, temperatures, fuel, the engine-running word and the fault count
// always agree with each other.
#include <cstdint>
#include <optional>
#include <string>

namespace gasecu::sim {

enum class FaseMotore { Fermo, Avviamento, Minimo, Accelerato };

// Where the engine starts.
struct AvvioMotore {
    FaseMotore fase = FaseMotore::Minimo;
    bool gas = true;    // the fitter's switch on gas (the ECU changes over once the engine is warm)
    bool caldo = true;  // warm engine; a cold one warms up while it runs
    bool fisso = false; // holds its phase; else a running engine idles, is held at revs, idles, stops and starts again
};

// "idle", "revving", "cranking" or "stopped", optionally followed by
// ",petrol", ",cold" and ",steady" in any order. Nothing when not understood.
std::optional<AvvioMotore> LeggoAvvioMotore(const std::string& testo);

// Status word 0 of block A7/CE.
inline constexpr int MotoreFermo = 0, MotoreAcceso = 1, MotoreInAvviamento = 2;
// Fuel-supply state codes (channel STATOALIM).
inline constexpr int AlimFermo = 0, AlimBenzina = 5, AlimCommutazione = 15, AlimGas = 192;

class ModelloMotore {
public:
    explicit ModelloMotore(AvvioMotore avvio = {});

    // Moves the engine to this time (seconds on the ECU's clock). Time never goes back.
    void muovo(double secondi);
    // The changeover command: the switch to gas (true) or to petrol.
    void commutatore(bool gas);
    // The ECU holds the engine at idle (its calibration modes): no revs. Once
    // released the engine idles its whole idle time again before what follows.
    void tengoMinimo(bool si);
    // The fitter switches a running engine off; a cycling engine starts again
    // after its pause once the idle is no longer held.
    void spengo();
    // The ECU's stored fault count (255: no information).
    std::uint8_t errori = 0;

    FaseMotore fase() const { return fase_; }
    bool gira() const { return fase_ == FaseMotore::Minimo || fase_ == FaseMotore::Accelerato; }
    bool suGas() const { return gira() && interruttoreGas_ && commutato_; }
    bool interruttoreGas() const { return interruttoreGas_; }

    // Status block words.
    int statoMotore() const;
    int statoAlimentazione() const;
    int statoCommutatore() const { return interruttoreGas_ ? 1 : 0; }
    int iniettoriGas() const { return suGas() ? (1 << cilindri) - 1 : 0; }

    // Engine values, in engine units.
    int cilindri = 4;
    int impulsiPerCiclo = 4; // RPM signal impulses per engine cycle
    double giri = 0;         // rpm
    double map = 1013;       // mbar absolute
    double barometrica = 1013;
    double p1 = 1013;        // gas pressure, mbar absolute
    double tempAcqua = 85;   // degrees C
    double tempGas = 30;
    double tempoBenzina = 0; // ms, what the petrol ECU commands
    double tempoGas = 0;     // ms, what the gas ECU injects (0 on petrol)
    double lambda1 = 0, lambda2 = 0; // mV
    double pressioneBenzina = 3000;  // mbar, the rail over the manifold (over the air when stopped)
    double vbatt = 12.4;             // V
    double secondiDaAccensione = 0;
    // The petrol ECU's fuel trims of bank 1, percent: the short-term one works
    // only in closed loop, the long-term one is learned and stays.
    double correttoreBreve = 0, correttoreLungo = -3.125;

private:
    void calcolo();
    AvvioMotore avvio_;
    FaseMotore fase_;
    double giriBase_ = 0;
    double origine_ = -1, ultimo_ = 0, inizioFase_ = 0;
    bool interruttoreGas_;
    bool commutato_ = false; // the ECU has changed over to gas
    bool minimoTenuto_ = false;
    bool dopoGiri_ = false;       // the idle after the held revs: a stop follows
    bool spentoDalCiclo_ = false; // stopped by the cycle: it starts again
    double inizioCommutazione_ = -1;
};

} // namespace gasecu::sim
