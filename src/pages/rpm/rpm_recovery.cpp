// A lost or refused request of the RPM page's range gives the page back with
// an empty write queue; a lost closing write ends the guided set-up. The two
// sensor calibration pages come back usable with an empty write queue.
#include "pages/rpm/rpm_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

// The write that ends with the page closing.
constexpr int ChiusuraGiri = 523;

const RigaTimeout Timeout[] = {
    {Pagina::T_Giri,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::T_Giri);
         if (!CodiceDellaPagina(Pagina::T_Giri, c))
             return Seguito::Nessuno();
         SvuotoCodaScrittura();
         dopoTimeout(Pagina::T_Giri, c);
         if (c == ChiusuraGiri)
             chiudoFineGuidata(Pagina::T_Giri);
         return Seguito::Nessuno();
     }},
    {Pagina::T_MAP, [](int c, bool&) -> Seguito { recuperoTaratura(Pagina::T_MAP, c); return Seguito::Nessuno(); }},
    // The petrol pressure page comes back as the MAP page does, not only after
    // the next connection.
    {Pagina::T_PressBenz, [](int c, bool&) -> Seguito { recuperoTaratura(Pagina::T_PressBenz, c); return Seguito::Nessuno(); }},
};

const RigaRifiuto Rifiuti[] = {
    // By page code too: the MAP page's 550/551 lie in this range.
    RifiutoDellaPagina(Pagina::T_Giri, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::T_Giri);
        SvuotoCodaScrittura();
        dopoRifiuto(Pagina::T_Giri, c, s);
        if (c == ChiusuraGiri)
            chiudoFineGuidata(Pagina::T_Giri);
        return {Seguito::Nessuno(), false};
    }, CodiceDi(Pagina::T_Giri)),
    RifiutoDellaPagina(Pagina::T_MAP, rifiutoPagina<Pagina::T_MAP>),
    RifiutoDellaPagina(Pagina::T_PressBenz, rifiutoPagina<Pagina::T_PressBenz>),
};

} // namespace

void RegistroRecuperoPagineGiri() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
