// The fine-tuning page writes the calibration mode back as read on leaving.
#include "../support/round_trip.h"

#include "pages/finetuning/finetuning_continuations.h"
#include "shell/pages.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(RoundTrip, TheFineTuningModesWrittenAsReadGiveBackTheirBytes)
{
    OgniBloccoScrittoComeLetto({
        {"C0 fine tuning", 0xC0, CodiceDi(Pagina::ModiLight), codicemodilight::Lettura, {1, 1, 1},
         [] { return SenzaIdentificativo(RichiestaC0(Valori::Letti)); }, SenzaModoDellaPagina},
    });
}
