// A lost or refused request of the reshaping or the VSR page gives the page
// back and frees the changeover switch; a lost write empties the write queue,
// and a lost or refused leaving write ends the reshaping page.
#include "pages/deformation/deformation_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"
#include "pages/deformation/deformation_codes.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout TimeoutDeformazione[] = {
    {Pagina::Deformazione,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::Deformazione);
         annulloCommutatore();
         dopoTimeout(Pagina::Deformazione, c);
         // the writes
         if (c >= codicedeformazione::Mappe && CodiceDellaPagina(Pagina::Deformazione, c))
             SvuotoCodaScrittura();
         if (c == codicedeformazione::Chiusura)
             chiudo(Pagina::Deformazione);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto RifiutiDeformazione[] = {
    RifiutoDellaPagina(Pagina::Deformazione, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::Deformazione);
        annulloCommutatore();
        dopoRifiuto(Pagina::Deformazione, c, s);
        if (c == codicedeformazione::Chiusura)
            chiudo(Pagina::Deformazione);
        return {Seguito::Nessuno(), false};
    }),
};

const RigaTimeout TimeoutVSR[] = {{Pagina::PagVSR, timeoutPagina<Pagina::PagVSR, true>}};
const RigaRifiuto RifiutiVSR[] = {RifiutoDellaPagina(Pagina::PagVSR, rifiutoPagina<Pagina::PagVSR, true>)};

} // namespace

void RegistroRecuperoDeformazione() { RegistroRecuperoPagine(TimeoutDeformazione, RifiutiDeformazione); }
void RegistroRecuperoPagVSR() { RegistroRecuperoPagine(TimeoutVSR, RifiutiVSR); }

} // namespace gasecu
