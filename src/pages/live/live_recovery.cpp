// The live page's rows of the recovery: after a lost request of the live page
// (page code 1) and after a refusal of its read (200) or one of its OBD requests.
#include "pages/live/live_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

// The dialogs over the live page keep their own page codes.
void abilitoPaginaVivaAperta()
{
    for (Pagina p : {Pagina::VisualDati, Pagina::Memorf, Pagina::ImpReg})
        if (PaginaAperta(p)) {
            abilito(p);
            return;
        }
}

const RigaTimeout Timeout[] = {
    {Pagina::VisualDati, [](int, bool&) -> Seguito { return recuperoVivo(Pagina::VisualDati, false); }},
};

const RigaRifiuto Rifiuti[] = {
    // the live page's own read, refused under it or under one of its dialogs
    {200, 200, -1, [](int, bool) -> EsitoRifiuto {
         abilitoPaginaVivaAperta();
         return {Seguito::Nessuno(), false};
     }},
    RifiutoDellaPagina(Pagina::VisualDati, [](int c, bool s) -> EsitoRifiuto {
        abilitoPaginaVivaAperta();
        // the live page stops its OBD requests
        dopoRifiuto(Pagina::VisualDati, c, s);
        annulloCommutatore();
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroRecuperoVisualDati() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
