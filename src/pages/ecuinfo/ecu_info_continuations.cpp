// The ECU information page writes its records 9B and 9C.
#include "pages/ecuinfo/ecu_info_continuations.h"
#include "link/wire.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

// Both rows match only while the page is open and the pending request code is 1200, the value
// VisInf::CodiceAzzeramento gives its writes; if the two constants differed, neither row would
// match. The reply bytes are ignored and Avanzo supplies what follows.
const SeguitoPagina Scritture[] = {
    {RispostaScrittura, idlocale::AzzeroContatore2, [] { return aperta(Pagina::VisInf) && CodiceRichiesta == codicevisinf::Scrittura; },
     [](const Bytes&) {
         return Seguito::Preso(Avanzo(Pagina::VisInf));
     }},
    {RispostaScrittura, idlocale::AzzeroContatore1, [] { return aperta(Pagina::VisInf) && CodiceRichiesta == codicevisinf::Scrittura; },
     [](const Bytes&) {
         return Seguito::Preso(Avanzo(Pagina::VisInf));
     }},
};

} // namespace

void RegistroSeguitiVisInf() { RegistroSeguitiPagine(Scritture); }

} // namespace gasecu
