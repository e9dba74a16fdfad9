// The deformation page in the page table.
#include "pages/deformation/deformation_page.h"
#include "pages/deformation/deformation_recovery.h"
#include "pages/deformation/deformation_continuations.h"
#include "shell/navigation.h"

namespace gasecu {

void RegistroPaginaDeformazione()
{
    RegistroPagine::istanza().registro(Pagina::Deformazione, [] { return new Deformazione; });
    RegistroRecuperoDeformazione();
    RegistroSeguitiDeformazione();
}

} // namespace gasecu
