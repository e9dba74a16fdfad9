#include "ident/continuation.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "shell/home/menu_state.h"
#include "shell/navigation.h"

namespace gasecu {

void ProseguoLavoroPagina()
{
    StatoCollegamento.PossoInviare = true;
    if (CodicePagina == 0) {
        CodiceRichiesta = -1;
        StatoMenu.OpzioneCorrente = -1;
        if (RidisegnoMenu)
            RidisegnoMenu();
        return;
    }
    auto it = ContinuazioniPagina.find(CodicePagina);
    if (it != ContinuazioniPagina.end() && it->second)
        it->second();
}

void AvvioAccessoSicurezza()
{
    const Bytes trama = CreoTrama({0x27, 0x01});
    InvioTrama(trama);
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
}

} // namespace gasecu
