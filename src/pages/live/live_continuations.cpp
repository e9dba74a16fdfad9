// The live data page's changeover command (1300) gives its form back.
#include "pages/live/live_continuations.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

const SeguitoPagina Scritture[] = {
    {RispostaScrittura, 0xCE, [] { return CodiceRichiesta == 1300; },
     [](const Bytes&) {
         FermoTimeout();
         abilito(Pagina::VisualDati, true);
         CodiceRichiesta = -1;
         Libero();
         RichiestaCommutazione = -1;
     }},
};

} // namespace

void RegistroSeguitiVisualDati() { RegistroSeguitiPagine(Scritture); }

} // namespace gasecu
