/*
 * Puts the pages and the link's shared state back in order after a request has timed out or the
 * ECU has refused it. A time-out picks its action by the page that is open, a refusal by the range
 * its request code falls in, and both reach the pages by form name through a registry the pages
 * are entered in. The actions work on globals shared with the scheduler: the request code, the
 * write queue and the cyclic list, so the order of their steps matters. The install function at
 * the end ties all this to the link's reply table and hooks.
 */
#include "link/recovery.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "shell/language.h"
#include "shell/navigation.h"

#include <algorithm>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

// The name is stored trimmed and in upper case, and an older entry of the same name goes first, so
// a name has one entry at most. The page pointer is kept raw and not owned: take it out with
// rimuovo before the page is destroyed.
void RegistroRecuperiT::registro(int codicePagina, const QString& form, RecuperoPagina* pagina)
{
    const QString n = form.trimmed().toUpper();
    rimuovo(n);
    voci_.push_back({codicePagina, n, pagina});
}

void RegistroRecuperiT::rimuovo(const QString& form)
{
    const QString n = form.trimmed().toUpper();
    voci_.erase(std::remove_if(voci_.begin(), voci_.end(), [&](const Voce& v) { return v.nome == n; }), voci_.end());
}

// Drops the page under whatever names it was entered. Only addresses are compared, the page itself
// is not touched.
void RegistroRecuperiT::rimuovo(RecuperoPagina* pagina)
{
    voci_.erase(std::remove_if(voci_.begin(), voci_.end(), [&](const Voce& v) { return v.pagina == pagina; }),
                voci_.end());
}

// Spaces around the name and its case do not matter, as both sides are normalised alike. An
// unknown name gives null, which callers must test.
RecuperoPagina* RegistroRecuperiT::perNome(const QString& form) const
{
    const QString n = form.trimmed().toUpper();
    for (const Voce& v : voci_)
        if (v.nome == n)
            return v.pagina;
    return nullptr;
}

// Codes, unlike names, may repeat among the entries: the one registered earliest wins, and
// registering a form again moves it to the end.
RecuperoPagina* RegistroRecuperiT::perCodice(int codicePagina) const
{
    for (const Voce& v : voci_)
        if (v.codice == codicePagina)
            return v.pagina;
    return nullptr;
}

void RegistroRecuperiT::azzero() { voci_.clear(); }

// Empties the queue by its markers alone: the index and the first code become -1, while the
// entries after the first keep their old contents.
void SvuotoCodaScrittura()
{
    CodaScrittura.Indice = -1;
    CodaScrittura.Codice[0] = -1;
}

// The reset becomes the request in flight under the given code, so a later time-out or refusal is
// handled by that code. 9999 falls in no refusal row, while 890 falls in the 800 to 899 row. The
// timer runs over the interval it already has.
void ResettoCentralina(int codice)
{
    const Bytes trama = CreoTrama({0x11, 0x01});
    InvioTrama(trama);
    CodiceRichiesta = codice;
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
}

// Slot 0 is left as it is; slot 1 holds the alpha request or nothing, slot 2 is emptied, and the
// cycle starts again from slot 0.
void RipristinoCicloVivo(bool alpha)
{
    ListaCiclica.Messaggio[1] = alpha ? CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04}) : Bytes{};
    ListaCiclica.Messaggio[2] = {};
    ListaCiclica.Indice = 0;
}

// Type "A", code "B" and software "C" give "A : B - C". A blank type or software goes together
// with its separator, so the code alone gives "B".
QString TestoIdentificazione()
{
    const auto& id = IdentificazioneCentralina;
    const QString& tipo = ConfigurazioneCentralina.TipoCentralina;
    QString riga;
    if (!tipo.trimmed().isEmpty())
        riga = tipo + QStringLiteral(" : ");
    riga += id.CodiceCentralina.trimmed();
    if (!id.CodiceSoftware.trimmed().isEmpty())
        riga += QStringLiteral(" - ") + id.CodiceSoftware.trimmed();
    return riga;
}

// Also runs as the FineDurataNeg hook: the timer is stopped, then the identification line takes
// the field back.
void RipristinoSegnalazione1()
{
    if (DurataNeg)
        DurataNeg->setEnabled(false);
    ScrivoStato(Campo::Segnalazione1, TestoIdentificazione());
}

namespace {

// A page's failure never stops the recovery's next step.
template <typename F>
void passo(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

// The page is looked up at each use and no pointer is kept between steps; null means that form is
// not registered now.
RecuperoPagina* pagina(const char* form) { return RegistroRecuperi.perNome(QString::fromLatin1(form)); }

void abilito(const char* form)
{
    passo([&] {
        if (auto* p = pagina(form))
            p->abilito(true);
    });
}

// A page that is not registered, or that throws, counts as false, so the caller goes on as if no
// calibration had been under way.
bool dopoTimeout(const char* form, int codice)
{
    bool calibrazione = false;
    passo([&] {
        if (auto* p = pagina(form))
            calibrazione = p->dopoTimeout(codice);
    });
    return calibrazione;
}

bool dopoRifiuto(const char* form, int codice, bool senzaReset)
{
    bool calibrazione = false;
    passo([&] {
        if (auto* p = pagina(form))
            calibrazione = p->dopoRifiuto(codice, senzaReset);
    });
    return calibrazione;
}

void chiudo(const char* form)
{
    passo([&] { ChiudoPagina(QString::fromLatin1(form), false); });
}

// A lost leaving request ends the guided set-up: the home page comes back.
void chiudoFineGuidata(const char* form)
{
    // Cleared before the page closes, so that whatever the closing runs already finds the guided
    // set-up ended. It also stays cleared if the closing throws.
    StatoProceduraGuidata.ProceduraGuidata = false;
    chiudo(form);
}

void annulloCommutatore()
{
    passo([] {
        if (ServiziPagine.AzzeroComandoCommutatore)
            ServiziPagine.AzzeroComandoCommutatore();
    });
}

void statoRosso()
{
    ColoroStato(Campo::Segnalazione, ColoreRosso);
    ScrivoStato(Campo::Segnalazione, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_7")));
}

// Both ends belong to the range.
bool tra(int c, int da, int a) { return c >= da && c <= a; }

// The live page and its two dialogs: the dialog enabled, the live page clears
// its alpha box, restores its cycle and stops the OBD requests.
void recuperoVivo(const char* form, bool rosso)
{
    // The form given is only enabled; the time-out itself goes to VisualDati even when a dialog is
    // open. The code must be handed over before it is set to -1 below.
    abilito(form);
    dopoTimeout("VisualDati", CodiceRichiesta);
    annulloCommutatore();
    CodiceRichiesta = -1;
    if (rosso)
        statoRosso();
}

// The calibration pages whose exits follow the guided set-up.
void recuperoTaratura(const char* form, int c)
{
    // The queue is emptied before the page is told, so writes the page queues in its own
    // dopoTimeout survive.
    abilito(form);
    SvuotoCodaScrittura();
    dopoTimeout(form, c);
}

// The actions capture nothing and so fit plain function pointers. contaTimeout is the caller's own
// variable: an action that leaves it alone lets the time-out count as the caller had set it.
struct RigaTimeout {
    int pagina;
    void (*azione)(int codice, bool& contaTimeout);
};

// One row at most per page code. A page without a row, such as 9 or 23, gets no recovery at all.
const RigaTimeout TabellaTimeout[] = {
    {1, [](int, bool&) { recuperoVivo("VisualDati", false); }},
    {2,
     [](int c, bool&) {
         abilito("TranRil");
         annulloCommutatore();
         dopoTimeout("TranRil", c);
         if (c == 302)
             chiudo("TranRil");
     }},
    {3,
     [](int c, bool&) {
         abilito("Serbatoio");
         dopoTimeout("Serbatoio", c);
         if (c == 312)
             chiudoFineGuidata("Serbatoio");
     }},
    {4,
     [](int c, bool&) {
         abilito("PagVSR");
         annulloCommutatore();
         dopoTimeout("PagVSR", c);
     }},
    {5,
     [](int c, bool&) {
         abilito("Deformazione");
         annulloCommutatore();
         dopoTimeout("Deformazione", c);
         // Here the queue is emptied after the page was told, so what the page queued meanwhile
         // goes too. Codes outside 235 to 239 leave the queue alone.
         if (tra(c, 235, 239))
             SvuotoCodaScrittura();
         if (c == 237)
             chiudo("Deformazione");
     }},
    {6, [](int, bool&) { recuperoVivo("Memorf", true); }},
    {7,
     [](int c, bool&) {
         annulloCommutatore();
         dopoTimeout("TestAttuatori", c);
         ListaCiclica.Messaggio[1] = {};
         ListaCiclica.Indice = 0;
         abilito("TestAttuatori");
     }},
    {8,
     [](int c, bool&) {
         abilito("CancECU");
         SvuotoCodaScrittura();
         dopoTimeout("CancECU", c);
     }},
    {10,
     [](int c, bool&) {
         abilito("T_Impianto");
         dopoTimeout("T_Impianto", c);
     }},
    {11, [](int c, bool&) { recuperoTaratura("T_MAP", c); }},
    // the petrol-pressure page is the MAP page's twin
    {12, [](int c, bool&) { recuperoTaratura("T_PressBenz", c); }},
    {13,
     [](int c, bool&) {
         abilito("T_Giri");
         // Any other code, -1 included, only enables the page: the queue and the guided set-up
         // stay as they are.
         if (!tra(c, 520, 559))
             return;
         SvuotoCodaScrittura();
         dopoTimeout("T_Giri", c);
         if (c == 523)
             chiudoFineGuidata("T_Giri");
     }},
    {14,
     [](int c, bool&) {
         abilito("T_Lambda");
         if (!tra(c, 250, 259))
             return;
         SvuotoCodaScrittura();
         dopoTimeout("T_Lambda", c);
         if (c == 252)
             chiudoFineGuidata("T_Lambda");
     }},
    {15,
     [](int c, bool&) {
         abilito("T_TPS");
         SvuotoCodaScrittura();
         ListaCiclica.Messaggio[2] = {};
         ListaCiclica.Indice = 0;
         // An automatic mapping ended here queues its restore writes: they are kept.
         const bool calibrazione = dopoTimeout("T_TPS", c);
         // The queue was already emptied above, so this drops only what the page queued in
         // dopoTimeout. With code 295 and a calibration ended, those writes stay; without one they
         // go.
         if (tra(c, 290, 299) && !calibrazione)
             SvuotoCodaScrittura();
         if (c == 292)
             chiudoFineGuidata("T_TPS");
     }},
    {16, [](int, bool&) { recuperoVivo("ImpReg", true); }},
    {17,
     [](int c, bool&) {
         abilito("Commutazione");
         annulloCommutatore();
         dopoTimeout("Commutazione", c);
     }},
    {18,
     [](int c, bool&) {
         dopoTimeout("T_ParOBD", c);
         abilito("T_ParOBD");
         if (c == 1410)
             chiudoFineGuidata("T_ParOBD");
     }},
    {19,
     [](int c, bool&) {
         abilito("ModiLight");
         annulloCommutatore();
         // True keeps the page open even when its leaving request, 282, was the one lost.
         const bool calibrazione = dopoTimeout("ModiLight", c);
         if (!calibrazione && c == 282)
             chiudo("ModiLight");
     }},
    {20,
     [](int c, bool& conta) {
         abilito("TaraturaA");
         // With a limit of 10, a count going from 8 to 9 clears conta and keeps waiting under code
         // 126. Going from 9 to 10 drops the code and leaves conta as it came. Either way the page
         // is not told and the queue is not touched.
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
             dopoTimeout("TaraturaA", c);
         }
     }},
    {21,
     [](int c, bool&) {
         // For 626 the queue is emptied and the page is told but not enabled here; the other codes
         // of the range enable it and keep the queue.
         if (c == 626) {
             SvuotoCodaScrittura();
             dopoTimeout("SalvaOWL", c);
         } else if (tra(c, 600, 699)) {
             dopoTimeout("SalvaOWL", c);
             abilito("SalvaOWL");
         }
     }},
    {22,
     [](int c, bool&) {
         abilito("VisInf");
         if (c == 1202)
             chiudo("VisInf");
         // Dropped whatever the code was, and only after the test for 1202, which works on the
         // copy passed in.
         CodiceRichiesta = -1;
     }},
    {24,
     [](int c, bool&) {
         abilito("InizioTunnel");
         if (c == 826) {
             SvuotoCodaScrittura();
             dopoTimeout("InizioTunnel", c);
         } else if (tra(c, 800, 899)) {
             // For 800 only the index is reset and the first code stays in the queue; for the rest
             // of the range both markers are cleared.
             CodaScrittura.Indice = -1;
             if (c != 800)
                 CodaScrittura.Codice[0] = -1;
             dopoTimeout("InizioTunnel", c);
         }
     }},
    {25,
     [](int c, bool&) {
         abilito("FineTunnel");
         dopoTimeout("FineTunnel", c);
     }},
    {30,
     [](int c, bool&) {
         abilito("UpLoad");
         if (tra(c, 900, 949)) {
             SvuotoCodaScrittura();
             dopoTimeout("UpLoad", c);
         }
     }},
    {31,
     [](int c, bool&) {
         abilito("Diagnostica");
         dopoTimeout("Diagnostica", c);
     }},
};

// Refusal rows by request code; a page code of -1 matches any page.
struct RigaRifiuto {
    // Both ends are included, and the first row that fits wins, so a row tied to a page must come
    // before a general one that overlaps it. Code 550 goes to T_Giri on page 13 and to T_MAP on
    // any other. The result tells the caller whether a calibration was involved.
    int da, a;
    int pagina;
    bool (*azione)(int codice, bool senzaReset);
};

void abilitoVivoPerCodicePagina()
{
    if (CodicePagina == 1)
        abilito("VisualDati");
    else if (CodicePagina == 6)
        abilito("Memorf");
    else if (CodicePagina == 16)
        abilito("ImpReg");
}

// With no request in flight the code is -1. This row takes that case, so it does not reach the
// fallback on the extended identification.
const RigaRifiuto TabellaRifiuti[] = {
    {-1, -1, -1,
     [](int, bool) -> bool {
         if (CodicePagina == 21)
             abilito("SalvaOWL");
         return false;
     }},
    {100, 199, -1,
     [](int c, bool senzaReset) -> bool {
         // The page is told its own code before the reset puts 9999 in its place. With senzaReset
         // nothing is sent and the code is simply dropped.
         dopoRifiuto("TaraturaA", c, senzaReset);
         abilito("TaraturaA");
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
         abilito("Deformazione");
         annulloCommutatore();
         dopoRifiuto("Deformazione", c, s);
         if (c == 237)
             chiudo("Deformazione");
         return false;
     }},
    {240, 249, -1,
     [](int c, bool s) -> bool {
         abilito("LeggoOwl");
         dopoRifiuto("LeggoOwl", c, s);
         ScaricoForm(QStringLiteral("LeggoOwl"));
         return false;
     }},
    {250, 259, -1,
     [](int c, bool s) -> bool {
         abilito("T_Lambda");
         dopoRifiuto("T_Lambda", c, s);
         if (c == 252)
             chiudoFineGuidata("T_Lambda");
         return false;
     }},
    {280, 289, -1,
     [](int c, bool s) -> bool {
         SvuotoCodaScrittura();
         abilito("ModiLight");
         dopoRifiuto("ModiLight", c, s);
         if (c == 282)
             chiudo("ModiLight");
         annulloCommutatore();
         return false;
     }},
    {290, 299, -1,
     [](int c, bool s) -> bool {
         abilito("T_TPS");
         SvuotoCodaScrittura();
         // True keeps the page open even on 292 and is passed up to the caller; the other rows
         // return false.
         const bool calibrazione = dopoRifiuto("T_TPS", c, s);
         if (!calibrazione && c == 292)
             chiudoFineGuidata("T_TPS");
         return calibrazione;
     }},
    {300, 309, -1,
     [](int c, bool s) -> bool {
         abilito("TranRil");
         annulloCommutatore();
         dopoRifiuto("TranRil", c, s);
         if (c == 302)
             chiudoFineGuidata("TranRil");
         return false;
     }},
    {310, 319, -1,
     [](int c, bool s) -> bool {
         abilito("Serbatoio");
         dopoRifiuto("Serbatoio", c, s);
         if (c == 312)
             chiudoFineGuidata("Serbatoio");
         return false;
     }},
    {350, 399, -1, [](int c, bool s) -> bool {
         abilito("PagVSR");
         annulloCommutatore();
         dopoRifiuto("PagVSR", c, s);
         return false;
     }},
    {400, 409, -1, [](int c, bool s) -> bool {
         abilito("Commutazione");
         annulloCommutatore();
         dopoRifiuto("Commutazione", c, s);
         return false;
     }},
    {410, 419, -1,
     [](int c, bool s) -> bool {
         // A second range of the same page: 412 closes it here as 312 does in the row above.
         abilito("Serbatoio");
         dopoRifiuto("Serbatoio", c, s);
         if (c == 412)
             chiudoFineGuidata("Serbatoio");
         return false;
     }},
    {420, 459, -1,
     [](int c, bool s) -> bool {
         dopoRifiuto("T_Impianto", c, s);
         abilito("T_Impianto");
         if (c == 421)
             chiudoFineGuidata("T_Impianto");
         return false;
     }},
    {500, 510, -1,
     [](int c, bool s) -> bool {
         abilito("TestAttuatori");
         annulloCommutatore();
         dopoRifiuto("TestAttuatori", c, s);
         if (c == 502)
             chiudo("TestAttuatori");
         return false;
     }},
    // The RPM page by its page code: the MAP page's 550/551 lie in its range.
    {520, 559, 13,
     [](int c, bool s) -> bool {
         abilito("T_Giri");
         SvuotoCodaScrittura();
         dopoRifiuto("T_Giri", c, s);
         if (c == 523)
             chiudoFineGuidata("T_Giri");
         return false;
     }},
    {550, 551, -1, [](int c, bool s) -> bool {
         abilito("T_MAP");
         dopoRifiuto("T_MAP", c, s);
         return false;
     }},
    {750, 751, -1, [](int c, bool s) -> bool {
         abilito("T_PressBenz");
         dopoRifiuto("T_PressBenz", c, s);
         return false;
     }},
    {600, 699, -1,
     [](int c, bool senzaReset) -> bool {
         dopoRifiuto("SalvaOWL", c, senzaReset);
         if (!senzaReset)
             ResettoCentralina(9999);
         abilito("SalvaOWL");
         return false;
     }},
    {700, 709, -1, [](int c, bool s) -> bool {
         abilito("Diagnostica");
         dopoRifiuto("Diagnostica", c, s);
         return false;
     }},
    {800, 899, -1,
     [](int c, bool senzaReset) -> bool {
         // Emptied first, so that writes the page queues while being told are kept. The reset's
         // code, 890, lies in this same range, so a refusal of the reset comes back to this row.
         SvuotoCodaScrittura();
         dopoRifiuto("InizioTunnel", c, senzaReset);
         abilito("InizioTunnel");
         if (senzaReset)
             CodiceRichiesta = -1;
         else
             ResettoCentralina(890);
         return false;
     }},
    {900, 949, -1,
     [](int c, bool s) -> bool {
         // Two pages share these codes, so the open page decides. On any other page nothing is
         // done, yet the row still counts as the match.
         if (CodicePagina == 30) {
             dopoRifiuto("UpLoad", c, s);
             abilito("UpLoad");
         } else if (CodicePagina == 31) {
             abilito("Diagnostica");
         }
         return false;
     }},
    {1200, 1250, -1,
     [](int c, bool s) -> bool {
         abilito("VisInf");
         dopoRifiuto("VisInf", c, s);
         if (c == 1202)
             chiudo("VisInf");
         return false;
     }},
    {1300, 1350, -1,
     [](int c, bool s) -> bool {
         abilitoVivoPerCodicePagina();
         // the live page stops its OBD requests
         dopoRifiuto("VisualDati", c, s);
         annulloCommutatore();
         return false;
     }},
    {1400, 1499, -1,
     [](int c, bool s) -> bool {
         dopoRifiuto("T_ParOBD", c, s);
         abilito("T_ParOBD");
         if (c == 1410)
             chiudoFineGuidata("T_ParOBD");
         return false;
     }},
    {1500, 1599, -1,
     [](int c, bool s) -> bool {
         dopoRifiuto("CancECU", c, s);
         abilito("CancECU");
         return false;
     }},
    {1600, 1699, -1, [](int c, bool s) -> bool {
         abilito("FineTunnel");
         dopoRifiuto("FineTunnel", c, s);
         return false;
     }},
};

} // namespace

// The first row for the open page acts, once. Without a row contaTimeout keeps the caller's value.
void RecuperoPaginaDopoTimeout(bool& contaTimeout)
{
    for (const RigaTimeout& r : TabellaTimeout) {
        if (r.pagina == CodicePagina) {
            r.azione(CodiceRichiesta, contaTimeout);
            return;
        }
    }
}

bool RecuperoPaginaDopoRifiuto(bool senzaReset)
{
    // Copied first, because an action may change CodiceRichiesta while it runs.
    const int c = CodiceRichiesta;
    for (const RigaRifiuto& r : TabellaRifiuti) {
        if (c < r.da || c > r.a || (r.pagina >= 0 && r.pagina != CodicePagina))
            continue;
        return r.azione(c, senzaReset);
    }
    // the link's own requests: a refused extended identification lets the connection go on
    if (!IdentificazioneCentralina.IdentificazioneCompleta)
        passo([] { LeggoIdentificazioneEstesa({}); });
    return false;
}

} // namespace gasecu

#include "link/ecu_reset.h"
#include "link/link_lost_page.h"
#include "link/link_settings_page.h"
#include "link/negative_responses.h"
#include "link/security_access.h"

namespace gasecu {

// Negative replies come under 0x7F; a positive one carries its service plus 0x40, so 0x51 answers
// the reset request 0x11 and 0x67 the security access 0x27.
void InstalloRecuperoCollegamento()
{
    RegistroRisposte.registro(0x7F, GestiscoRispostaNegativa);
    RegistroRisposte.registro(0x51, GestiscoRispostaResetCentralina);
    RegistroRisposte.registro(0x67, GestiscoRispostaAccessoSicurezza);
    // The flag goes through by reference, so that a row clearing it, as page 20 does, reaches the
    // code that counts the time-outs.
    AgganciCollegamento.RecuperoPaginaTimeout = [](bool& conta) { RecuperoPaginaDopoTimeout(conta); };
    AgganciCollegamento.FineDurataNeg = [] { RipristinoSegnalazione1(); };
    RegistroPaginaOutAgganci();
    RegistroPaginaPar5Baud();
    AgganciCollegamento.MostroOutAgganci = [] { MostroOutAgganci(); };
}

} // namespace gasecu
