#include "link/services/recovery.h"

#include "link/scheduler.h"
#include "link/status.h"
#include "shell/navigation.h"

// The recovery rows of the pages not built yet, by page code and by request
// code; a page's own folder takes its rows over when the page is built and
// registers them with RegistroRecuperoPagine.

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout TabellaTimeout[] = {
    {Pagina::TranRil,
     [](int c, bool&) {
         abilito(Pagina::TranRil);
         annulloCommutatore();
         dopoTimeout(Pagina::TranRil, c);
         if (c == 302)
             chiudo(Pagina::TranRil);
     }},
    {Pagina::Serbatoio,
     [](int c, bool&) {
         abilito(Pagina::Serbatoio);
         dopoTimeout(Pagina::Serbatoio, c);
         if (c == 312)
             chiudoFineGuidata(Pagina::Serbatoio);
     }},
    {Pagina::PagVSR,
     [](int c, bool&) {
         abilito(Pagina::PagVSR);
         annulloCommutatore();
         dopoTimeout(Pagina::PagVSR, c);
     }},
    {Pagina::Deformazione,
     [](int c, bool&) {
         abilito(Pagina::Deformazione);
         annulloCommutatore();
         dopoTimeout(Pagina::Deformazione, c);
         if (tra(c, 235, 239))
             SvuotoCodaScrittura();
         if (c == 237)
             chiudo(Pagina::Deformazione);
     }},
    {Pagina::Memorf, [](int, bool&) { recuperoVivo(Pagina::Memorf, true); }},
    {Pagina::TestAttuatori,
     [](int c, bool&) {
         annulloCommutatore();
         dopoTimeout(Pagina::TestAttuatori, c);
         ListaCiclica.Messaggio[1] = {};
         ListaCiclica.Indice = 0;
         abilito(Pagina::TestAttuatori);
     }},
    {Pagina::T_Impianto,
     [](int c, bool&) {
         abilito(Pagina::T_Impianto);
         dopoTimeout(Pagina::T_Impianto, c);
     }},
    {Pagina::T_Lambda,
     [](int c, bool&) {
         abilito(Pagina::T_Lambda);
         if (!tra(c, 250, 259))
             return;
         SvuotoCodaScrittura();
         dopoTimeout(Pagina::T_Lambda, c);
         if (c == 252)
             chiudoFineGuidata(Pagina::T_Lambda);
     }},
    {Pagina::T_TPS,
     [](int c, bool&) {
         abilito(Pagina::T_TPS);
         SvuotoCodaScrittura();
         ListaCiclica.Messaggio[2] = {};
         ListaCiclica.Indice = 0;
         // An automatic mapping ended here queues its restore writes: they are kept.
         const bool calibrazione = dopoTimeout(Pagina::T_TPS, c);
         if (tra(c, 290, 299) && !calibrazione)
             SvuotoCodaScrittura();
         if (c == 292)
             chiudoFineGuidata(Pagina::T_TPS);
     }},
    {Pagina::ImpReg, [](int, bool&) { recuperoVivo(Pagina::ImpReg, true); }},
    {Pagina::Commutazione,
     [](int c, bool&) {
         abilito(Pagina::Commutazione);
         annulloCommutatore();
         dopoTimeout(Pagina::Commutazione, c);
     }},
    {Pagina::ModiLight,
     [](int c, bool&) {
         abilito(Pagina::ModiLight);
         annulloCommutatore();
         const bool calibrazione = dopoTimeout(Pagina::ModiLight, c);
         if (!calibrazione && c == 282)
             chiudo(Pagina::ModiLight);
     }},
    {Pagina::TaraturaA,
     [](int c, bool& conta) {
         abilito(Pagina::TaraturaA);
         if (c == 126) {
             // the ECU restarting after the programming's reset: expected silence
             auto& t = StatoCollegamento.Tentativi;
             if (t < 32767)
                 ++t;
             if (t >= LimiteTentativi(Parametri5Baud.Distanza_TP))
                 CodiceRichiesta = -1;
             else
                 conta = false;
             return;
         }
         if (tra(c, 100, 199)) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::TaraturaA, c);
         }
     }},
    {Pagina::SalvaOWL,
     [](int c, bool&) {
         if (c == 626) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::SalvaOWL, c);
         } else if (tra(c, 600, 699)) {
             dopoTimeout(Pagina::SalvaOWL, c);
             abilito(Pagina::SalvaOWL);
         }
     }},
    {Pagina::InizioTunnel,
     [](int c, bool&) {
         abilito(Pagina::InizioTunnel);
         if (c == 826) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::InizioTunnel, c);
         } else if (tra(c, 800, 899)) {
             CodaScrittura.Indice = -1;
             if (c != 800)
                 CodaScrittura.Codice[0] = -1;
             dopoTimeout(Pagina::InizioTunnel, c);
         }
     }},
    {Pagina::FineTunnel,
     [](int c, bool&) {
         abilito(Pagina::FineTunnel);
         dopoTimeout(Pagina::FineTunnel, c);
     }},
    {Pagina::UpLoad,
     [](int c, bool&) {
         abilito(Pagina::UpLoad);
         if (tra(c, 900, 949)) {
             SvuotoCodaScrittura();
             dopoTimeout(Pagina::UpLoad, c);
         }
     }},
    {Pagina::Diagnostica,
     [](int c, bool&) {
         abilito(Pagina::Diagnostica);
         dopoTimeout(Pagina::Diagnostica, c);
     }},
};

void abilitoVivoPerCodicePagina()
{
    if (PaginaAperta(Pagina::VisualDati))
        abilito(Pagina::VisualDati);
    else if (PaginaAperta(Pagina::Memorf))
        abilito(Pagina::Memorf);
    else if (PaginaAperta(Pagina::ImpReg))
        abilito(Pagina::ImpReg);
}

const RigaRifiuto TabellaRifiuti[] = {
    {-1, -1, -1,
     [](int, bool) -> bool {
         if (PaginaAperta(Pagina::SalvaOWL))
             abilito(Pagina::SalvaOWL);
         return false;
     }},
    {100, 199, -1,
     [](int c, bool senzaReset) -> bool {
         dopoRifiuto(Pagina::TaraturaA, c, senzaReset);
         abilito(Pagina::TaraturaA);
         if (senzaReset)
             CodiceRichiesta = -1;
         else
             ResettoCentralina(9999);
         return false;
     }},
    {200, 200, -1, [](int, bool) -> bool {
         abilitoVivoPerCodicePagina();
         return false;
     }},
    {230, 239, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::Deformazione);
         annulloCommutatore();
         dopoRifiuto(Pagina::Deformazione, c, s);
         if (c == 237)
             chiudo(Pagina::Deformazione);
         return false;
     }},
    {240, 249, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::LeggoOwl);
         dopoRifiuto(Pagina::LeggoOwl, c, s);
         ScaricoForm(Pagina::LeggoOwl);
         return false;
     }},
    {250, 259, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::T_Lambda);
         dopoRifiuto(Pagina::T_Lambda, c, s);
         if (c == 252)
             chiudoFineGuidata(Pagina::T_Lambda);
         return false;
     }},
    {280, 289, -1,
     [](int c, bool s) -> bool {
         SvuotoCodaScrittura();
         abilito(Pagina::ModiLight);
         // a refused write of the idle calibration ends it with its restore writes
         const bool calibrazione = dopoRifiuto(Pagina::ModiLight, c, s);
         if (c == 282)
             chiudo(Pagina::ModiLight);
         annulloCommutatore();
         return calibrazione;
     }},
    {290, 299, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::T_TPS);
         SvuotoCodaScrittura();
         const bool calibrazione = dopoRifiuto(Pagina::T_TPS, c, s);
         if (!calibrazione && c == 292)
             chiudoFineGuidata(Pagina::T_TPS);
         return calibrazione;
     }},
    {300, 309, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::TranRil);
         annulloCommutatore();
         dopoRifiuto(Pagina::TranRil, c, s);
         if (c == 302)
             chiudoFineGuidata(Pagina::TranRil);
         return false;
     }},
    {310, 319, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::Serbatoio);
         dopoRifiuto(Pagina::Serbatoio, c, s);
         if (c == 312)
             chiudoFineGuidata(Pagina::Serbatoio);
         return false;
     }},
    {350, 399, -1, [](int c, bool s) -> bool {
         abilito(Pagina::PagVSR);
         annulloCommutatore();
         dopoRifiuto(Pagina::PagVSR, c, s);
         return false;
     }},
    {400, 409, -1, [](int c, bool s) -> bool {
         abilito(Pagina::Commutazione);
         annulloCommutatore();
         dopoRifiuto(Pagina::Commutazione, c, s);
         return false;
     }},
    {410, 419, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::Serbatoio);
         dopoRifiuto(Pagina::Serbatoio, c, s);
         if (c == 412)
             chiudoFineGuidata(Pagina::Serbatoio);
         return false;
     }},
    {420, 459, -1,
     [](int c, bool s) -> bool {
         dopoRifiuto(Pagina::T_Impianto, c, s);
         abilito(Pagina::T_Impianto);
         if (c == 421)
             chiudoFineGuidata(Pagina::T_Impianto);
         return false;
     }},
    {500, 510, -1,
     [](int c, bool s) -> bool {
         abilito(Pagina::TestAttuatori);
         annulloCommutatore();
         dopoRifiuto(Pagina::TestAttuatori, c, s);
         if (c == 502)
             chiudo(Pagina::TestAttuatori);
         return false;
     }},
    {600, 699, -1,
     [](int c, bool senzaReset) -> bool {
         dopoRifiuto(Pagina::SalvaOWL, c, senzaReset);
         if (!senzaReset)
             ResettoCentralina(9999);
         abilito(Pagina::SalvaOWL);
         return false;
     }},
    {700, 709, -1, [](int c, bool s) -> bool {
         abilito(Pagina::Diagnostica);
         dopoRifiuto(Pagina::Diagnostica, c, s);
         return false;
     }},
    {800, 899, -1,
     [](int c, bool senzaReset) -> bool {
         SvuotoCodaScrittura();
         dopoRifiuto(Pagina::InizioTunnel, c, senzaReset);
         abilito(Pagina::InizioTunnel);
         if (senzaReset)
             CodiceRichiesta = -1;
         else
             ResettoCentralina(890);
         return false;
     }},
    {900, 949, -1,
     [](int c, bool s) -> bool {
         if (PaginaAperta(Pagina::UpLoad)) {
             dopoRifiuto(Pagina::UpLoad, c, s);
             abilito(Pagina::UpLoad);
         } else if (PaginaAperta(Pagina::Diagnostica)) {
             abilito(Pagina::Diagnostica);
         }
         return false;
     }},
    {1600, 1699, -1, [](int c, bool s) -> bool {
         abilito(Pagina::FineTunnel);
         dopoRifiuto(Pagina::FineTunnel, c, s);
         return false;
     }},
};

} // namespace

void RegistroRecuperoPagineNonCostruite() { RegistroRecuperoPagine(TabellaTimeout, TabellaRifiuti); }

} // namespace gasecu
