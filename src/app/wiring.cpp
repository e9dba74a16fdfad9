#include "app/wiring.h"

#include "ident/identification.h"
#include "link/recovery.h"
#include "link/scheduler.h"
#include "params/acknowledgements.h"
#include "params/reset.h"
#include "shell/home/home_page.h"
#include "shell/home/menu_state.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"

namespace gasecu {

void CollegoSottosistemi()
{
    RegistroPagineShell();
    RegistroPaginaHome();
    ServiziAvvio.InizializzoColoriMenu = [] { InizializzoColoriMenu(); };
    CreoTimerCollegamento();
    RegistroGestoriCollegamento();
    InstalloRecuperoCollegamento();
    ServiziAvvio.AzzeroIdentificazioneCentralina = [] { AzzeroIdentificazioneCentralina(); };
    RegistroGestoriParametri();
    ServiziAvvio.InizializzoVariabiliGlobali = [] { InizializzoVariabiliGlobali(); };
}

} // namespace gasecu
