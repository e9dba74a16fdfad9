#pragma once
// The idle automatic calibration of the fine-tuning page: with the engine
// idling it averages the petrol time on petrol, then corrects the model's
// offset window by window on gas until the petrol ECU's time stays on the
// expected one, turns the line when its zero point is implausible, and gives
// the ECU its injector setting and mode back.
#include "pages/finetuning/finetuning_continuations.h"
#include "platform/serial_port.h"

#include <QString>

#include <optional>

namespace gasecu {

// The engine runs: the live block steps it and the correction bars are inert.
inline bool TaraturaMinimoInCorso = false;
// The idle calibration's part of the global reset: the engine not running.
inline void AzzeroTaraturaMinimoInCorso() { TaraturaMinimoInCorso = false; }

// What the engine shows on the page.
class VistaTaraturaMinimo {
public:
    virtual ~VistaTaraturaMinimo() = default;
    // A text of the page's section in the engine's message line.
    virtual void segnalazioneMinimo(const QString& chiave) = 0;
    // The last window's error in percent: red outside the tolerance, green
    // inside; nothing clears it to white.
    virtual void erroreMinimo(std::optional<double> percento, bool entro) = 0;
    // Q, the two corrections and the bars on them; M and the idle point with them.
    virtual void mostroModello() = 0;
    // START offered (idle) or STOP (running or stopping); the tuning frames and
    // the idle-point field follow.
    virtual void statoTasti(bool stopOfferto) = 0;
};

class MotoreTaraturaMinimo {
public:
    // A new page's engine does not run; one that goes leaves no step behind.
    explicit MotoreTaraturaMinimo(VistaTaraturaMinimo& vista);
    ~MotoreTaraturaMinimo();

    // START.
    void avvio();
    // One pass per live block while the engine runs; what becomes of the
    // block's request when the pass ends the engine.
    Seguito eseguo();
    // Ends the engine; with ripristina it first gives the ECU back the injector
    // setting as read and the petrol mode (stop sequence).
    void termino(bool ripristina);
    // STOP: the stop sequence, after the acknowledgement of a write in flight.
    void fermo();
    // The last write of the stop sequence was acknowledged.
    void arrestoConcluso();
    // A refused write of the engine: it ends with the stop sequence.
    bool rifiuto();

    // Whether the live blocks step it.
    bool inCorso() const { return TaraturaMinimoInCorso; }

    // QDMinGas and both corrections from the model.
    static void CalcoloObiettivoMinimo();

private:
    void scritturaBreve(const Bytes& messaggio);
    void scrivoModello(int codice);
    void mostroModello();
    void fine(PassoTaraturaMinimo passo);
    void passoMedia(double p, double tq);
    void passoFinestra(double p, double tb);
    void passoTolleranza();
    void passoZero();
    // False, after ending with the stop sequence, when the model cannot be written.
    bool scrivibile(double m, double q, double tonTick);

    VistaTaraturaMinimo& vista_;
    double erroreMassimoPerc_ = 5;
    double correzioneIniziale_ = 0;
    double fattorePressione_ = 1;
    bool fermoRinviato_ = false;
    QString chiaveArresto_;
    double inizioFase_ = -1, inizioStabilita_ = -1;
    double sommaMAP_ = 0, numeroMAP_ = 0, sommaTempo_ = 0, numeroTempo_ = 0;
    double sommaObiettivo_ = 0, sommaErrore_ = 0, numeroErrori_ = 0, sommaTONMin_ = 0, numeroTONMin_ = 0;
};

// A model the ECU and the map image hold as they are given: M a positive
// gain and Q within their 32-bit words, and the corrections against the model
// as read within their 16-bit fields.
bool ModelloEntroLimiti(double m, double q, double tonTick);

// The idle means and slope the last calibration found.
struct MediaMinimoT {
    double MediaMAP = 0, MediaTempoBenzina = 0, Pendenza = 0;
};
inline MediaMinimoT MediaMinimo;
inline void AzzeroMediaMinimo() { MediaMinimo = {}; }

} // namespace gasecu
