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
void fineRichiestaCollegamento()
{
    if (CodiceRichiesta == codicecollegamento::Identificazione || CodiceRichiesta == codicecollegamento::Riservato)
        EseguoSeguito(Seguito::Fine());
}

} // namespace

void ProseguoLavoroPagina()
{
    // a relink the process asked for is over: its code is the process's own
    // again, and a later silence on it stops it like any other
    FineRiaggancio();
    if (CodicePagina == CodiceDi(Pagina::SeqFasato)) {
        EseguoSeguito(Seguito::Fine());
        // a map read over the home page opens its option's page when it ends
        if (!RegistroPagine::istanza().caricata(Pagina::LeggoOwl))
            StatoMenu.OpzioneCorrente = -1;
        if (auto* p = Porta<PortaIdentificazione>::attiva())
            p->ridisegnoMenu();
        return;
    }
    if (auto* p = Porta<ContinuazioneProcesso>::attiva(); p && p->proseguo(CodicePagina)) {
        fineRichiestaCollegamento();
        return;
    }
    fineRichiestaCollegamento();
    if (auto* c = PortePagina<ContinuazionePagina>::aperta(CodicePagina))
        c->proseguoLavoro();
}

void AvvioAccessoSicurezza() { EseguoSeguito(Seguito::InvioStesso({sid::SecurityAccess, opzione::RichiestaSeme})); }

} // namespace gasecu
