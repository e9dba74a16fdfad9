// The deformation and VSR map rows give the ECU the bytes it sent when nothing
// was edited.
#include "../support/round_trip.h"

#include "pages/deformation/deformation_continuations.h"
#include "pages/deformation/deformation_maps.h"
#include "pages/deformation/vsr_params.h"
#include "shell/pages.h"

using namespace gasecu;
using namespace gasecu::test;

// Map rows of block B5: the sub-identifier, then the row's cells.
TEST(RoundTrip, EveryDeformationRowWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    OgniBloccoScrittoComeLetto({
        {"B5 deformation row", 0xB5, CodiceDi(Pagina::Deformazione), codicedeformazione::Lettura, LarghezzeRigaB5(16),
         [] { return SenzaIdentificativo(RigaB5Deformazione(1, false, 3, true)); }, [](Bytes b) { return b; },
         [](Bytes& b) { b[0] = 0x53; }},
        {"B5 VSR row", 0xB5, CodiceDi(Pagina::PagVSR), codicevsr::Lettura, LarghezzeRigaB5(8),
         [] { return SenzaIdentificativo(RigaB5VSR(2, Valori::Correnti)); }, [](Bytes b) { return b; },
         [](Bytes& b) { b[0] = 0x72; }},
    });
}
