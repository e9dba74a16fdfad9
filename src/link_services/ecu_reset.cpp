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

void dopoReset(Pagina form, int codice)
{
    if (auto* p = RegistroRecuperi.per(form))
        p->dopoReset(codice);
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
    if (auto& porta = StatoCollegamento.StatoPorta; porta && porta->isOpen())
        porta->close();
    if (auto* p = Porta<PortaCollegamento>::attiva())
        p->terminoProgramma();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void GestiscoRispostaResetCentralina(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    try {
        if (ByteRisposta(dati, 2) != 0x01)
            return;
        // A process that resets the ECU itself waits for it over the new link
        // (RiaggancioVoluto); a reset after a refusal only brings the link back.
        switch (codice) {
        case codiceprocesso::SemeMappa:
        case codiceprocesso::SemeCaricatore:
        case codiceprocesso::RiservatoCaricatore:
        case codiceprocesso::SemeSalvaMappa:
        case codiceprocesso::SemeMappaAvvio:
            // the seed refused: a new one is asked once the ECU is back
            FermoTimeout();
            Attendo(3);
            RiaggancioVoluto(codice);
            break;
        case codicecollegamento::ResetDopoRifiuto: // becomes -1 at the initialisation
            FermoTimeout();
            Attendo(3);
            NuovoCollegamento();
            break;
        case codiceprocesso::ResetMappa:
            FermoTimeout();
            Attendo(2);
            CursoreAttesa(false);
            dopoReset(Pagina::TaraturaA, codice);
            StatoMenu.PagineModificate.fill(false);
            abilito(Pagina::TaraturaA);
            RiaggancioVoluto(codiceprocesso::RiconnessioneMappa);
            break;
        case codiceprocesso::InformazioniMappa:
            FermoTimeout();
            Attendo(2);
            CursoreAttesa(false);
            dopoReset(Pagina::TaraturaA, codice);
            abilito(Pagina::TaraturaA);
            FineRichiesta();
            LiberoInvio();
            break;
        case codiceprocesso::ResetSalvaMappa: {
            // The save-map page opened by the program's exit: the program ends now.
            auto* salva = RegistroRecuperi.per(Pagina::SalvaOWL);
            if (salva && salva->codiceMenu() == 99) {
                TerminoProgramma();
                return;
            }
            FermoTimeout();
            dopoReset(Pagina::SalvaOWL, codice);
            Attendo(3);
            RiaggancioVoluto(codiceprocesso::RiconnessioneSalvaMappa);
            break;
        }
        case codiceprocesso::ResetMappaAvvio:
            FermoTimeout();
            Attendo(3);
            RiaggancioVoluto(codiceprocesso::RiconnessioneMappaAvvio);
            break;
        case codicecollegamento::ResetDopoRifiutoAvvio:
            InizioRichiesta(codice + 1); // becomes -1 at the initialisation
            FermoTimeout();
            Attendo(3);
            NuovoCollegamento();
            break;
        case codiceprocesso::SemeCancellazione:
        case codiceprocesso::ResetCancellazione:
            FermoTimeout();
            dopoReset(Pagina::CancECU, codice);
            Attendo(5);
            if (codice == codiceprocesso::ResetCancellazione)
                RiaggancioVoluto(codiceprocesso::RiconnessioneCancellazione);
            else if (CodiceRichiesta == codice)
                RiaggancioVoluto(codice);
            else
                NuovoCollegamento(); // the page has stopped the erase after its rounds
            break;
        default:
            break; // the running time-out recovers
        }
    } catch (...) {
        RiarmoRichiesta(codice);
    }
}

} // namespace gasecu
