#pragma once
// The automatic RPM-signal calibration of the RPM page: it waits for the
// engine to run, counts the signal's impulses over 30 injections, finds the
// signal type whose window holds the count and writes that type's defaults
// (and the counted impulses) into block C8. Cancelled, it gives the ECU back
// the values the page read.
#include "pages/rpm/rpm_types.h"

#include <QString>

#include <memory>
#include <vector>

namespace gasecu {

class Timer;

// The calibration's steps, each named for what it waits for.
enum class PassoTaraturaGiri {
    Nessuno,      // no calibration
    AttesaMotore, // the engine state tested every 5 s until the engine runs
    Pronta,       // the engine runs: the fitter's OK
    Conteggio,    // the impulses counted, until the fitter confirms
    Fermata,      // the counting stopped on a count no type's defaults fit: confirm again or cancel
};

// What the calibration shows on its page.
class VistaTaraturaGiri {
public:
    virtual ~VistaTaraturaGiri() = default;
    // The waiting panel, the page's other controls locked, Cancel holding the
    // keys and OK off.
    virtual void attesa() = 0;
    // The engine test: it runs (OK offered) or not (the page's exit back).
    virtual void motore(bool avviato) = 0;
    // The counting panel.
    virtual void conteggioAvviato() = 0;
    // A count read (the type shown cleared), then the type found for it and
    // whether it may be confirmed.
    virtual void conteggioLetto(const QString& conteggio) = 0;
    virtual void tipoTrovato(const QString& nome, bool confermabile) = 0;
    // A beep and a text of the page's section on the panel's warning line.
    virtual void rifiuto(int pannello, const QString& chiave) = 0;
    // The calibration frame closed, the page's controls given back.
    virtual void chiusa() = 0;
    // Cancelled: the signal source and the injection type as read.
    virtual void annullata() = 0;
};

class TaraturaGiri {
public:
    explicit TaraturaGiri(VistaTaraturaGiri& vista);
    ~TaraturaGiri();

    // Starts the calibration: the wait for the engine.
    void avvio();
    // The fitter's OK once the engine runs, and the confirmation of a count.
    void ok();
    void conferma();
    // Cancel: the values as read go back to the ECU.
    void annullo();
    // Ends the calibration, whatever its step, with nothing written.
    void termino();
    // A request of the page was lost or refused: the engine test and the
    // counting stop, the panel stays.
    void sospendo();
    // Every live block's impulse count, as a number and as the sample's text.
    void conteggio(int impulsi, const QString& testo);

    // The signal types of the injection type in use, from the sensor database.
    void caricoTipi();
    const std::vector<TipoSegnale>& tipi() const { return tipi_; }
    int tipoRilevato() const { return tipoRilevato_; }
    PassoTaraturaGiri passo() const { return passo_; }
    // Whether the live blocks are counted.
    bool conta() const { return passo_ == PassoTaraturaGiri::Conteggio; }

private:
    void vado(PassoTaraturaGiri p);
    void attesaScaduta();

    VistaTaraturaGiri& vista_;
    std::unique_ptr<Timer> attesa_;
    PassoTaraturaGiri passo_ = PassoTaraturaGiri::Nessuno;
    std::vector<TipoSegnale> tipi_;
    int tipoRilevato_ = 0;
    double limiti_[2] = {0, 0};
    QString conteggio_; // the last sample's count text
};

} // namespace gasecu
