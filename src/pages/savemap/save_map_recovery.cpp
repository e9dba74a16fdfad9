// A lost or refused request of the save-map page gives the page back; a lost
// request while the ECU restarts (626) empties the write queue, and a refusal
// resets the ECU unless it came with code 0x80.
#include "pages/savemap/save_map_recovery.h"

#include "link/request_codes.h"
#include "link_services/recovery.h"
#include "shell/navigation.h"
#include "shell/pages.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout Timeout[] = {
    {Pagina::SalvaOWL,
     [](int c, bool&) -> Seguito {
         if (c == codiceprocesso::RiconnessioneSalvaMappa) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::SalvaOWL, c);
         } else {
             dopoTimeout(Pagina::SalvaOWL, c);
             if (CodiceDellaPagina(Pagina::SalvaOWL, c))
                 abilito(Pagina::SalvaOWL);
         }
         return Seguito::Nessuno();
     },
     DopoRiaggancio::SoloLetture},
};

const RigaRifiuto Rifiuti[] = {
    // a refusal with no request pending
    {-1, -1, -1,
     [](int, bool) -> EsitoRifiuto {
         if (PaginaAperta(Pagina::SalvaOWL))
             abilito(Pagina::SalvaOWL);
         return {Seguito::Nessuno(), false};
     }},
    RifiutoDellaPagina(Pagina::SalvaOWL, [](int c, bool senzaReset) -> EsitoRifiuto {
        dopoRifiuto(Pagina::SalvaOWL, c, senzaReset);
        abilito(Pagina::SalvaOWL);
        if (!senzaReset)
            return {ResettoCentralina(codicecollegamento::ResetDopoRifiuto)};
        return {Seguito::Nessuno()};
    }),
};

} // namespace

void RegistroRecuperoSalvaOWL() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
