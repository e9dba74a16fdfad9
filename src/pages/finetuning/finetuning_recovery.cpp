// A lost or refused request of the fine-tuning page gives the page back and
// cancels the changeover command; a lost leaving write closes the page unless
// the idle calibration ended there.
#include "pages/finetuning/finetuning_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

constexpr int Uscita = 282;

const RigaTimeout Timeout[] = {
    {Pagina::ModiLight,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::ModiLight);
         annulloCommutatore();
         const bool calibrazione = dopoTimeout(Pagina::ModiLight, c);
         if (!calibrazione && c == Uscita)
             chiudo(Pagina::ModiLight);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::ModiLight, [](int c, bool s) -> EsitoRifiuto {
        SvuotoCodaScrittura();
        abilito(Pagina::ModiLight);
        // a refused write of the idle calibration ends it with its restore writes
        const bool calibrazione = dopoRifiuto(Pagina::ModiLight, c, s);
        if (c == Uscita)
            chiudo(Pagina::ModiLight);
        annulloCommutatore();
        return {Seguito::Nessuno(), calibrazione};
    }),
};

} // namespace

void RegistroRecuperoModiLight() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
