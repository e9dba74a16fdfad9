// The carburation page writes the calibration mode back as read on leaving.
#include "../support/round_trip.h"
#include "link/core/prova.h"

#include "pages/carburation/tps_continuations.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "shell/pages.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(RoundTrip, TheCarburationModesWrittenAsReadGiveBackTheirBytes)
{
    OgniBloccoScrittoComeLetto({
        {"C0 carburation", 0xC0, CodiceDi(Pagina::T_TPS), codicetps::Lettura, {1, 1, 1},
         [] { return SenzaIdentificativo(RichiestaC0(Valori::Letti)); }, SenzaModoDellaPagina, [](Bytes&) {}, {},
         &prova::CodaScrittura()},
    });
}
