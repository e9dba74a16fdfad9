/*
 * Holds the order of the mapping's steps as one table of pairs and answers questions about where a
 * run stands. The page's acknowledgement rows look the current step up here and store the result
 * back in the shared StatoCarburazione; the lookups themselves change nothing. Steps whose
 * follower depends on a decision, such as FineTurnoGruppo, have no row as a starting point, so the
 * code that decides has to set the next step itself.
 */
#include "pages/carburation/automapping_step.h"

#include "shell/step_table.h"

#include <cstddef>

namespace gasecu {

namespace {
using enum PassoAutomappatura;
// Each step and the one its acknowledgement (or its end) leads to; a re-armed
// threshold goes back along the same row.
constexpr Transizione<PassoAutomappatura> Transizioni[] = {
    {Avvio, AttesaAvvio}, {AttesaAvvio, AzzeroSoglie}, {AzzeroSoglie, AttesaAzzeroSoglie},
    {AttesaAzzeroSoglie, ControlloCompensazioneMAP}, {ControlloCompensazioneMAP, AttesaOKCompensazioneMAP},
    {AttesaOKCompensazioneMAP, ScrivoCompensazioneMAP}, {ScrivoCompensazioneMAP, AttesaCompensazioneMAP},
    {AttesaCompensazioneMAP, CompensazioneMAPScritta}, {ChiedoProseguo, AttesaProseguo},
    {AttesaStatoMappatura, PrimoMinimo}, {PrimoMinimo, MinimoSoglie}, {MinimoSoglie, AttesaSoglie},
    {AttesaSoglie, ChiedoAccelerate}, {Accelerate, AttesaRiarmo}, {AttesaPrimaStima, PrimaStimaScritta},
    {AttesaRiferimento, Riferimento}, {Riferimento, AttesaIniettoriSpenti},
    {AttesaIniettoriSpenti, CorrezioneIniziale}, {CorrezioneIniziale, AttesaCorrezioneIniziale},
    {AttesaCorrezioneIniziale, PassoAGas}, {PassoAGas, AttesaGas}, {AttesaGas, InizioGruppi},
    {ProssimoGruppo, AttesaGruppo}, {AttesaGruppo, PausaGruppo}, {FinestraGruppo, AttesaOffsetGruppo},
    {AttesaOffsetGruppo, FineTurnoGruppo}, {AttesaRitardo, RitardoScritto}, {RitornoBenzina, AttesaBenzina},
    {AttesaBenzina, AttesaSecondoRiferimento}, {AttesaSecondoRiferimento, SecondoRiferimento},
    {SecondoRiferimento, AttesaSecondoGas}, {AttesaSecondoGas, PausaFase2}, {FinestraFase2, AttesaOffsetFase2},
    {AttesaOffsetFase2, FineFase2}, {AttesaModelloFase2, ControlloIntercetta}, {AttesaModelloRuotato, PausaFase3},
    {FinestraFase3, AttesaOffsetFase3}, {AttesaOffsetFase3, FineFase3}, {AttesaModelloFase3, ModelloFase3Scritto},
    {Ripristino, AttesaRipristino}, {AttesaRipristino, ControlloFineCompensazioneMAP},
    {ControlloFineCompensazioneMAP, AttesaOKFineCompensazioneMAP},
    {AttesaOKFineCompensazioneMAP, ScrivoFineCompensazioneMAP},
    {ScrivoFineCompensazioneMAP, AttesaFineCompensazioneMAP},
    {AttesaFineCompensazioneMAP, FineCompensazioneMAPScritta}, {LetturaOBD, AttesaOBD},
    {Esito, AttesaModelloFinale}, {AttesaModelloFinale, ModelloFinaleScritto},
    {MappaturaInterrotta, StimaImpossibile}, {Fine, FineInterrotta},
};

// The length is deduced from the array, so a list can grow without a count to keep in step.
template <std::size_t N>
bool Tra(PassoAutomappatura p, const PassoAutomappatura (&passi)[N])
{
    for (PassoAutomappatura q : passi)
        if (q == p)
            return true;
    return false;
}

} // namespace

// Reads a row from left to right: AttesaOffsetGruppo (101) gives FineTurnoGruppo (102). A new step
// that waits for an acknowledgement needs its own row in the table.
PassoAutomappatura Successivo(PassoAutomappatura p) { return PassoDopo(Transizioni, p); }

// Reads the same rows from right to left: AttesaRiarmo (61) gives Accelerate (60). No step stands
// on the right of two rows, which keeps the way back unambiguous; a second row leading to the same
// step would break that.
PassoAutomappatura Precedente(PassoAutomappatura p) { return PassoPrima(Transizioni, p); }

// Also true for Nessuno, so the initial correction can be changed while no mapping runs.
// FinestraGruppo (100) is the last step listed and AttesaOffsetGruppo (101) already gives false.
bool OffsetDaCorreggere(PassoAutomappatura p)
{
    // every step before the first group's window has corrected the offset
    constexpr PassoAutomappatura Prima[] = {
        Nessuno, Avvio, AttesaAvvio, AzzeroSoglie, AttesaAzzeroSoglie, ControlloCompensazioneMAP,
        AttesaOKCompensazioneMAP, ScrivoCompensazioneMAP, AttesaCompensazioneMAP, CompensazioneMAPScritta,
        ChiedoProseguo, AttesaProseguo, Proseguo, AttesaStatoMappatura, PrimoMinimo, MinimoSoglie, AttesaSoglie,
        ChiedoAccelerate, Accelerate, AttesaRiarmo, AttesaPrimaStima, PrimaStimaScritta, AttesaRiferimento,
        Riferimento, AttesaIniettoriSpenti, CorrezioneIniziale, AttesaCorrezioneIniziale, PassoAGas, AttesaGas,
        InizioGruppi, ProssimoGruppo, AttesaGruppo, PausaGruppo, FinestraGruppo,
    };
    return Tra(p, Prima);
}

bool LetturaStatoOBD(PassoAutomappatura p) { return p == LetturaOBD || p == AttesaOBD; }

// Reading the OBD state (900 and 901) does not count yet; the answer turns true at Esito (1000).
bool DopoLEsito(PassoAutomappatura p)
{
    constexpr PassoAutomappatura Dopo[] = {
        Esito, AttesaModelloFinale, ModelloFinaleScritto, MappaturaInterrotta, StimaImpossibile, Fine, FineInterrotta,
    };
    return Tra(p, Dopo);
}

// The empty braces bring back the members' own initialisers, so the step becomes Nessuno (-1) and
// not 0.
void AzzeroStatoCarburazione() { StatoCarburazione = {}; }

} // namespace gasecu
