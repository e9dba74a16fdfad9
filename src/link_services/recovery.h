#pragma once
// Giving a page back after a lost or refused request. The link owns the tables
// (page code or request code to action) and does the shared steps itself; each
// page implements RecuperoPagina for its own controls and registers while loaded.
#include "link/request.h"
#include "platform/serial_port.h"
#include "shell/pages.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace gasecu {

class RecuperoPagina {
public:
    virtual ~RecuperoPagina() = default;
    // The page's form enabled or disabled.
    virtual void abilito(bool abilitata) = 0;
    // Its own part of the recovery after a response time-out for the request code
    // lost (RiaggancioInCorso() says whether it is a wait the page's own run
    // asked for). Returns true when a calibration of the page was running and
    // the page ended it itself (it may have queued restore writes).
    virtual bool dopoTimeout(int codiceRichiesta)
    {
        (void)codiceRichiesta;
        return false;
    }
    // Its own part of the recovery after a refusal of a request of its range;
    // senzaReset is true for code 0x80 (no ECU reset follows). Same result as dopoTimeout.
    virtual bool dopoRifiuto(int codiceRichiesta, bool senzaReset)
    {
        (void)codiceRichiesta;
        (void)senzaReset;
        return false;
    }
    // The lost request wrote only the fitter's values, no calibration or run of
    // the page in flight: its write goes out again with the next link, with the
    // rest of its write queue, even where the page's row empties that queue.
    virtual bool scritturaDiValori(int codiceRichiesta) const
    {
        (void)codiceRichiesta;
        return false;
    }
    // The ECU confirmed a reset for this request code (before the restart
    // wait); returns what becomes of the request (the page may stop its run).
    virtual Seguito dopoReset(int codiceRichiesta)
    {
        (void)codiceRichiesta;
        return Seguito::Nessuno();
    }
    // The home-menu code that opened the page (the save-map page's LabMenu); -1 none.
    virtual int codiceMenu() const { return -1; }
};

// The recovery of each loaded page; src/app registers a page that implements
// RecuperoPagina when it loads and removes it when it unloads.
class RegistroRecuperiT {
public:
    void registro(Pagina pagina, RecuperoPagina* recupero);
    void rimuovo(Pagina pagina);
    void rimuovo(RecuperoPagina* recupero);
    RecuperoPagina* per(Pagina pagina) const;
    RecuperoPagina* perCodice(int codicePagina) const;
    void azzero();

private:
    struct Voce {
        Pagina pagina;
        RecuperoPagina* recupero;
    };
    std::vector<Voce> voci_;
};
inline RegistroRecuperiT RegistroRecuperi;



// What the new link goes on with after a time-out on the page: the page's
// own decision, in its time-out row.
enum class DopoRiaggancio {
    // its reads and polls start again, and what it had queued goes out (the
    // write of a tuning page's values the ECU never answered, first)
    Prosegue,
    // its reads and polls only: the run it had started (an erase, a
    // programming, a loader update, a start map, the set-up's software) stays
    // stopped, its queued writes and posted step dropped, until the fitter
    // starts it again. A relink the run asked for itself (its own reset) is
    // one of its steps, not a stop, and goes on.
    SoloLetture,
};

// What a refusal's row hands back: what becomes of the request (the link
// carries it out, once), and whether the page ended a calibration of its own
// (its restore writes may stand in the write queue).
struct [[nodiscard]] EsitoRifiuto {
    Seguito seguito;
    bool restauro = false;
};

// A page's rows of the recovery. After a time-out, the row of the open page
// runs; after a refusal, the first row whose request codes hold CodiceRichiesta
// (and whose page code, when not -1, is CodicePagina). Each row returns what
// becomes of the request; it never ends the request itself.
struct RigaTimeout {
    Pagina pagina;
    Seguito (*azione)(int codice, bool& contaTimeout);
    DopoRiaggancio riaggancio = DopoRiaggancio::Prosegue;
};
struct RigaRifiuto {
    int da, a;
    int codicePagina;
    EsitoRifiuto (*azione)(int codice, bool senzaReset);
};
// The row of the page's own request codes, its range as the page table holds it.
RigaRifiuto RifiutoDellaPagina(Pagina p, EsitoRifiuto (*azione)(int codice, bool senzaReset), int codicePagina = -1);
// Rows are kept in the order registered; a page's time-out row replaces an earlier one.
void RegistroRecuperoPagine(std::span<const RigaTimeout> timeout, std::span<const RigaRifiuto> rifiuti);
void AzzeroRecuperoPagine();

// The steps the rows are made of; a failing page never stops the next one.
namespace recupero {
RecuperoPagina* pagina(Pagina p);
void abilito(Pagina form);
bool dopoTimeout(Pagina form, int codice);
bool dopoRifiuto(Pagina form, int codice, bool senzaReset);
void chiudo(Pagina form);
// A lost leaving request ends the guided set-up: the home page comes back.
void chiudoFineGuidata(Pagina form);
void annulloCommutatore();
void statoRosso();
bool tra(int c, int da, int a);
// The live page and its two dialogs; the request ends.
Seguito recuperoVivo(Pagina form, bool rosso);
// The calibration pages whose exits follow the guided set-up.
void recuperoTaratura(Pagina form, int c);
// The rows of a page that is only given back (and, with Commutatore, cancels
// the changeover command) after a time-out or a refusal.
template <Pagina P, bool Commutatore = false>
Seguito timeoutPagina(int c, bool&)
{
    abilito(P);
    if (Commutatore)
        annulloCommutatore();
    dopoTimeout(P, c);
    return Seguito::Nessuno();
}
template <Pagina P, bool Commutatore = false>
EsitoRifiuto rifiutoPagina(int c, bool senzaReset)
{
    abilito(P);
    if (Commutatore)
        annulloCommutatore();
    dopoRifiuto(P, c, senzaReset);
    return {Seguito::Nessuno()};
}
} // namespace recupero

// The page recovery of a response time-out, by CodicePagina; a row may clear
// contaTimeout so that the time-out is not an idle one. Returns the row's
// decision on the request, for the link to carry out.
Seguito RecuperoPaginaDopoTimeout(bool& contaTimeout);
// The page recovery of a negative response, by CodiceRichiesta; senzaReset for
// code 0x80. Its row's decision may be an ECU reset (codes 9999 and 890); the
// caller carries it out.
EsitoRifiuto RecuperoPaginaDopoRifiuto(bool senzaReset);

// Live cycle without the OBD requests: entry 1 the alpha read when alpha is on,
// else empty; entry 2 empty; index 0.
void RipristinoCicloVivo(bool alpha);
// The identification line of Segnalazione1: type " : " code " - " software.
QString TestoIdentificazione();
// DurataNeg expired: the identification line comes back.
void RipristinoSegnalazione1();

// Empties the write queue (index and code of entry 0 to -1).
void SvuotoCodaScrittura();
// 11 01 sent as codice's request, its time-out at the interval it holds; the
// send tick stays held until the ECU is back.
Seguito ResettoCentralina(int codice);

// Registers the handlers of 7F, 51 and 67.
void InstalloRecuperoCollegamento();

} // namespace gasecu
