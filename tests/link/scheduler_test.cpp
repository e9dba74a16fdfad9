/*
 * Checks how the link chooses its next frame: a waiting one-shot request goes first, then the read
 * list, then the cyclic polling. The tests write the link state and the lists directly through the
 * prova accessors, run a tick or a handler, and compare the frames recorded on the bench line with
 * the state left behind. Time is virtual, so delays pass only when a test advances the loop. The
 * later tests cover what surrounds that choice: elapsed time over midnight, the status texts, port
 * faults, a reset, emptied queues and requests that cannot be framed.
 */
#include "line_bench.h"

#include "link/core/prova.h"
#include "link/link_settings.h"
#include "link/status.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/settings.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// A link that is up, with a silent far end: only the tester's frames count.
struct BancoScheduler : BancoLinea {
    // Only the first polling entry is filled here, so a tick with nothing else to send gives 3E.
    // Tests that need the polling to rotate fill further entries themselves.
    BancoScheduler() : BancoLinea("")
    {
        prova::Stato().CollegamentoAttivo = true;
        prova::Stato().PossoInviare = true;
        prova::AproPortaCollegamento(38400);
        prova::ListaCiclica().Messaggio[0] = CreoTrama({0x3E});
        prova::ListaCiclica().Intervallo = 500;
        prova::ListaCiclica().Timeout = 400;
        prova::ListaCiclica().Indice = 0;
    }
    // One tick, then the exchange ends as a handler would end it.
    Bytes tick()
    {
        // Earlier frames are dropped first, so the front of the records below belongs to this
        // tick.
        line.clearRecords();
        prova::TickInvioMessaggio();
        // Long enough for the frame to be recorded, yet far below the timeouts of 400 and 2000
        // used here, so no wait runs out inside a tick.
        loop.advance(20);
        // Nothing answers on this bench, so the permission to send is given back by hand and the
        // timeout is switched off. Left running, it could expire during a later advance.
        prova::Stato().PossoInviare = true;
        if (prova::TimeoutInCorso())
            prova::TimeoutInCorso()->setEnabled(false);
        // A tick that sent nothing returns empty bytes, which fail a comparison cleanly; front()
        // on an empty vector would be undefined.
        const auto r = richieste();
        return r.empty() ? Bytes{} : r.front();
    }
};

} // namespace


TEST(Scheduler, OneShotFirstThenReadListThenPolling)
{
    BancoScheduler b;
    // Read list entries hold the bare request bytes, whereas polling entries hold a frame already
    // built by CreoTrama. The bench gives back the bare bytes for both.
    prova::ListaLettura().Messaggio[0] = {0x21, 0xC5};
    prova::ListaLettura().Codice[0] = 420;
    prova::ListaLettura().Timeout[0] = 2000;
    // A code of -1 marks the end of a list, so this one has a single request, at entry 0.
    prova::ListaLettura().Codice[1] = -1;
    prova::ListaLettura().Indice = 0;
    PreparoMessaggio({0x3B, 0xCE, 0x00}, 287, 2000, 100);
    EXPECT_EQ(b.tick(), (Bytes{0x3B, 0xCE, 0x00}));
    EXPECT_EQ(CodiceRichiesta, 287);
    EXPECT_EQ(b.tick(), (Bytes{0x21, 0xC5}));
    EXPECT_EQ(CodiceRichiesta, 420);
    // the handler advances the list; at its end the tick polls and idles the list
    EXPECT_FALSE(prova::InvioProssimaRichiesta(prova::ListaLettura()));
    // Index 1 stands on the end mark. The tick has no read left to send, so it sets the list index
    // to -1 and polls within the same tick.
    prova::ListaLettura().Indice = 1;
    EXPECT_EQ(b.tick(), Bytes{0x3E});
    EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
    EXPECT_EQ(CodiceRichiesta, 420); // polling leaves the code alone
}

TEST(Scheduler, ReadListEndingAtOnceOnlyPolls)
{
    BancoScheduler b;
    // The list is started but its first entry is already the end mark. Closing it must not cost a
    // tick: the poll goes out at once.
    prova::ListaLettura().Codice[0] = -1;
    prova::ListaLettura().Indice = 0;
    EXPECT_EQ(b.tick(), Bytes{0x3E});
    EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
}

TEST(Scheduler, CyclicListWrapsAndHoldsDuringLambdaCalibration)
{
    BancoScheduler b;
    const Bytes a = CreoTrama({0x21, 0x20}), bb = CreoTrama({0x21, 0x37});
    prova::ListaCiclica().Messaggio[0] = a;
    prova::ListaCiclica().Messaggio[1] = bb;
    std::vector<Bytes> inviati;
    // With two entries filled, four ticks send entries 0, 1, 0, 1: the polling goes back to the
    // start after the last filled entry.
    for (int i = 0; i < 4; ++i)
        inviati.push_back(b.tick());
    EXPECT_EQ(inviati, (std::vector<Bytes>{{0x21, 0x20}, {0x21, 0x37}, {0x21, 0x20}, {0x21, 0x37}}));
    // Mode 4 holds the polling on entry 0, so three ticks send the same frame although entry 1 is
    // filled.
    ImpostoModoCalibrazione(4);
    prova::ListaCiclica().Indice = 0;
    inviati.clear();
    for (int i = 0; i < 3; ++i)
        inviati.push_back(b.tick());
    EXPECT_EQ(inviati, (std::vector<Bytes>(3, Bytes{0x21, 0x20})));
    // The hold must be lifted before the rotation is tried again, now with entries 0 to 5 filled.
    // The sixth tick sends 21 05 and the seventh is back at 21 00.
    ImpostoModoCalibrazione(0);
    for (int i = 0; i < 6; ++i)
        prova::ListaCiclica().Messaggio[std::size_t(i)] = CreoTrama({0x21, std::uint8_t(i)});
    prova::ListaCiclica().Indice = 0;
    inviati.clear();
    for (int i = 0; i < 7; ++i)
        inviati.push_back(b.tick());
    EXPECT_EQ(inviati.back(), (Bytes{0x21, 0x00}));
    EXPECT_EQ(inviati[5], (Bytes{0x21, 0x05}));
}

TEST(Scheduler, NextRequestOfAListStopsAtItsLastEntry)
{
    BancoScheduler b;
    ListaRichieste l;
    // Every entry up to the last is given a real code, so no end mark can stop the list and only
    // its upper bound does.
    for (int i = 0; i <= UltimaVoceListaRichieste; ++i) {
        l.Messaggio[std::size_t(i)] = {0x3B, 0xC5};
        l.Codice[std::size_t(i)] = 430;
        l.Timeout[std::size_t(i)] = 2000;
    }
    // From 119 the call moves to 120 and sends. From 120 it moves to 121 and returns false: the
    // index advances even when nothing is left to send.
    l.Indice = 119;
    EXPECT_TRUE(prova::InvioProssimaRichiesta(l));
    EXPECT_EQ(l.Indice, 120);
    EXPECT_FALSE(prova::InvioProssimaRichiesta(l));
    EXPECT_EQ(l.Indice, 121);
    // An index of -1 means an idle list; asking for its next request must not start it at entry 0.
    l.Indice = -1;
    EXPECT_FALSE(prova::InvioProssimaRichiesta(l));
}

TEST(Scheduler, OneShotWaitsForADisabledTimerAndTheLastOneWins)
{
    BancoScheduler b;
    prova::InvioMessaggio()->setEnabled(false);
    PreparoMessaggio({0x21, 0x01}, 300, 2000, 100);
    // There is one slot for a one-shot request, so the second call replaces the first, code
    // included. Neither call may enable the timer that the test has switched off.
    PreparoMessaggio({0x21, 0x02}, 301, 2000, 100);
    EXPECT_FALSE(prova::InvioMessaggio()->isEnabled());
    // Well past the delay of 100 given with the requests, to show that the wait is held by the
    // disabled timer and not merely still running.
    b.loop.advance(500);
    EXPECT_TRUE(b.richieste().empty());
    prova::InvioMessaggio()->setEnabled(true);
    b.loop.advance(110);
    EXPECT_EQ(b.richieste(), (std::vector<Bytes>{{0x21, 0x02}}));
    EXPECT_EQ(CodiceRichiesta, 301);
}

TEST(Scheduler, RequestTooLongToFrameIsDroppedAndTheLinkStaysFree)
{
    BancoScheduler b;
    PreparoMessaggio(Bytes(128, 0x3B), 300, 2000, 100);
    b.line.clearRecords();
    // The tick is called directly because the bench's own tick() frees the link and disables the
    // timeout afterwards, which would hide the state checked here.
    prova::TickInvioMessaggio();
    EXPECT_TRUE(PossoInviare());
    EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
    // The request leaves its slot even though it was never sent; kept there, it would be taken up
    // again at the next tick.
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
}

// A wait that began before midnight ends on time after it: the time of day
// starts again from 0 there.
TEST(Scheduler, ElapsedTimeRunsOnOverMidnight)
{
    const struct {
        double dopoMs;
        double secondi;
        bool trascorso;
    } casi[] = {{400, 1, false}, {1200, 1, true}, {1200, 2, false}, {2600, 2, true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.dopoMs) + " ms for " + std::to_string(c.secondi) + " s");
        // The clock starts at 86399.5 seconds of the day. After 1200 ms it reads 0.7, so a plain
        // difference would be negative; counted over midnight it is 1.2 s, past a wait of 1 s but
        // not of 2 s. The 400 ms case stays before midnight.
        VirtualLoop loop(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 500)));
        servizi().loop = &loop;
        const double inizio = loop.secondsSinceMidnight();
        loop.advance(c.dopoMs);
        EXPECT_EQ(ControlloTempoTrascorso(inizio, c.secondi), c.trascorso);
        // The loop lives for one pass only, so the shared pointer is cleared before the loop is
        // destroyed.
        servizi().loop = nullptr;
    }
}

// A poll answered while an attempt waits for its session, or after the link
// fell, says nothing of the link; once the session is up the answer shows the
// connection, in blue.
TEST(Scheduler, AnAnswerShowsTheConnectionOnlyWithASessionUp)
{
    BancoScheduler b;
    const struct {
        const char* nome;
        bool attivo, attesaSessione, collegato;
    } casi[] = {
        {"an identified ECU before its session", true, true, false},
        {"the link down", false, false, false},
        {"an attempt under way", false, true, false},
        {"a session up", true, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // A known text in red is put on the status line first, so an answer that must change
        // nothing can be told from one that writes text and colour.
        const QString prima = QStringLiteral("before the answer");
        ColoroStato(FinestraPrincipale::Campo::Segnalazione, ColoreRosso);
        b.finestra.scrivoStato(FinestraPrincipale::Campo::Segnalazione, prima);
        prova::Stato().CollegamentoAttivo = c.attivo;
        prova::Stato().AttesaSessione = c.attesaSessione;
        prova::Stato().IdentificazioneInAttesa = false;
        prova::Stato().IdentificazioneRicevuta = false;
        // 7E is the positive answer to the 3E poll. The handler returns a follow-up, and it is run
        // here before the status line is read.
        EseguoSeguito(prova::GestiscoRispostaTesterPresent({0x7E}));
        const QString dopo = b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione);
        const auto colore = b.finestra.coloriStato[FinestraPrincipale::Campo::Segnalazione].testo;
        if (c.collegato) {
            EXPECT_EQ(dopo, prova::CreoTestoConnessione());
            EXPECT_EQ(colore, ColoreBlu);
        } else {
            EXPECT_EQ(dopo, prima);
            EXPECT_EQ(colore, ColoreRosso);
        }
    }
    prova::Stato().AttesaSessione = false;
}

// A port that did not open is told in the fitter's words, the system's own
// following as detail; the status line gives the count of attempts and the
// fault in a few words.
TEST(Scheduler, APortFaultIsToldInTheFittersWordsAfterTheCount)
{
    using Guasto = SerialPort::Fault;
    const struct {
        const char* nome;
        Guasto guasto;
        const char* chiave; // nullptr: the system's words alone
        const char* breve;  // the few words of the status line
        bool impostazioneLunga = false;
    } casi[] = {
        {"no such port", Guasto::NotFound, "PORTA_NON_TROVATA", "PORTA_NON_TROVATA_BREVE"},
        {"no permission", Guasto::NoPermission, "PORTA_PERMESSO", "PORTA_PERMESSO_BREVE"},
        {"another program's", Guasto::Busy, "PORTA_OCCUPATA", "PORTA_OCCUPATA_BREVE"},
        {"unplugged", Guasto::Removed, "PORTA_RIMOSSA", "PORTA_RIMOSSA_BREVE"},
        {"another fault", Guasto::Other, nullptr, "PORTA_NON_APERTA_BREVE"},
        {"a setting too long", Guasto::None, nullptr, "PORTA_TROPPO_LUNGA_BREVE", true},
    };
    BancoLinea b;
    const char* dati = std::getenv("GASECU_DATA_DIR");
    // The language file comes from GASECU_DATA_DIR, or from data under the working directory when
    // that is unset. This form of copy_file throws if the source is missing or the target exists,
    // so the test cannot go on without its texts.
    std::filesystem::copy_file(std::filesystem::path(dati ? dati : "data") / "ENGLISH.LFG", CartellaProgramma / "ENGLISH.LFG");
    LinguaCorrente = QStringLiteral("ENGLISH");
    const QString sistema = QStringLiteral("the system's words");
    const QString porta = TestoSegnalazione(QStringLiteral("SEGNALAZIONE_PORTA"));
    // An empty text would let the comparisons below match without proving that the key was found.
    ASSERT_FALSE(porta.isEmpty());
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The settings are rewritten for each case because the length of PORTA decides one of
        // them: 5 characters of /dev/ and 300 more make 305.
        ASSERT_TRUE(writeFileWhole(FileImpostazioni(), c.impostazioneLunga
                                                           ? "[SERIALE]\r\nPORTA=/dev/" + QByteArray(300, 'k') + "\r\n"
                                                           : QByteArray("[SERIALE]\r\nPORTA=/dev/ttyS0\r\n")));
        prova::Stato().ErrorePorta = sistema.toStdString();
        prova::Stato().GuastoPorta = c.guasto;
        // After the common opening comes one of three endings: the too-long notice, which leaves
        // out the system's words though they are set; the fault's own text with the system's words
        // in brackets; or the system's words alone.
        QString atteso = porta;
        if (c.impostazioneLunga)
            atteso += TestoPortaTroppoLunga();
        else if (c.chiave)
            atteso += TestoSegnalazione(QLatin1String(c.chiave)) + QStringLiteral(" (") + sistema + QLatin1Char(')');
        else
            atteso += sistema;
        EXPECT_EQ(TestoErrorePorta(), atteso);
        prova::Stato().Tentativi = 7;
        b.finestra.scrivoStato(FinestraPrincipale::Campo::Segnalazione, QStringLiteral("before"));
        // An argument of 1 must leave the status line as it was; the call with 0 below writes it.
        prova::VisualizzoTentativi(1);
        EXPECT_EQ(b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione), QStringLiteral("before"))
            << "only the count of attempts is shown";
        prova::VisualizzoTentativi(0);
        const QString breve = TestoSegnalazione(QLatin1String(c.breve));
        ASSERT_FALSE(breve.isEmpty());
        EXPECT_EQ(TestoErrorePortaBreve(), breve);
        EXPECT_EQ(b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione),
                  TestoSegnalazione(QStringLiteral("NON_COLLEGATO")) + QStringLiteral(" - 7")
                      + TestoSegnalazione(QStringLiteral("SEGNALAZIONE_3")) + QStringLiteral(" - ") + breve);
    }
    // The settings file still holds the 305-character port of the last case. With no error stored,
    // both texts must be empty all the same.
    prova::Stato().ErrorePorta.clear();
    prova::Stato().GuastoPorta = Guasto::None;
    EXPECT_TRUE(TestoErrorePorta().isEmpty()) << "a port that opened says nothing";
    EXPECT_TRUE(TestoErrorePortaBreve().isEmpty());
    // The current language is shared beyond this test, so it is put back to none.
    LinguaCorrente.clear();
}

// What a link reset leaves: nothing of the link before.
TEST(Scheduler, AResetLeavesNothingOfTheLinkBefore)
{
    BancoScheduler b;
    // Each item is first moved away from its idle value, since a reset that skipped one would
    // otherwise go unnoticed.
    TacioAvvisoPerdita();
    prova::RiletturaDopoCaduta() = {3, 40};
    prova::ImpostoCodice(600);
    PreparoMessaggio({0x21, 0x01}, 300, 2000, 100);
    prova::ListaLettura().Codice[0] = 410;
    prova::ListaLettura().Indice = 0;
    prova::CodaScrittura().Codice[0] = 300;
    prova::CodaScrittura().Indice = 0;
    prova::ListaCiclica().Indice = 1;
    prova::Stato().Tentativi = 9;
    AzzeroStatoCollegamento();
    EXPECT_FALSE(AvvisoPerditaTaciuto());
    EXPECT_EQ(prova::RiletturaDopoCaduta().conto, 0);
    EXPECT_EQ(prova::RiletturaDopoCaduta().pagina, -1);
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
    // Setting the index to -1 only idles a list. The first code must be -1 too, or restarting the
    // list at 0 would send a request of the old link.
    EXPECT_EQ(VoceInLista(Lista::Lettura, 0).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    EXPECT_EQ(prova::ListaCiclica().Indice, -1);
    EXPECT_EQ(Tentativi(), 0);
    EXPECT_FALSE(prova::InvioMessaggio()->isEnabled());
    EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
}

// Emptying the queues empties the read list, the write list and the one-shot
// request alike.
TEST(Scheduler, EmptyingTheQueuesLeavesOnlyThePolling)
{
    BancoScheduler b;
    PreparoMessaggio({0x21, 0x01}, 300, 2000, 100);
    for (ListaRichieste* l : {&prova::ListaLettura(), &prova::CodaScrittura()}) {
        l->Messaggio[0] = {0x21, 0xC5};
        l->Codice[0] = 420;
        l->Timeout[0] = 2000;
        l->Indice = 0;
    }
    AzzeroCodaMessaggi();
    for (const ListaRichieste* l : {&prova::ListaLettura(), &prova::CodaScrittura()}) {
        EXPECT_EQ(l->Indice, -1);
        EXPECT_EQ(l->Codice[0], -1);
    }
    EXPECT_EQ(prova::RichiestaSingola().Codice, -1);
    EXPECT_EQ(b.tick(), Bytes{0x3E});
    // The list is started again without being refilled. The -1 left in entry 0 ends it at once, so
    // the tick polls.
    prova::ListaLettura().Indice = 0;
    EXPECT_EQ(b.tick(), Bytes{0x3E}) << "a list restarted after emptying has nothing to send";
}

// A request that cannot be framed gives the page back its controls at once,
// whether it came alone or from the read list; the read list stops there.
TEST(Scheduler, AnUnframedRequestGivesThePageBack)
{
    for (const bool dallaLista : {false, true}) {
        SCOPED_TRACE(dallaLista ? "from the read list" : "a one-shot request");
        BancoScheduler b;
        std::vector<bool> pagina;
        b.programma.paginaAttiva = [&](bool a) { pagina.push_back(a); };
        // An arbitrary code set beforehand shows that the dropped request does not leave its own,
        // 300 or 420, as the code in flight.
        prova::ImpostoCodice(77);
        if (dallaLista) {
            prova::ListaLettura().Messaggio[0] = Bytes(128, 0x21);
            prova::ListaLettura().Codice[0] = 420;
            prova::ListaLettura().Timeout[0] = 2000;
            prova::ListaLettura().Indice = 0;
        } else {
            PreparoMessaggio(Bytes(128, 0x3B), 300, 2000, 100);
        }
        b.line.clearRecords();
        prova::TickInvioMessaggio();
        EXPECT_TRUE(b.richieste().empty());
        // The page is disabled once and then enabled once, in that order. A missing true would
        // leave its controls locked with no answer to come.
        EXPECT_EQ(pagina, (std::vector<bool>{false, true}));
        EXPECT_FALSE(b.finestra.inAttesa());
        EXPECT_TRUE(PossoInviare());
        EXPECT_EQ(CodiceRichiesta, 77) << "nothing is in flight";
        EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
    }
}

// The next request of a list goes under its own code, and a polling index gone
// out of its list starts again from the first entry.
TEST(Scheduler, TheNextRequestGoesUnderItsCodeAndPollingStartsAgainInRange)
{
    BancoScheduler b;
    ListaRichieste l;
    l.Messaggio[0] = {0x21, 0xC5};
    l.Codice[0] = 430;
    l.Messaggio[1] = {0x21, 0xC6};
    l.Codice[1] = 431;
    l.Timeout[1] = 2000;
    // The list stands on entry 0, so the next request is entry 1. That is why only entry 1 needs a
    // timeout, and why the code must change from 430 to 431.
    l.Indice = 0;
    prova::ImpostoCodice(430);
    b.line.clearRecords();
    EXPECT_TRUE(prova::InvioProssimaRichiesta(l));
    EXPECT_EQ(CodiceRichiesta, 431);
    b.loop.advance(20);
    EXPECT_EQ(b.richieste(), (std::vector<Bytes>{{0x21, 0xC6}}));
    EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());

    prova::TimeoutInCorso()->setEnabled(false);
    prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0x20});
    prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0x37});
    // Only entries 0 and 1 are filled and 9 lies outside the list. The first tick restarts at
    // entry 0, and the second goes on to entry 1 as usual.
    prova::ListaCiclica().Indice = 9;
    EXPECT_EQ(b.tick(), (Bytes{0x21, 0x20}));
    EXPECT_EQ(b.tick(), (Bytes{0x21, 0x37}));
}

// Both calibration modes that hold the polling on its first entry hold it.
TEST(Scheduler, BothLambdaCalibrationModesHoldThePolling)
{
    for (const int modo : {4, 5}) {
        SCOPED_TRACE(modo);
        BancoScheduler b;
        prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0x20});
        prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0x37});
        ImpostoModoCalibrazione(modo);
        EXPECT_EQ(b.tick(), (Bytes{0x21, 0x20}));
        // The second tick is the one that proves the hold: without it the polling would have moved
        // on to 21 37.
        EXPECT_EQ(b.tick(), (Bytes{0x21, 0x20}));
        ImpostoModoCalibrazione(0);
    }
}

// A late answer once the link was declared down frees the link for the next
// tick.
TEST(Scheduler, PollingTakenUpAgainFreesTheLink)
{
    BancoScheduler b;
    // Sets up a wait still open: sending not permitted and the timeout running. Taking up the
    // polling must undo both and leave the send timer enabled, or no further tick would come.
    prova::Stato().PossoInviare = false;
    prova::TimeoutInCorso()->setEnabled(true);
    prova::RiprendoInterrogazione();
    EXPECT_TRUE(PossoInviare());
    EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
    EXPECT_TRUE(prova::InvioMessaggio()->isEnabled());
}
