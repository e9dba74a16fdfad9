// The OBD settings page's rows of the recovery: a lost or refused request of
// its range gives the page back without its lists; a lost exit write ends the
// guided set-up and closes the page.
#include "link_services/recovery.h"
#include "obd/replies.h"
#include "pages/obd/obd_settings_page.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

// The page closes itself on a lost exit write; closed here only when it could not.
void ChiudoSeUscita(int c)
{
    if (c == codiceobd::ParUscita && RegistroPagine::istanza().caricata(Pagina::T_ParOBD))
        chiudoFineGuidata(Pagina::T_ParOBD);
}

const RigaTimeout Timeout[] = {
    {Pagina::T_ParOBD,
     [](int c, bool&) -> Seguito {
         dopoTimeout(Pagina::T_ParOBD, c);
         abilito(Pagina::T_ParOBD);
         ChiudoSeUscita(c);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::T_ParOBD, [](int c, bool s) -> EsitoRifiuto {
        dopoRifiuto(Pagina::T_ParOBD, c, s);
        abilito(Pagina::T_ParOBD);
        ChiudoSeUscita(c);
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroPaginaT_ParOBD()
{
    RegistroPagine::istanza().registro(Pagina::T_ParOBD, [] { return new T_ParOBD; });
    RegistroRecuperoPagine(Timeout, Rifiuti);
}

} // namespace gasecu
