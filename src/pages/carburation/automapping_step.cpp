#include "pages/carburation/automapping_step.h"

namespace gasecu {

PassoAutomappatura Successivo(PassoAutomappatura p) { return PassoAutomappatura(int(p) + 1); }
PassoAutomappatura Precedente(PassoAutomappatura p) { return PassoAutomappatura(int(p) - 1); }

void AzzeroStatoCarburazione() { StatoCarburazione = {}; }

} // namespace gasecu
