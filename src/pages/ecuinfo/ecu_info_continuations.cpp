// The ECU information page writes its records 9B and 9C.
#include "pages/ecuinfo/ecu_info_continuations.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

const SeguitoPagina Scritture[] = {
    {RispostaScrittura, 0x9B, [] { return aperta(Pagina::VisInf) && CodiceRichiesta == codicevisinf::Scrittura; },
     [](const Bytes&) { avanzo(Pagina::VisInf); }},
    {RispostaScrittura, 0x9C, [] { return aperta(Pagina::VisInf) && CodiceRichiesta == codicevisinf::Scrittura; },
     [](const Bytes&) { avanzo(Pagina::VisInf); }},
};

} // namespace

void RegistroSeguitiVisInf() { RegistroSeguitiPagine(Scritture); }

} // namespace gasecu
