// The live data page's changeover command gives its form back.
#include "pages/live/live_continuations.h"
#include "link/wire.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

const SeguitoPagina Scritture[] = {
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicevivo::Commutazione; },
     [](const Bytes&) { return ComandoAccettato(Pagina::VisualDati); }},
};

} // namespace

void RegistroSeguitiVisualDati() { RegistroSeguitiPagine(Scritture); }

} // namespace gasecu
