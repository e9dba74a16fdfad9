#pragma once
// The probe calibration: one step per live reply while the ECU reports the
// engine in the speed band; it derives the probe's crossing thresholds and
// signal extremes into the probe's records. Nothing is written to the ECU here.
#include <QString>

#include <cstdint>

namespace gasecu::lambda {

inline constexpr double GiriMinimi = 2000, GiriMassimi = 4000;

// What the calibration shows on its page.
class VistaTaraturaLambda {
public:
    virtual ~VistaTaraturaLambda() = default;
    // The warning line: a SEGNALAZIONI key shown, or "" hidden.
    virtual void avviso(const QString& chiave) = 0;
    // The page's message line: a SEGNALAZIONI key.
    virtual void messaggio(const QString& chiave) = 0;
    // Both thresholds found: their lines and boxes.
    virtual void soglie(double inferiore, double superiore) = 0;
    virtual void scalaValori(double minimo, double massimo) = 0;
    // The run has ended with results in the probe's records.
    virtual void fine() = 0;
};

// The probe calibration's steps, each named for what it waits for.
enum class PassoTaraturaLambda {
    Nessuno,         // not started
    GiriInBanda,     // the engine speed brought into the band, then Next
    Media,           // 5 s of the signal averaged for the first thresholds
    Oscillazioni,    // the signal's swings counted (or a current probe's 8 s of extremes)
    Fine,            // thresholds and extremes found
};

struct StatoTaraturaLambda {
    PassoTaraturaLambda Passo = PassoTaraturaLambda::Nessuno;
    double InizioFase = -1;      // seconds since midnight, -1 not begun
    double InizioFuoriGiri = -1; // first reply seen out of the band, -1 none
    double LambdaAttuale = 0;
    int UltimoAttraversamento = 2; // 2 none yet, 1 above, 0 below
    int AttraversamentiSopra = 0;
    int AttraversamentiSotto = 0;
    std::int32_t Somma = 0;
    std::int32_t Minimo = 0;
    std::int32_t Massimo = 0;
    std::int32_t NumeroCampioni = 0;
};

struct Soglie {
    double inferiore = 0, superiore = 0;
};
// Mean of the run -/+ a fifteenth of its swing, kept inside the run's extremes.
Soglie CalcoloSoglie(const StatoTaraturaLambda& s);
// The value scale after the averaging: the run's swing with a margin, in hundreds.
std::pair<double, double> ScalaDopoMedia(std::int32_t minimo, std::int32_t massimo);

class TaraturaLambda {
public:
    explicit TaraturaLambda(VistaTaraturaLambda& vista) : vista_(vista) {}

    // A run on probe p starts (step 1: waiting for the band and Next).
    void avvio(int p);
    // Next: accepted with the speed text in the band only.
    bool avanti(const QString& giri);
    // One live reply; the signal text is the probe's channel. Returns the value to chart.
    double passo(const QString& giri, const QString& segnale);

    const StatoTaraturaLambda& stato() const { return s_; }
    int sonda() const { return sonda_; }

private:
    void fuoriGiri();
    void accumulo(double segnale);
    void azzeroStatistiche();
    bool trascorso(double inizio, double secondi) const;
    double adesso() const;

    VistaTaraturaLambda& vista_;
    StatoTaraturaLambda s_;
    int sonda_ = 0;
};

} // namespace gasecu::lambda
