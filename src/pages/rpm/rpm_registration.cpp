// The RPM-signal page's registration: its factory and its rows of the
// recovery and of the continuations.
#include "pages/rpm/rpm_page.h"
#include "pages/rpm/rpm_recovery.h"
#include "pages/rpm/rpm_continuations.h"
#include "shell/navigation.h"

namespace gasecu {

void RegistroPaginaT_Giri()
{
    RegistroPagine::istanza().registro(Pagina::T_Giri, [] { return new T_Giri; });
    RegistroRecuperoPagineGiri();
    RegistroSeguitiT_Giri();
}

} // namespace gasecu
