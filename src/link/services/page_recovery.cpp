#include "link/services/recovery.h"

#include "shell/navigation.h"

// The recovery rows of the transients, VSR and reshaping pages, by page code
// and by request code. They move into the pages' own folders later, registered
// there as the other pages register theirs.

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout TabellaTimeout[] = {
    {Pagina::TranRil,
     [](int c, bool&) {
         abilito(Pagina::TranRil);
         annulloCommutatore();
         dopoTimeout(Pagina::TranRil, c);
         if (c == 302)
             chiudo(Pagina::TranRil);
     }},
    {Pagina::PagVSR, timeoutPagina<Pagina::PagVSR, true>},
    {Pagina::Deformazione,
     [](int c, bool&) {
         abilito(Pagina::Deformazione);
         annulloCommutatore();
         dopoTimeout(Pagina::Deformazione, c);
         if (tra(c, 235, 239))
             SvuotoCodaScrittura();
         if (c == 237)
             chiudo(Pagina::Deformazione);
     }},
};

const RigaRifiuto TabellaRifiuti[] = {
    {230, 239, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::Deformazione);
         annulloCommutatore();
         dopoRifiuto(Pagina::Deformazione, c, s);
         if (c == 237)
             chiudo(Pagina::Deformazione);
         return false;
     }},
    {300, 309, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::TranRil);
         annulloCommutatore();
         dopoRifiuto(Pagina::TranRil, c, s);
         if (c == 302)
             chiudoFineGuidata(Pagina::TranRil);
         return false;
     }},
    {350, 399, -1, rifiutoPagina<Pagina::PagVSR, true>},
};

} // namespace

void RegistroRecuperoTransitoriDeformazione() { RegistroRecuperoPagine(TabellaTimeout, TabellaRifiuti); }

} // namespace gasecu
