// What a time-out does to the link, by the request it met: the attempts count,
// the link-lost advice, the code of a relink the process asked for kept for
// the next link, the map read dropped and a page's finished reads asked again.
#include "line_bench.h"

#include "link/core/prova.h"
#include "link/request_codes.h"
#include "link/status.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

using Campo = FinestraPrincipale::Campo;

struct CasoTimeout {
    const char* nome;
    // before
    int distanza = 2000; // TesterPresent interval, ms: 2000 gives a limit of 8
    int tentativi = 0;
    bool attesaSessione = false; // the attempt had not reached its session
    int codice = -1;             // the request that met the time-out
    bool avvisoAperto = false;   // the link-lost advice already open
    bool taciuto = false;        // the advice silenced
    bool riaggancio = false;     // the request's process asked for the relink itself
    bool letturePagina = false;  // a page with reads
    bool lettureInCorso = false; // ... not all ended yet
    // after
    int tentativiDopo = 0;
    bool avviso = false; // the advice opens, the window greyed
    int codiceDopo = -1;
    bool mappaAbbandonata = false;
    bool statoRosso = true; // the status line says the link is not there; the page waiting gets its controls
};

class TimeOut : public ::testing::TestWithParam<CasoTimeout> {};

TEST_P(TimeOut, FaCioCheDiceLaRichiesta)
{
    const CasoTimeout& c = GetParam();
    BancoLinea b;
    prova::Parametri5Baud().Distanza_TP = std::int16_t(c.distanza);
    prova::Stato().Tentativi = c.tentativi;
    prova::Stato().AttesaSessione = c.attesaSessione;
    prova::Stato().CollegamentoAttivo = true;
    prova::ImpostoCodice(c.codice);
    prova::Stato().CodiceRiaggancio = c.riaggancio ? c.codice : -1;
    if (c.avvisoAperto)
        b.finestra.formAperte.insert(Pagina::OutAgganci);
    if (c.taciuto)
        TacioAvvisoPerdita();
    else
        RiprendoAvvisoPerdita();
    prova::CodaScrittura() = {};
    prova::CodaScrittura().Codice[0] = 300;
    prova::CodaScrittura().Indice = 2;
    prova::ListaLettura() = {};
    if (c.letturePagina) {
        prova::ListaLettura().Codice[0] = 410;
        prova::ListaLettura().Codice[1] = 411;
        prova::ListaLettura().Indice = c.lettureInCorso ? 1 : -1;
    }
    CodicePagina = 40;
    prova::RiletturaDopoCaduta() = {};
    std::vector<bool> paginaAttiva;
    b.programma.paginaAttiva = [&](bool a) { paginaAttiva.push_back(a); };
    b.finestra.coloriStato.clear();

    prova::TimeOutRisposta();
    RiprendoAvvisoPerdita();

    EXPECT_EQ(Tentativi(), c.tentativiDopo);
    EXPECT_EQ(b.aperturePaginaPersa, c.avviso ? 1 : 0);
    EXPECT_EQ(!b.finestra.storiaAbilitazione.empty() && !b.finestra.storiaAbilitazione.back(), c.avviso)
        << "the window is greyed while the advice is open";
    EXPECT_EQ(std::count(b.finestra.formScaricate.begin(), b.finestra.formScaricate.end(), Pagina::MsgBox1), c.avviso ? 1 : 0)
        << "a message box open goes before the advice";
    EXPECT_FALSE(AttesaSessione()) << "the next attempt starts afresh";
    EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
    EXPECT_EQ(prova::Stato().CodiceRiaggancio, c.riaggancio ? c.codice : -1) << "the relink waited for";
    EXPECT_EQ(b.programma.letturaMappaAbbandonata, c.mappaAbbandonata ? 1 : 0);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), c.mappaAbbandonata ? -1 : 2) << "a map read's writes are dropped with it";
    EXPECT_EQ(b.finestra.coloriStato[Campo::Segnalazione].testo == ColoreRosso, c.statoRosso);
    EXPECT_EQ(paginaAttiva, c.statoRosso ? std::vector<bool>{true} : std::vector<bool>{})
        << "the page waiting for the identification gets its controls back";
    if (!c.riaggancio && (c.codice == -1 || c.attesaSessione))
        EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione).toInt(), c.tentativiDopo) << "the count shown is the count";
    const bool riletta = c.letturePagina && !c.lettureInCorso;
    EXPECT_EQ(prova::RiletturaDopoCaduta().conto, riletta ? 1 : 0) << "a fall amid the reads is no re-read";
    EXPECT_EQ(prova::RiletturaDopoCaduta().pagina, riletta ? 40 : -1);
    EXPECT_EQ(IndiceLista(Lista::Lettura), c.letturePagina ? 0 : -1) << "the page's reads start again";
    EXPECT_FALSE(CollegamentoAttivo());
    EXPECT_TRUE(PossoInviare());
}

CasoTimeout Riga(const char* nome, CasoTimeout c)
{
    c.nome = nome;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Collegamento, TimeOut,
    ::testing::Values(
        // idle: TesterPresent met no answer
        Riga("IdleOneShortOfTheLimit", {.tentativi = 6, .tentativiDopo = 7}),
        Riga("IdleReachingTheLimit", {.tentativi = 7, .tentativiDopo = 8, .avviso = true}),
        Riga("IdleAboveTheLimit", {.tentativi = 9, .tentativiDopo = 10, .avviso = true}),
        Riga("IdleWithTheAdviceOpen", {.tentativi = 8, .avvisoAperto = true, .tentativiDopo = 8}),
        Riga("IdleWithTheAdviceSilenced", {.tentativi = 7, .taciuto = true, .tentativiDopo = 8}),
        Riga("IdleWithNoInterval", {.distanza = 0, .tentativi = 40, .tentativiDopo = 41}),
        Riga("IdleAtTheTopOfTheCount", {.tentativi = 32767, .tentativiDopo = 32767, .avviso = true}),
        // an attempt that never reached its session
        Riga("SessionNeverCameUnderALongLimit",
             {.distanza = 1000, .tentativi = 4, .attesaSessione = true, .codice = 1, .tentativiDopo = 5, .avviso = true}),
        Riga("SessionNeverCameShortOfFive",
             {.distanza = 1000, .tentativi = 3, .attesaSessione = true, .codice = 1, .tentativiDopo = 4}),
        Riga("SessionNeverCameUnderAShortLimit",
             {.distanza = 5000, .tentativi = 2, .attesaSessione = true, .tentativiDopo = 3, .avviso = true}),
        Riga("SessionNeverCameWithNoInterval",
             {.distanza = 0, .tentativi = 4, .attesaSessione = true, .tentativiDopo = 5, .avviso = true}),
        // a request with the session up
        Riga("AnIdentification", {.tentativi = 3, .codice = codicecollegamento::Identificazione, .tentativiDopo = 3}),
        Riga("TheLinksOtherCode", {.tentativi = 3, .codice = codicecollegamento::Riservato, .tentativiDopo = 3}),
        Riga("APageRequest", {.tentativi = 7, .codice = 500, .tentativiDopo = 7, .statoRosso = false}),
        Riga("AProcessCodeWithoutARelink", {.tentativi = 7, .codice = 600, .tentativiDopo = 7, .statoRosso = false}),
        // a relink the process asked for: each failed attempt a step of its wait, no advice
        Riga("ARelinkWaitedFor",
             {.tentativi = 2, .codice = 600, .riaggancio = true, .tentativiDopo = 3, .codiceDopo = 600, .statoRosso = false}),
        Riga("ARelinkWaitedForShortOfItsSession",
             {.tentativi = 4, .attesaSessione = true, .codice = 600, .riaggancio = true, .tentativiDopo = 5,
              .codiceDopo = 600, .statoRosso = false}),
        Riga("TheFirstMapRead", {.codice = codicecollegamento::LetturaMappa, .mappaAbbandonata = true, .statoRosso = false}),
        Riga("TheLastMapRead",
             {.codice = codicecollegamento::UltimoLetturaMappa, .mappaAbbandonata = true, .statoRosso = false}),
        Riga("PastTheMapReads", {.codice = codicecollegamento::UltimoLetturaMappa + 1, .statoRosso = false}),
        Riga("BeforeTheMapReads", {.codice = codicecollegamento::LetturaMappa - 1, .statoRosso = false}),
        // a page whose reads had all ended reads them again
        Riga("APagesFinishedReads", {.tentativi = 1, .letturePagina = true, .tentativiDopo = 2}),
        Riga("APagesReadsUnderWay", {.tentativi = 1, .letturePagina = true, .lettureInCorso = true, .tentativiDopo = 2})),
    [](const auto& i) { return std::string(i.param.nome); });

} // namespace
