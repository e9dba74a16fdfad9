#include "ident/continuation.h"

#include "ident/ports.h"
#include "platform/port.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

namespace gasecu {

void ProseguoLavoroPagina()
{
    StatoCollegamento.PossoInviare = true;
    if (CodicePagina == 0) {
        CodiceRichiesta = -1;
        StatoMenu.OpzioneCorrente = -1;
        if (auto* p = Porta<PortaIdentificazione>::attiva())
            p->ridisegnoMenu();
        return;
    }
    if (auto* p = Porta<ContinuazioneProcesso>::attiva(); p && p->proseguo(CodicePagina))
        return;
    if (auto* c = PortePagina<ContinuazionePagina>::aperta(CodicePagina))
        c->proseguoLavoro();
}

void AvvioAccessoSicurezza()
{
    const Bytes trama = CreoTrama({0x27, 0x01});
    InvioTrama(trama);
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
}

} // namespace gasecu
