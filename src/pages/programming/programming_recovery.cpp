// A lost or refused programming step gives the page back with an empty write
// queue and the process stopped; a refusal resets the ECU unless it came with
// code 0x80. The ECU's silence while it restarts at the process's own request
// is the link's wait, not a stop. Nothing of a stopped process goes out again
// on the new link.
#include "pages/programming/programming_recovery.h"

#include "link/scheduler.h"
#include "link/request_codes.h"
#include "link_services/recovery.h"
#include "link/status.h"
#include "shell/navigation.h"
#include "shell/pages.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout TimeoutTaratura[] = {
    {Pagina::TaraturaA,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::TaraturaA);
         if (CodiceDellaPagina(Pagina::TaraturaA, c))
             SvuotoCodaScrittura();
         dopoTimeout(Pagina::TaraturaA, c);
         return Seguito::Nessuno();
     },
     DopoRiaggancio::SoloLetture},
};

const RigaRifiuto RifiutiTaratura[] = {
    RifiutoDellaPagina(Pagina::TaraturaA, [](int c, bool senzaReset) -> EsitoRifiuto {
        dopoRifiuto(Pagina::TaraturaA, c, senzaReset);
        abilito(Pagina::TaraturaA);
        if (senzaReset)
            return {Seguito::Fine()};
        return {ResettoCentralina(codicecollegamento::ResetDopoRifiuto)};
    }),
};

const RigaTimeout TimeoutTunnel[] = {
    {Pagina::InizioTunnel,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::InizioTunnel);
         if (c == codiceprocesso::RiconnessioneMappaAvvio) {
             SvuotoCodaScrittura();
         } else if (CodiceDellaPagina(Pagina::InizioTunnel, c)) {
             if (c != codiceprocesso::SemeMappaAvvio)
                 SvuotoLista(Lista::Scrittura);
             else
                 FineLista(Lista::Scrittura);
         }
         dopoTimeout(Pagina::InizioTunnel, c);
         return Seguito::Nessuno();
     },
     DopoRiaggancio::SoloLetture},
    {Pagina::FineTunnel, timeoutPagina<Pagina::FineTunnel>},
};

const RigaRifiuto RifiutiTunnel[] = {
    RifiutoDellaPagina(Pagina::InizioTunnel, [](int c, bool senzaReset) -> EsitoRifiuto {
        SvuotoCodaScrittura();
        dopoRifiuto(Pagina::InizioTunnel, c, senzaReset);
        abilito(Pagina::InizioTunnel);
        if (senzaReset)
            return {Seguito::Fine()};
        return {ResettoCentralina(codicecollegamento::ResetDopoRifiutoAvvio)};
    }),
    RifiutoDellaPagina(Pagina::FineTunnel, rifiutoPagina<Pagina::FineTunnel>),
};

} // namespace

void RegistroRecuperoTaraturaA() { RegistroRecuperoPagine(TimeoutTaratura, RifiutiTaratura); }
void RegistroRecuperoTunnel() { RegistroRecuperoPagine(TimeoutTunnel, RifiutiTunnel); }

} // namespace gasecu
