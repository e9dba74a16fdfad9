// A lost or refused request of the save-map page gives the page back; a lost
// request while the ECU restarts (626) empties the write queue, and a refusal
// resets the ECU unless it came with code 0x80.
#include "pages/savemap/save_map_recovery.h"

#include "link/request_codes.h"
#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout Timeout[] = {
    {Pagina::SalvaOWL,
     [](int c, bool&) {
         if (c == 626) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::SalvaOWL, c);
         } else {
             dopoTimeout(Pagina::SalvaOWL, c);
             if (tra(c, 600, 699))
                 abilito(Pagina::SalvaOWL);
         }
     },
     DopoRiaggancio::SoloLetture},
};

const RigaRifiuto Rifiuti[] = {
    // a refusal with no request pending
    {-1, -1, -1,
     [](int, bool) -> bool {
         if (PaginaAperta(Pagina::SalvaOWL))
             abilito(Pagina::SalvaOWL);
         return false;
     }},
    {600, 699, -1,
     [](int c, bool senzaReset) -> bool {
         dopoRifiuto(Pagina::SalvaOWL, c, senzaReset);
         if (!senzaReset)
             ResettoCentralina(codicecollegamento::ResetDopoRifiuto);
         abilito(Pagina::SalvaOWL);
         return false;
     }},
};

} // namespace

void RegistroRecuperoSalvaOWL() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
