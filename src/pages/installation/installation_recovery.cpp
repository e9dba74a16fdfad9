// A lost or refused request of the installation page gives the page back; a
// refused leaving write ends the guided set-up.
#include "pages/installation/installation_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"
#include "pages/installation/installation_codes.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout Timeout[] = {
    {Pagina::T_Impianto, timeoutPagina<Pagina::T_Impianto>},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::T_Impianto, [](int c, bool s) -> EsitoRifiuto {
        dopoRifiuto(Pagina::T_Impianto, c, s);
        abilito(Pagina::T_Impianto);
        if (c == codiceimpianto::Chiusura)
            chiudoFineGuidata(Pagina::T_Impianto);
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroRecuperoT_Impianto() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
