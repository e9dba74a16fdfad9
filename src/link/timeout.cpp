// The response time-out: what a request no one answered does to the link, by
// its code.
#include "link/core/request_state.h"
#include "link/init.h"
#include "link/lost_notice.h"
#include "link/relink.h"
#include "link/request_codes.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "shell/navigation.h"

#include <algorithm>
#include <cmath>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

namespace {
bool avvisoTaciuto = false;
} // namespace

void TacioAvvisoPerdita() { avvisoTaciuto = true; }
void RiprendoAvvisoPerdita() { avvisoTaciuto = false; }
bool AvvisoPerditaTaciuto() { return avvisoTaciuto; }

int LimiteTentativi(int distanzaTP)
{
    if (distanzaTP <= 0)
        return 0;
    return static_cast<int>(std::floor(15000.0 / distanzaTP + 0.5));
}

void TimeOutRisposta()
{
    auto& s = StatoCollegamento;
    // Every step runs, whatever the one before it met.
    auto passo = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    passo([] {
        FermoTimeout();
        CursoreAttesa(false);
    });
    PortaCollegamento* programma = Porta<PortaCollegamento>::attiva();
    if (programma)
        programma->azzeroConteggiDiagnosi();
    bool contaTimeout = true;
    const int limite = LimiteTentativi(Parametri5Baud.Distanza_TP);
    // The ECU restarting at the process's own request: this failed attempt is
    // a step of its wait, counted to the attempt limit; at the limit the wait
    // is given up (the page's recovery then sees no relink under way).
    bool attesaRiaggancio = false, abbandonata = false;
    passo([&] {
        if (!RiaggancioInCorso())
            return;
        if (s.Tentativi < 32767)
            ++s.Tentativi;
        abbandonata = limite > 0 && s.Tentativi >= limite;
        attesaRiaggancio = !abbandonata;
        if (abbandonata)
            FineRiaggancio();
    });

    // 1. by request code
    passo([] {
        if (CodiceRichiesta == codicecollegamento::Identificazione || CodiceRichiesta == codicecollegamento::Riservato ||
            CodiceRichiesta == -1) {
            AbilitoPaginaAttiva(true);
            ColoroStato(Campo::Segnalazione, ColoreRosso);
            ScrivoStatoNellaLingua(Campo::Segnalazione, [] { return TestoSegnalazione(QStringLiteral("SEGNALAZIONE_7")); });
        } else if (CodiceRichiesta >= codicecollegamento::LetturaMappa &&
                   CodiceRichiesta <= codicecollegamento::UltimoLetturaMappa) {
            CodaScrittura.Indice = -1;
            if (auto* p = Porta<PortaCollegamento>::attiva())
                p->abbandonoLetturaMappa();
        }
    });
    // 2. the page waiting gets its controls back
    passo([&] {
        if (programma)
            EseguoSeguito(programma->recuperoPaginaDopoTimeout(contaTimeout));
    });
    // a wait given up ends like an idle time-out: the link-lost page may open
    if (abbandonata)
        FineRichiesta();
    // 3. idle count
    passo([&] {
        // a wait the process asked for is no lost link: the attempt is not
        // counted again by the next one either
        if (attesaRiaggancio) {
            s.AttesaSessione = false;
            return;
        }
        // idle time-outs, and any that ends an attempt short of an identified session
        if (!contaTimeout || (CodiceRichiesta != -1 && !s.AttesaSessione))
            return;
        // a failed attempt is reported as soon as failed initialisations are
        const int soglia = !s.AttesaSessione ? limite
            : limite > 0                     ? std::min(limite, TentativiPerCollegamentoPerso)
                                             : TentativiPerCollegamentoPerso;
        s.AttesaSessione = false;
        // the count stands still while the advice waits for the fitter
        if (s.Tentativi < 32767 && !FormCaricata(Pagina::OutAgganci))
            ++s.Tentativi;
        // At the limit or above, once per opening, so a count that skipped the
        // exact value still reports the loss.
        if (soglia > 0 && s.Tentativi >= soglia && !FormCaricata(Pagina::OutAgganci) && !AvvisoPerditaTaciuto()) {
            ScaricoForm(Pagina::MsgBox1);
            if (auto* p = Porta<PortaCollegamento>::attiva())
                p->mostroCollegamentoPerso();
            AbilitoFinestra(false);
        }
        VisualizzoTentativi(0);
    });
    // 4. the link is down; the next tick initialises it again
    passo([] {
        // no ECU answers now: its code and fault count leave the status line
        // (the count is shown again with the next one the ECU gives)
        ScrivoStato(Campo::Segnalazione1, QString());
        ScrivoStato(Campo::SegnalazioneDiagnosi, QString());
        ColoroStato(Campo::SegnalazioneDiagnosi, ColoreNero, ColoreBianco);
        // a status line still saying "connected" after a lost page request
        const QString collegato = TestoSegnalazione(QStringLiteral("SEGNALAZIONE_6"));
        if (!collegato.isEmpty() && TestoStato(Campo::Segnalazione).startsWith(collegato)) {
            ColoroStato(Campo::Segnalazione, ColoreRosso);
            ScrivoStatoNellaLingua(Campo::Segnalazione, [] { return TestoSegnalazione(QStringLiteral("SEGNALAZIONE_7")); });
        }
    });
    // only a relink the process asked for keeps its code over the new link
    if (!RiaggancioInCorso()) {
        FineRiaggancio();
        FineRichiesta();
    }
    // what the request armed goes with the link
    RichiestaPersaColCollegamento();
    s.CollegamentoAttivo = false;
    if (ListaLettura.Indice == -1 && ListaLettura.Codice[0] != -1 && CodicePagina != CodiceDi(Pagina::SeqFasato)) {
        ++RiletturaDopoCaduta.conto;
        RiletturaDopoCaduta.pagina = CodicePagina;
    }
    ListaLettura.Indice = ListaLettura.Codice[0] != -1 ? 0 : -1;
    s.PossoInviare = true;
    s.IdentificazioneInAttesa = false;
    if (programma) {
        passo([programma] { programma->azzeroIdentificazioneCentralina(); });
        programma->collegamentoCaduto();
    }
    if (InvioMessaggio)
        InvioMessaggio->restart(50);
    if (programma)
        programma->azzeroConteggiDiagnosi();
}

} // namespace gasecu
