#include "ident/continuation.h"

#include "ident/ports.h"
#include "platform/port.h"
#include "link/frames.h"
#include "link/request.h"
#include "link/request_codes.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

namespace gasecu {

namespace {

// The identification that brought the link back was the link's own request:
// with the session up nothing is in flight, and the page is back to its own
// requests. Left standing, it would keep the next silence from counting as
// an attempt. A process's kept code is its own and stays.
Seguito fineRichiestaCollegamento()
{
    if (CodiceRichiesta == codicecollegamento::Identificazione || CodiceRichiesta == codicecollegamento::Riservato)
        return Seguito::Fine();
    return Seguito::Nessuno();
}

} // namespace

Seguito ProseguoLavoroPagina()
{
    // a relink the process asked for is over: its code is the process's own
    // again, and a later silence on it stops it like any other
    FineRiaggancio();
    if (CodicePagina == CodiceDi(Pagina::SeqFasato)) {
        return Seguito::Fine().poi([] {
            // a map read over the home page opens its option's page when it ends
            if (!RegistroPagine::istanza().caricata(Pagina::LeggoOwl))
                StatoMenu.OpzioneCorrente = -1;
            if (auto* p = Porta<PortaIdentificazione>::attiva())
                p->ridisegnoMenu();
        });
    }
    if (auto* p = Porta<ContinuazioneProcesso>::attiva())
        if (std::optional<Seguito> processo = p->proseguo(CodicePagina))
            return std::move(*processo).poiDecide(fineRichiestaCollegamento);
    return fineRichiestaCollegamento().poi([] {
        if (auto* c = PortePagina<ContinuazionePagina>::aperta(CodicePagina))
            c->proseguoLavoro();
    });
}

Seguito ChiedoSeme() { return Seguito::InvioStesso({sid::SecurityAccess, opzione::RichiestaSeme}); }

} // namespace gasecu
