#pragma once
// The automatic mapping's step, and what the carburation page and its rows
// share across the page's visits. A step that queues writes waits for their
// acknowledgement (or a question's answer), which moves it on by one.

namespace gasecu {

enum class PassoAutomappatura : int {
    Nessuno = -1, // no mapping runs
    // Preparation: idle mode on, the thresholds zeroed, the MAP compensation asked.
    Avvio = 1, AttesaAvvio = 2,
    AzzeroSoglie = 3, AttesaAzzeroSoglie = 4,
    ControlloCompensazioneMAP = 5, AttesaOKCompensazioneMAP = 6,
    ScrivoCompensazioneMAP = 7, AttesaCompensazioneMAP = 8, CompensazioneMAPScritta = 9,
    ChiedoProseguo = 20, AttesaProseguo = 21, Proseguo = 30,
    // Idle and the three accelerations: the thresholds, then the first estimate.
    AttesaStatoMappatura = 50, PrimoMinimo = 51, MinimoSoglie = 52, AttesaSoglie = 53,
    ChiedoAccelerate = 54, Accelerate = 60, AttesaRiarmo = 61,
    AttesaPrimaStima = 70, PrimaStimaScritta = 71,
    // On petrol: the reference window, then to gas with the initial correction.
    AttesaRiferimento = 80, Riferimento = 81, AttesaIniettoriSpenti = 82,
    CorrezioneIniziale = 83, AttesaCorrezioneIniziale = 84,
    PassoAGas = 85, AttesaGas = 86,
    // Phase 1: the injectors turned to gas group by group, a correction window each.
    InizioGruppi = 87, ProssimoGruppo = 90, AttesaGruppo = 91, PausaGruppo = 92,
    FinestraGruppo = 100, AttesaOffsetGruppo = 101, FineTurnoGruppo = 102,
    AttesaRitardo = 150, RitardoScritto = 151,
    // Phase 2: back to petrol for a new reference, then a window on gas.
    RitornoBenzina = 200, AttesaBenzina = 201, AttesaSecondoRiferimento = 202, SecondoRiferimento = 203,
    AttesaSecondoGas = 204, PausaFase2 = 205, FinestraFase2 = 210, AttesaOffsetFase2 = 211, FineFase2 = 212,
    AttesaModelloFase2 = 220, ControlloIntercetta = 221,
    // Phase 3, when the model's line was turned about its idle point.
    AttesaModelloRuotato = 300, PausaFase3 = 301, FinestraFase3 = 310, AttesaOffsetFase3 = 311, FineFase3 = 312,
    AttesaModelloFase3 = 320, ModelloFase3Scritto = 321,
    // The ECU's own modes given back, the MAP compensation asked off.
    Ripristino = 350, AttesaRipristino = 351,
    ControlloFineCompensazioneMAP = 352, AttesaOKFineCompensazioneMAP = 353,
    ScrivoFineCompensazioneMAP = 354, AttesaFineCompensazioneMAP = 355, FineCompensazioneMAPScritta = 356,
    // The OBD state read, the result told and written.
    LetturaOBD = 900, AttesaOBD = 901,
    Esito = 1000, AttesaModelloFinale = 1001, ModelloFinaleScritto = 1002,
    MappaturaInterrotta = 1010, // the ECU left its mapping state
    StimaImpossibile = 1011,    // told; the fitter cancels
    Fine = 1020, FineInterrotta = 1021,
};

// The step after p, and the one before (a re-armed threshold waits again).
PassoAutomappatura Successivo(PassoAutomappatura p);
PassoAutomappatura Precedente(PassoAutomappatura p);
// Whether the mapping has not yet reached the first group's offset correction
// (until then the initial correction holds and can be changed).
bool OffsetDaCorreggere(PassoAutomappatura p);
// Whether the mapping is reading the OBD relay's state (queued or awaited).
bool LetturaStatoOBD(PassoAutomappatura p);
// Whether the mapping has reached its result, or its end without one (the
// injectors are no longer shown).
bool DopoLEsito(PassoAutomappatura p);

struct StatoCarburazioneT {
    PassoAutomappatura Passo = PassoAutomappatura::Nessuno;
    // The initial correction (percent) that D0's options or the map image
    // propose to the page; 0 proposes none.
    double CorrezioneInizialeAutomappatura = 0;
    // In the guided set-up the mapping starts once the entry reads are done.
    bool AvvioAutomappaturaGuidata = false;
};
inline StatoCarburazioneT StatoCarburazione;

// The carburation's part of the global reset: no mapping, nothing proposed.
void AzzeroStatoCarburazione();

} // namespace gasecu
