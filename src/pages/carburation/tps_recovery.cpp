// A lost or refused request of the carburation page gives the page back with an
// empty write queue, unless an automatic mapping ended there with its restore
// writes; a lost or refused leaving write ends the guided set-up.
#include "pages/carburation/tps_recovery.h"

#include "link/scheduler.h"
#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

constexpr int Uscita = 292;

const RigaTimeout Timeout[] = {
    {Pagina::T_TPS,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::T_TPS);
         SvuotoCodaScrittura();
         ImpostoVoceCiclica(2, {});
         RiavvioCiclo();
         // An automatic mapping ended here queues its restore writes: they are kept.
         const bool calibrazione = dopoTimeout(Pagina::T_TPS, c);
         if (CodiceDellaPagina(Pagina::T_TPS, c) && !calibrazione)
             SvuotoCodaScrittura();
         if (c == Uscita)
             chiudoFineGuidata(Pagina::T_TPS);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::T_TPS, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::T_TPS);
        SvuotoCodaScrittura();
        const bool calibrazione = dopoRifiuto(Pagina::T_TPS, c, s);
        if (!calibrazione && c == Uscita)
            chiudoFineGuidata(Pagina::T_TPS);
        return {Seguito::Nessuno(), calibrazione};
    }),
};

} // namespace

void RegistroRecuperoT_TPS() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
