// The save-map page is told of each status block while it is the page in front.
#include "pages/savemap/save_map_continuations.h"
#include "link/request.h"
#include "link/wire.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

bool davanti() { return CodicePagina == CodiceDi(Pagina::SalvaOWL); }

Seguito bloccoStato(const Bytes& r)
{
    const std::uint8_t lid = r[1];
    return Seguito::Libero().poi([lid] {
        if (auto* x = pagina(Pagina::SalvaOWL))
            x->bloccoMemorizzato(lid);
    });
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::StatoA7, davanti, bloccoStato},
    {RispostaBlocco, idlocale::StatoCE, davanti, bloccoStato},
};

const SeguitoPagina ScrittureSalvaOWL[] = {
    // leaving the page without saving: the ECU is reset
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicesalvaowl::Reset; },
     [](const Bytes&) {
         return Seguito::DopoP3([] { return Seguito::InvioStesso(Bytes{sid::EcuReset, opzione::ResetAccensione}); });
     }},
};

} // namespace

void RegistroSeguitiSalvaOWL()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureSalvaOWL);
}

} // namespace gasecu
