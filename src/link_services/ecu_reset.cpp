#include "link_services/ecu_reset.h"

#include "link/frames.h"
#include "link/request_codes.h"
#include "link_services/recovery.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "shell/menu_state.h"

#include <QCoreApplication>

namespace gasecu {

namespace {

// The page's part of the reset, and what it decides of the request.
Seguito dopoReset(Pagina form, int codice)
{
    if (auto* p = RegistroRecuperi.per(form))
        return p->dopoReset(codice);
    return Seguito::Nessuno();
}

void abilito(Pagina form)
{
    if (auto* p = RegistroRecuperi.per(form))
        p->abilito(true);
}

} // namespace

void TerminoProgramma()
{
    ChiudoRegistroMessaggi();
    ChiudoPortaCollegamento();
    if (auto* p = Porta<PortaCollegamento>::attiva())
        p->terminoProgramma();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

Seguito GestiscoRispostaResetCentralina(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    try {
        if (ByteRisposta(dati, 2) != 0x01)
            return Seguito::Nessuno();
        // A process that resets the ECU itself waits for it over the new link
        // (RiaggancioVoluto); a reset after a refusal only brings the link back.
        // The restart is a pause of the chain: the window goes on painting.
        switch (codice) {
        case codiceprocesso::SemeMappa:
        case codiceprocesso::SemeCaricatore:
        case codiceprocesso::RiservatoCaricatore:
        case codiceprocesso::SemeSalvaMappa:
        case codiceprocesso::SemeMappaAvvio:
            // the seed refused: a new one is asked once the ECU is back
            return Seguito::Pausa(TipoRichiesta::RiavvioCentralina, [codice] { return Seguito::Riaggancio(codice); });
        case codicecollegamento::ResetDopoRifiuto: // becomes -1 at the initialisation
            return Seguito::Pausa(TipoRichiesta::RiavvioCentralina, [] { return Seguito::Ricollego(); });
        case codiceprocesso::ResetMappa:
            return Seguito::Pausa(TipoRichiesta::RiavvioDopoMappa, [codice] {
                CursoreAttesa(false);
                return dopoReset(Pagina::TaraturaA, codice).poiDecide([] {
                    StatoMenu.PagineModificate.fill(false);
                    abilito(Pagina::TaraturaA);
                    return Seguito::Riaggancio(codiceprocesso::RiconnessioneMappa);
                });
            });
        case codiceprocesso::InformazioniMappa:
            return Seguito::Pausa(TipoRichiesta::RiavvioDopoMappa, [codice] {
                CursoreAttesa(false);
                return dopoReset(Pagina::TaraturaA, codice).poiDecide([] {
                    abilito(Pagina::TaraturaA);
                    return Seguito::Fine();
                });
            });
        case codiceprocesso::ResetSalvaMappa: {
            // The save-map page opened by the program's exit: the program ends now.
            auto* salva = RegistroRecuperi.per(Pagina::SalvaOWL);
            if (salva && salva->codiceMenu() == 99) {
                TerminoProgramma();
                return Seguito::Nessuno();
            }
            return dopoReset(Pagina::SalvaOWL, codice).poiDecide([] {
                return Seguito::Pausa(TipoRichiesta::RiavvioCentralina,
                                      [] { return Seguito::Riaggancio(codiceprocesso::RiconnessioneSalvaMappa); });
            });
        }
        case codiceprocesso::ResetMappaAvvio:
            return Seguito::Pausa(TipoRichiesta::RiavvioCentralina, [] { return Seguito::Riaggancio(codiceprocesso::RiconnessioneMappaAvvio); });
        case codicecollegamento::ResetDopoRifiutoAvvio:
            // becomes -1 at the initialisation
            return Seguito::Come(codicecollegamento::RiavvioDopoRifiutoAvvio,
                                 Seguito::Pausa(TipoRichiesta::RiavvioCentralina, [] { return Seguito::Ricollego(); }));
        case codiceprocesso::SemeCancellazione:
        case codiceprocesso::ResetCancellazione:
            // the page may stop the erase here, after its rounds of refused seeds
            return dopoReset(Pagina::CancECU, codice).poiDecide([codice] {
                return Seguito::Pausa(TipoRichiesta::RiavvioDopoCancellazione, [codice] {
                    if (codice == codiceprocesso::ResetCancellazione)
                        return Seguito::Riaggancio(codiceprocesso::RiconnessioneCancellazione);
                    if (CodiceRichiesta == codice)
                        return Seguito::Riaggancio(codice);
                    return Seguito::Ricollego(); // the page has stopped the erase after its rounds
                });
            });
        default:
            return Seguito::Nessuno(); // the running time-out recovers
        }
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

} // namespace gasecu
