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

void fermoTimeout()
{
    if (TimeOutReq)
        TimeOutReq->setEnabled(false);
}

// Link down: the next tick initialises a new link.
void riconnetto()
{
    StatoCollegamento.PossoInviare = true;
    StatoCollegamento.CollegamentoAttivo = false;
    if (InvioMessaggio)
        InvioMessaggio->restart(50);
}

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
        case 100:
        case 160:
        case 168:
        case 600:
        case 800:
            // the seed refused: a new one is asked once the ECU is back
            fermoTimeout();
            Attendo(3);
            RiaggancioVoluto(codice);
            break;
        case codicecollegamento::ResetDopoRifiuto: // becomes -1 at the initialisation
            fermoTimeout();
            Attendo(3);
            riconnetto();
            break;
        case 125:
            fermoTimeout();
            Attendo(2);
            CursoreAttesa(false);
            dopoReset(Pagina::TaraturaA, codice);
            StatoMenu.PagineModificate.fill(false);
            abilito(Pagina::TaraturaA);
            RiaggancioVoluto(126);
            break;
        case 135:
            fermoTimeout();
            Attendo(2);
            CursoreAttesa(false);
            dopoReset(Pagina::TaraturaA, codice);
            abilito(Pagina::TaraturaA);
            CodiceRichiesta = -1;
            StatoCollegamento.PossoInviare = true;
            break;
        case 625: {
            // The save-map page opened by the program's exit: the program ends now.
            auto* salva = RegistroRecuperi.per(Pagina::SalvaOWL);
            if (salva && salva->codiceMenu() == 99) {
                TerminoProgramma();
                return;
            }
            fermoTimeout();
            dopoReset(Pagina::SalvaOWL, codice);
            Attendo(3);
            RiaggancioVoluto(626);
            break;
        }
        case 825:
            fermoTimeout();
            Attendo(3);
            RiaggancioVoluto(826);
            break;
        case codicecollegamento::ResetDopoRifiutoAvvio:
            CodiceRichiesta = codice + 1; // becomes -1 at the initialisation
            fermoTimeout();
            Attendo(3);
            riconnetto();
            break;
        case 1500:
        case 1510:
            fermoTimeout();
            dopoReset(Pagina::CancECU, codice);
            Attendo(5);
            if (codice == 1510)
                RiaggancioVoluto(1511);
            else if (CodiceRichiesta == codice)
                RiaggancioVoluto(codice);
            else
                riconnetto(); // the page has stopped the erase after its rounds
            break;
        default:
            break; // the running time-out recovers
        }
    } catch (...) {
        CodiceRichiesta = codice;
        if (TimeOutReq)
            TimeOutReq->restart(200);
    }
}

} // namespace gasecu
