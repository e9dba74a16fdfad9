// The start page of the programming reads the map memory in parts (F0) and
// then moves the guided set-up on; the end page sends its queue on each
// acknowledgement.
#include "pages/programming/tunnel_continuations.h"

#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "params/continuations.h"
#include "params/map_read.h"
#include "params/steps.h"
#include "params/write_queue.h"

namespace gasecu {

using namespace params;

namespace {

Seguito letturaMappa(const Bytes& r)
{
    if (!RicevoParteMappa(r)) {
        if (auto* p = PortePagina<PortaProgrammazione>::di(Pagina::InizioTunnel))
            p->progresso(AvanzamentoLetturaMappa(), RichiesteLetturaMappa());
        return ParteSuccessivaMappa();
    }
    CursoreAttesa(false);
    return Seguito::Fine().poi([] {
        RegistroPagine::istanza().scarico(Pagina::InizioTunnel);
        SvuotoLista(Lista::Lettura);
        AzzeroTentativi();
        AvvioInterrogazione({CreoTrama(Bytes{sid::TesterPresent})}, TipoRichiesta::Presenza);
        StatoProceduraGuidata.PassoCorrente += 1;
        MostroPaginaSuccessivaTunnel();
    });
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::LetturaMemoria, [] { return CodiceRichiesta == codicetunnel::LetturaMappa; }, letturaMappa},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicetunnel::Invio; }, [](const Bytes&) {
         return Seguito::Preso(Avanzo(Pagina::FineTunnel));
     }},
    {RispostaScrittura, idlocale::ScritturaMemoria, [] { return CodiceRichiesta == codicetunnel::Invio; }, [](const Bytes&) {
         return Seguito::Preso(Avanzo(Pagina::FineTunnel));
     }},
};

} // namespace

void RegistroSeguitiTunnel() { RegistroSeguitiPagine(Seguiti); }

} // namespace gasecu
