// A lost or refused request of the lambda page gives the page back; a lost
// request of its own range empties the write queue, and a lost or refused
// leaving write ends the guided set-up.
#include "pages/lambda/lambda_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

constexpr int Uscita = 252;

const RigaTimeout Timeout[] = {
    {Pagina::T_Lambda,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::T_Lambda);
         if (!CodiceDellaPagina(Pagina::T_Lambda, c))
             return Seguito::Nessuno();
         SvuotoCodaScrittura();
         dopoTimeout(Pagina::T_Lambda, c);
         if (c == Uscita)
             chiudoFineGuidata(Pagina::T_Lambda);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::T_Lambda, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::T_Lambda);
        dopoRifiuto(Pagina::T_Lambda, c, s);
        if (c == Uscita)
            chiudoFineGuidata(Pagina::T_Lambda);
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroRecuperoT_Lambda() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
