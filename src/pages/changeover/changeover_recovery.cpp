// A lost or refused request of one of the three pages gives it back; the
// actuator test and changeover pages also cancel the changeover command, and a
// lost or refused leaving write closes the page.
#include "pages/changeover/changeover_recovery.h"

#include "link/scheduler.h"
#include "link_services/recovery.h"
#include "shell/navigation.h"
#include "pages/changeover/changeover_codes.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout TimeoutAttuatori[] = {
    {Pagina::TestAttuatori,
     [](int c, bool&) -> Seguito {
         annulloCommutatore();
         dopoTimeout(Pagina::TestAttuatori, c);
         // the test's own cyclic request goes with it
         ImpostoVoceCiclica(1, {});
         RiavvioCiclo();
         abilito(Pagina::TestAttuatori);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto RifiutiAttuatori[] = {
    RifiutoDellaPagina(Pagina::TestAttuatori, [](int c, bool s) -> EsitoRifiuto {
        abilito(Pagina::TestAttuatori);
        annulloCommutatore();
        dopoRifiuto(Pagina::TestAttuatori, c, s);
        if (c == codicetest::Chiusura)
            chiudo(Pagina::TestAttuatori);
        return {Seguito::Nessuno(), false};
    }),
};

const RigaTimeout TimeoutCommutazione[] = {
    {Pagina::Commutazione, timeoutPagina<Pagina::Commutazione, true>},
};

const RigaRifiuto RifiutiCommutazione[] = {
    RifiutoDellaPagina(Pagina::Commutazione, rifiutoPagina<Pagina::Commutazione, true>),
};

// The tank page leaves through 312 or 412, depending on the table it edits.
bool rifiutoSerbatoio(int c, bool s, int uscita)
{
    abilito(Pagina::Serbatoio);
    dopoRifiuto(Pagina::Serbatoio, c, s);
    if (c == uscita)
        chiudoFineGuidata(Pagina::Serbatoio);
    return false;
}

const RigaTimeout TimeoutSerbatoio[] = {
    {Pagina::Serbatoio,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::Serbatoio);
         dopoTimeout(Pagina::Serbatoio, c);
         if (c == codiceserbatoio::Chiusura)
             chiudoFineGuidata(Pagina::Serbatoio);
         return Seguito::Nessuno();
     }},
};

const RigaRifiuto RifiutiSerbatoio[] = {
    RifiutoDellaPagina(Pagina::Serbatoio, [](int c, bool s) -> EsitoRifiuto { return {Seguito::Nessuno(), rifiutoSerbatoio(c, s, codiceserbatoio::Chiusura)}; }),
    {410, 419, -1, [](int c, bool s) -> EsitoRifiuto { return {Seguito::Nessuno(), rifiutoSerbatoio(c, s, codiceserbatoio::CopiaChiusura)}; }},
};

} // namespace

void RegistroRecuperoTestAttuatori() { RegistroRecuperoPagine(TimeoutAttuatori, RifiutiAttuatori); }
void RegistroRecuperoCommutazione() { RegistroRecuperoPagine(TimeoutCommutazione, RifiutiCommutazione); }
void RegistroRecuperoSerbatoio() { RegistroRecuperoPagine(TimeoutSerbatoio, RifiutiSerbatoio); }

} // namespace gasecu
