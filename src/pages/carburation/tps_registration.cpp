// The carburation page's registration with its rows of the recovery, which
// reach the page through RecuperoPagina.
#include "pages/carburation/tps_page.h"
#include "pages/carburation/tps_recovery.h"
#include "pages/carburation/tps_continuations.h"
#include "shell/navigation.h"

namespace gasecu {

void RegistroPaginaT_TPS()
{
    RegistroPagine::istanza().registro(Pagina::T_TPS, [] { return new T_TPS; });
    RegistroRecuperoT_TPS();
    RegistroSeguitiT_TPS();
}

} // namespace gasecu
