// A refused map read gives the page back and unloads it. A lost or refused
// upload request gives the upload page back with an empty write queue; the
// fault-code page reads through the same codes and is given back when open.
#include "mapfiles/pages/map_pages_recovery.h"

#include "link_services/recovery.h"

#include "link/status.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaRifiuto RifiutiLettura[] = {
    RifiutoDellaPagina(Pagina::LeggoOwl, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::LeggoOwl);
        dopoRifiuto(Pagina::LeggoOwl, c, s);
        ScaricoForm(Pagina::LeggoOwl);
        return {Seguito::Nessuno(), false};
    }),
};

const RigaTimeout TimeoutUpLoad[] = {
    {Pagina::UpLoad,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::UpLoad);
         if (CodiceDellaPagina(Pagina::UpLoad, c)) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::UpLoad, c);
         }
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto RifiutiUpLoad[] = {
    RifiutoDellaPagina(Pagina::UpLoad, [](int c, bool s) -> EsitoRifiuto {
        if (PaginaAperta(Pagina::UpLoad)) {
            dopoRifiuto(Pagina::UpLoad, c, s);
            abilito(Pagina::UpLoad);
        } else if (PaginaAperta(Pagina::Diagnostica)) {
            abilito(Pagina::Diagnostica);
        }
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroRecuperoLeggoOwl() { RegistroRecuperoPagine({}, RifiutiLettura); }
void RegistroRecuperoUpLoad() { RegistroRecuperoPagine(TimeoutUpLoad, RifiutiUpLoad); }

} // namespace gasecu
