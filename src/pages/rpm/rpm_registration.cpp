// The RPM-signal page's registration: its factory, its live block and its
// rows of the recovery.
#include "live/live_blocks.h"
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
    RegistroBlocchiPagina.registro(lid::Giri, [](const Bytes& r) {
        if (auto* p = qobject_cast<T_Giri*>(RegistroPagine::istanza().pagina(Pagina::T_Giri)))
            p->bloccoGiri(r);
        return FineBlocco::Libero;
    });
}

} // namespace gasecu
