// The fault-code page shows C5 whenever it comes while the page is open and
// reads its own list.
#include "pages/diagnostics/faults_continuations.h"
#include "link/request.h"
#include "link/wire.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

bool aperto() { return aperta(Pagina::Diagnostica); }

Seguito bloccoC5(const Bytes&)
{
    if (CodiceRichiesta != codicediagnostica::Lettura)
        return Seguito::Libero();
    if (auto* x = pagina(Pagina::Diagnostica))
        x->bloccoMemorizzato(0xC5);
    // the fault list follows after the pause between messages
    return Seguito::DopoP3([] {
        return Seguito::Prossima(Lista::Lettura, Seguito::Fine().poi([] {
            cursoreNormale();
            FineLista(Lista::Lettura);
            lettureFinite(Pagina::Diagnostica);
        }));
    });
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::BloccoC5, aperto, bloccoC5},
};

} // namespace

void RegistroSeguitiDiagnostica() { RegistroSeguitiPagine(Seguiti); }

} // namespace gasecu
