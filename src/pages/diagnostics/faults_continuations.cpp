// The fault-code page shows C5 whenever it comes while the page is open and
// reads its own list.
#include "pages/diagnostics/faults_continuations.h"
#include "link/wire.h"

#include "params/continuations.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

bool aperto() { return aperta(Pagina::Diagnostica); }

void bloccoC5(const Bytes&)
{
    if (CodiceRichiesta != codicediagnostica::Lettura) {
        LiberoInvio();
        return;
    }
    if (auto* x = pagina(Pagina::Diagnostica))
        x->bloccoMemorizzato(0xC5);
    if (!Prossima(ListaLettura))
        finePagina(Pagina::Diagnostica, ListaLettura);
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::BloccoC5, aperto, bloccoC5},
};

} // namespace

void RegistroSeguitiDiagnostica() { RegistroSeguitiPagine(Seguiti); }

} // namespace gasecu
