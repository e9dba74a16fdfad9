// The three pages' registrations, each with its rows of the recovery.
#include "link/scheduler.h"
#include "link/wire.h"
#include "pages/changeover/actuator_test_page.h"
#include "pages/changeover/changeover_page.h"
#include "pages/changeover/changeover_recovery.h"
#include "pages/changeover/registration.h"
#include "pages/changeover/tank_page.h"
#include "pages/changeover/changeover_continuations.h"
#include "shell/navigation.h"

namespace gasecu {

// Registering builds no page: the lambda is stored and makes a new widget when it is called. The
// recovery rows and the continuations are registered beside it.
void RegistroPaginaTestAttuatori()
{
    RegistroPagine::istanza().registro(Pagina::TestAttuatori, [] { return new TestAttuatori; });
    RegistroRecuperoTestAttuatori();
    RegistroSeguitiTestAttuatori();
    // The reply is handed to its interpreter, and the handler asks for no follow-up of its own.
    RegistroRisposte.registro(RispostaPositiva(sid::InputOutputControlByLocalIdentifier), [](const Bytes& r) { InterpretoRispostaAttuatori(r); return Seguito::Nessuno(); });
}

// Unlike the actuator test, this page and the tank page register no reply handler here.
void RegistroPaginaCommutazione()
{
    RegistroPagine::istanza().registro(Pagina::Commutazione, [] { return new Commutazione; });
    RegistroRecuperoCommutazione();
    RegistroSeguitiCommutazione();
}

void RegistroPaginaSerbatoio()
{
    RegistroPagine::istanza().registro(Pagina::Serbatoio, [] { return new Serbatoio; });
    RegistroRecuperoSerbatoio();
    RegistroSeguitiSerbatoio();
}

} // namespace gasecu
