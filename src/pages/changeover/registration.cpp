// The three pages' registrations. Their recovery rows stay with the link's
// (the link's own tests rely on them) until the link's tests move with them.
#include "link/scheduler.h"
#include "pages/changeover/actuator_test_page.h"
#include "pages/changeover/changeover_page.h"
#include "pages/changeover/registration.h"
#include "pages/changeover/tank_page.h"
#include "shell/navigation.h"

namespace gasecu {

void RegistroPaginaTestAttuatori()
{
    RegistroPagine::istanza().registro(Pagina::TestAttuatori, [] { return new TestAttuatori; });
    RegistroRisposte.registro(0x70, [](const Bytes& r) { InterpretoRispostaAttuatori(r); });
}

void RegistroPaginaCommutazione()
{
    RegistroPagine::istanza().registro(Pagina::Commutazione, [] { return new Commutazione; });
}

void RegistroPaginaSerbatoio()
{
    RegistroPagine::istanza().registro(Pagina::Serbatoio, [] { return new Serbatoio; });
}

} // namespace gasecu
