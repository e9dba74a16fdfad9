// A lost or refused request of the transients page gives the page back and
// frees the changeover switch; a lost or refused leaving write ends the page.
#include "pages/transients/transients_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"
#include "pages/transients/transients_codes.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout Timeout[] = {
    {Pagina::TranRil,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::TranRil);
         annulloCommutatore();
         dopoTimeout(Pagina::TranRil, c);
         if (c == codicetr::Ripristino)
             chiudo(Pagina::TranRil);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::TranRil, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::TranRil);
        annulloCommutatore();
        dopoRifiuto(Pagina::TranRil, c, s);
        if (c == codicetr::Ripristino)
            chiudoFineGuidata(Pagina::TranRil);
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroRecuperoTranRil() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
