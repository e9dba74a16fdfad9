// The carburation page's registration. Its rows of the recovery (by page code
// 15 and request codes 290-299) stay with the link, whose own tests use them;
// they reach the page through RecuperoPagina.
#include "pages/carburation/tps_page.h"
#include "shell/navigation.h"

namespace gasecu {

void RegistroPaginaT_TPS()
{
    RegistroPagine::istanza().registro(Pagina::T_TPS, [] { return new T_TPS; });
}

} // namespace gasecu
