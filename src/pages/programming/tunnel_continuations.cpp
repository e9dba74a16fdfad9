// The end page of the programming sends its queue on each acknowledgement (1600).
#include "pages/programming/tunnel_continuations.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

const SeguitoPagina Scritture[] = {
    {RispostaScrittura, 0xCE, [] { return CodiceRichiesta == 1600; }, [](const Bytes&) { avanzo(Pagina::FineTunnel); }},
    {RispostaScrittura, 0xB7, [] { return CodiceRichiesta == 1600; }, [](const Bytes&) { avanzo(Pagina::FineTunnel); }},
};

} // namespace

void RegistroSeguitiTunnel() { RegistroSeguitiPagine(Scritture); }

} // namespace gasecu
