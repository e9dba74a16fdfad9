#pragma once
// The automatic mapping of the carburation page: one pass per idle-group live
// block while it runs. From the idle and three accelerations it makes a first
// model, then corrects the model's offset window by window on gas, group of
// injectors by group, turns the line about its idle point when its zero is
// implausible, and gives the ECU its own modes back. A step that queues
// writes waits for their acknowledgement, which the page's rows turn into the
// next step (automapping_step.h).
#include "pages/carburation/automapping_log.h"
#include "pages/carburation/automapping_step.h"
#include "pages/carburation/tps_continuations.h"

#include <QString>

#include <array>
#include <optional>

namespace gasecu {

// The automatic mapping's state between passes.
struct StatoAutomappatura {
    // Request codes of the mapping.
    static constexpr int Offset = codicetps::Offset, Scrittura = codicetps::Scrittura, Riarmo = codicetps::Riarmo,
                         Ripristino = codicetps::Ripristino, StatoOBD = codicetps::StatoOBD,
                         Modello = codicetps::Modello;
    double inizioPasso = -1, inizioAvviso = -1, inizioFase = -1, inizioTolleranza = -1;
    double sogliaMAPBassa = -1, sogliaMAPAlta = -1, sogliaTempoBassa = -1, sogliaTempoAlta = -1;
    int contoPicchiMAP = 0, contoPicchiTempo = 0;
    std::array<double, 3> picchiMAP{}, picchiTempo{};
    double correzionePressione = 1;
    double tempoGasPicco = 0;
    // Reference window: sums, then means.
    double mappaRif = 0, contoMappaRif = 0, tempoRif = 0, contoTempoRif = 0;
    double pendenza = 0;
    double sommaModello = 0, sommaErrore = 0, contoErrore = 0, sommaFase = 0, contoFase = 0;
    bool timeoutFase = false;
    int indicePosizione = 0;
    std::array<bool, 5> timeoutPosizione{};
    // Values when the mapping started (M and Q: of the first estimate once made).
    double copiaM = 0, copiaQ = 0, copiaTOnMinGas = 0, copiaTOnMinCutOff = 0;
    RigheAutomappatura righe;
};

// The mapping's three settings, as the page's advanced box holds them (percent).
struct ImpostazioniAutomappatura {
    double erroreMassimo = 5;      // a window's error within it counts as on target
    double correzioneIniziale = 0; // applied to the offset before the first window
    double percentualeErrore = 0;  // of each window's correction
};

// The model's values the page shows in its advanced box.
enum class ValoreModello { M, Q, C1, C2 };

// What the mapping shows on its page, and what it asks of it.
class VistaAutomappatura {
public:
    virtual ~VistaAutomappatura() = default;

    virtual ImpostazioniAutomappatura impostazioni() const = 0;
    // The chart's time (s) the last live block was drawn at.
    virtual double tempoGrafico() const = 0;

    // A run starts: a new chart, the debug values empty, the page's buttons
    // locked but the run's Cancel.
    virtual void avviata() = 0;
    // The run is over: its panels, its question and the injectors go.
    virtual void chiusa() = 0;
    // The ECU has its modes back: the page's buttons and the keys as before the run.
    virtual void ripristinata() = 0;
    // The run reached its end; interrotta when the ECU left its mapping state.
    virtual void conclusa(bool interrotta) = 0;
    // The page's message line, and the warning line under the chart ("" hides it).
    virtual void messaggio(const QString& testo) = 0;
    virtual void avviso(const QString& testo) = 0;
    // A line of the debug values (the RVM edition shows them).
    virtual void datoDebug(int riga, const QString& testo) = 0;
    // All the model's parameters, or one value of it, as the image holds them.
    virtual void mostroParametri() = 0;
    virtual void mostroValore(ValoreModello valore) = 0;
    // The injectors' shapes and the window's error box, the error empty.
    virtual void iniettori(bool mostrati) = 0;
    // A window's error in percent, red outside the maximum error, green
    // inside; none empties the box to white.
    virtual void errore(std::optional<double> percento, bool entro) = 0;
    // The idle thresholds the accelerations are counted against.
    virtual void soglie(double mapBassa, double mapAlta, double tempoBassa, double tempoAlta) = 0;
    // The accelerations: asked for, one counted (with its peaks), all three in, over.
    virtual void accelerateChieste() = 0;
    virtual void accelerata(int conteggio, double piccoMAP, double piccoTempo) = 0;
    virtual void accelerateFatte() = 0;
    virtual void fineAccelerate() = 0;
    // The question whether the ECU's MAP compensation may go on (or back off at the end).
    virtual void domandaMAP(bool accensione) = 0;
    // The OK the run waits for before it starts measuring.
    virtual void chiedoProseguo() = 0;
};

class Automappatura {
public:
    explicit Automappatura(VistaAutomappatura& vista);
    ~Automappatura();

    // The start button, or the guided set-up once the entry reads are done.
    void avvio();
    // The idle-group live block: the guided start it waits for, or one pass.
    Seguito bloccoMinimo();
    // Ends the run; with ripristino it first gives the ECU its modes back,
    // whose acknowledgement ends it without (ripristinoConcluso).
    void termino(bool ripristino);
    void ripristinoConcluso() { termino(false); }
    // The fitter's OK to go on, and to the MAP question.
    void proseguo();
    void rispostaMAP();
    // The OBD relay has read its state: the run goes to its result.
    void fineFaseOBD();
    // A request of the run was lost or refused: false when no run was on.
    bool recupero(int codiceRichiesta);

    // The ECU in its mapping mode; a run under way from its start to its end.
    bool inCorso() const;
    bool avviato() const { return StatoCarburazione.Passo != PassoAutomappatura::Nessuno; }
    // The initial correction holds (and can change) until the first window has corrected the offset.
    bool correzioneInizialeAperta() const { return OffsetDaCorreggere(StatoCarburazione.Passo); }
    const StatoAutomappatura& stato() const { return am_; }

private:
    Seguito passo();
    void passiPreparazione(double n, double p, double t, double c38, double c39, double c40, int sMap);
    void passiCorrezione(double p, double tQB, int sMap, int sAlim);
    void passiFine();
    bool attesaMinimo(double finestra, bool primo, double n);
    void avvisoNonMinimo();
    void rilevoAccelerata(double n, double p, double t, double c38, double c39);
    void primaStima();
    bool finestraRiferimento(double p, double tQB, int sMap);
    void finestraCorrezione(int fase, double p, double tQB, int sAlim);
    bool fineTurno(double limite);
    void risultatoFase();
    void controlloIntercetta();
    void accodoRiga(double tQB);
    void interrompoPerDivisione();
    void statoFinale();

    VistaAutomappatura& vista_;
    StatoAutomappatura am_;
};

// -Q / M as "#0.000" (the model's zero), dashes when M is 0.
QString TestoRapportoOffsetGuadagno();

} // namespace gasecu
