// The upload page's changeover command (900) starts the read of the map.
#include "mapfiles/pages/upload_continuations.h"

#include "params/continuations.h"
#include "params/map_read.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

const SeguitoPagina Scritture[] = {
    {RispostaScrittura, 0xCE, [] { return CodiceRichiesta == 900; },
     [](const Bytes&) {
         FermoTimeout();
         PausaP3();
         // The earlier map image stays until the new one is complete.
         const Bytes prima = AvvioLetturaMappa(0xE0000, 0xE1F3F);
         if (auto* p = PortePagina<PortaProgrammazione>::di(Pagina::UpLoad)) {
             p->progresso(0, RichiesteLetturaMappa());
             p->segnalazione(CampoPagina::Segnalazione1, QStringLiteral("SEGNALAZIONE1.5"));
         }
         InvioDiretto(prima);
     }},
};

} // namespace

void RegistroSeguitiUpLoad() { RegistroSeguitiPagine(Scritture); }

} // namespace gasecu
