// The life of a request in the link core, in virtual time: what it arms (its
// time-out, the retry after a pending, a pause of its chain) ends with it,
// and an answer that comes after it ended is dropped.
#include "line_bench.h"

#include "link/core/prova.h"
#include "link/link_settings.h"
#include "link/request_codes.h"
#include "link/wire.h"
#include "sim/sim_ecu.h"

#include <stdexcept>
#include <string>
#include <thread>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// The window, told when the link holds the page's keys.
struct FinestraInAttesa : RegistratoreFinestra {
    std::vector<bool> attese;
    void attesaCollegamento(bool si) override { attese.push_back(si); }
};

const Bytes Risultati{0x33, 0x01};
constexpr int Codice = 822;
// the retry's wait after a pending, long enough that a retry goes out before a slow final answer
constexpr int Ripetizione = 1500;

// The link up to an ECU that answers the check's results 73 01 00, and
// handlers as a process would give them: a pending asks again, an answer ends
// the request.
struct BancoRichiesta : BancoLinea {
    FinestraInAttesa tasti;
    int risposte = 0;
    int pendenti = 0;
    std::function<Seguito()> dopoRisposta = [] { return Seguito::Fine(); };

    BancoRichiesta() : BancoLinea("QKS")
    {
        ecu->setService(0x33, [](sim::SimEcu&, const Bytes&) { return std::optional<Bytes>(Bytes{0x73, 0x01, 0x00}); });
        RegistroRisposte.registro(0x73, [this](const Bytes&) {
            ++risposte;
            return dopoRisposta();
        });
        RegistroRisposte.registro(0x7F, [this](const Bytes& d) {
            if (d.size() >= 3 && d[2] == 0x78) {
                ++pendenti;
                return Seguito::RipetoDopoAttesa(Risultati, TimeoutDi(TipoRichiesta::RipetizioneVerifica), Ripetizione);
            }
            return Seguito::Fine();
        });
        // a session up: no initialisation, TesterPresent alone polled
        ecu->requireWakeup = false;
        ecu->awake = true;
        ecu->baud = 0;
        ecu->sessionTimeoutMs = 1e9;
        prova::AproPortaCollegamento(19200);
        prova::Stato().StatoPorta->setReceiveThreshold(1);
        avvio();
        prova::Stato().CollegamentoAttivo = true;
    }
    bool pronto()
    {
        return loop.runUntil([] { return inattivo(); }, 5000);
    }
    // A request the send tick sends, as a page's first step is sent.
    void invio(const Bytes& dati, int codice)
    {
        PreparoMessaggio(dati, codice, 2000, 10);
        ASSERT_TRUE(loop.runUntil([&] { return CodiceRichiesta == codice; }, 1000));
    }
    // The check's results asked.
    void chiedo(int pendentiEcu, double distanzaMs)
    {
        if (pendentiEcu > 0)
            ecu->queueFault(sim::Fault(sim::Fault::Pending, 0, distanzaMs, {}, pendentiEcu));
        visti = ecu->requests.size();
        invio(Risultati, Codice);
    }
    int chieste()
    {
        int n = 0;
        for (std::size_t i = visti; i < ecu->requests.size(); ++i)
            n += ecu->requests[i] == Risultati;
        return n;
    }
    std::size_t visti = 0;
};

} // namespace

// A pending, then: the final answer, a retry and its answer, the request
// ended by its page or by a lost link. Only the first answer is a step; no
// retry outlives its request; a later answer is dropped.
TEST(Richiesta, LaRipetizioneDopoUnaAttesaFinisceConLaSuaRichiesta)
{
    struct Caso {
        const char* nome;
        int pendentiEcu;        // 7F 33 78 before the ECU's answer to the first request
        double distanzaMs;      // between them, and before the answer
        std::function<void(BancoRichiesta&)> mentre; // 1 s after the request, while its retry waits
        int richiesteAttese;    // 33 01 the ECU gets
        int risposteAttese;     // answers taken as a step
        int scartateAttese;     // late answers dropped (-1: the link may drop it otherwise)
        bool tardiva = false;   // the ECU still answers the first request after it answered a later one
    };
    const Caso casi[] = {
        {"answered before the retry", 1, 600, {}, 1, 1, 0},
        {"the retry answered first, the first request's answer late", 1, 2500, {}, 2, 1, 1, true},
        {"the retry answered first, the ECU done with the first request", 1, 2500, {}, 2, 1, 0},
        {"the request ended by its page", 1, 5000, [](BancoRichiesta&) { EseguoSeguito(Seguito::Dimentico()); }, 1, 0, -1},
        {"the link lost", 1, 5000, [](BancoRichiesta&) { prova::TimeOutRisposta(); }, 1, 0, 1, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRichiesta b;
        ASSERT_TRUE(b.pronto());
        b.ecu->pendingsOutliveAnswer = c.tardiva;
        const int scartate = prova::RisposteTardiveScartate();
        b.chiedo(c.pendentiEcu, c.distanzaMs);
        b.loop.advance(1000);
        EXPECT_EQ(b.pendenti, 1);
        if (c.mentre)
            c.mentre(b);
        b.loop.advance(12000);
        EXPECT_EQ(b.chieste(), c.richiesteAttese);
        EXPECT_EQ(b.risposte, c.risposteAttese);
        if (c.scartateAttese >= 0)
            EXPECT_EQ(prova::RisposteTardiveScartate() - scartate, c.scartateAttese);
        EXPECT_FALSE(RipetizioneArmata()) << "a retry still armed";
        EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty() || prova::RichiestaSingola().Messaggio != Risultati) << "a retry still queued";
    }
}

// The time-out is the request's own: once the request ends (its answer taken,
// or a new request sent after it), no time-out of it fires; the link stays up.
TEST(Richiesta, IlTimeoutFinisceConLaSuaRichiesta)
{
    struct Caso {
        const char* nome;
        bool accodo; // the first answer leaves a second request to the send tick
        bool quiete; // nothing goes on the line after the answer (no poll restarts a count)
    };
    const Caso casi[] = {{"answered", false, false},
                         {"answered, a request of the send tick after it", true, false},
                         {"answered, the line quiet after it", false, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRichiesta b;
        ASSERT_TRUE(b.pronto());
        b.dopoRisposta = [&b, accodo = c.accodo, quiete = c.quiete] {
            if (accodo && b.risposte == 1)
                return Seguito::Accodo(Risultati, Codice + 1, 2000, 10);
            return Seguito::Fine().poi([quiete] {
                if (quiete)
                    prova::InvioMessaggio()->setEnabled(false);
            });
        };
        const int risvegli = b.ecu->fastWakeups;
        b.chiedo(0, 0);
        b.loop.advance(12000);
        EXPECT_EQ(b.risposte, c.accodo ? 2 : 1);
        EXPECT_TRUE(CollegamentoAttivo()) << "a time-out brought the link down";
        EXPECT_EQ(b.ecu->fastWakeups, risvegli) << "a new link was brought up";
    }
}

// The answer starts a new request of another service: the first request's
// retry does not go out after it, over the new link either.
TEST(Richiesta, NessunaRipetizioneDopoIlPassoSeguente)
{
    BancoRichiesta b;
    ASSERT_TRUE(b.pronto());
    b.dopoRisposta = [] { return Seguito::Invio({0x11, 0x01}, 9999, 2000); };
    b.chiedo(1, 600);
    b.loop.advance(20000);
    EXPECT_EQ(b.chieste(), 1);
    EXPECT_EQ(b.risposte, 1);
}

// A "response pending" for a service other than the one in flight (owed to a
// request that has ended) is dropped: no retry of it, and the answer of the
// request in flight is still its step.
TEST(Richiesta, UnaAttesaDiUnAltroServizioSiScarta)
{
    BancoRichiesta b;
    ASSERT_TRUE(b.pronto());
    int lette = 0;
    b.ecu->setService(0x21, [](sim::SimEcu&, const Bytes&) { return std::optional<Bytes>(Bytes{0x61, 0xA7, 0x01}); });
    RegistroRisposte.registro(0x61, [&lette](const Bytes&) {
        ++lette;
        return Seguito::Fine();
    });
    const int scartate = prova::RisposteTardiveScartate();
    b.visti = b.ecu->requests.size();
    b.ecu->queueFault(sim::Fault(sim::Fault::Noise, 0, 0, sim::makeFrame(b.ecu->tester, b.ecu->address, {0x7F, 0x33, 0x78})));
    b.invio({0x21, 0xA7}, 500);
    b.loop.advance(8000);
    EXPECT_EQ(b.pendenti, 0) << "taken as a step";
    EXPECT_EQ(b.chieste(), 0) << "a retry sent for it";
    EXPECT_EQ(lette, 1);
    EXPECT_EQ(prova::RisposteTardiveScartate() - scartate, 1);
}

// A chain's pause: the request's time-out stops during it and counts again
// after; what the ECU sends meanwhile is read when it ends; a pause asked
// during another follows it; a pause dropped with the link gives the keys
// back. Dimentico drops the code alone; a wanted relink stops the time-out.
TEST(Richiesta, LaPausaELaSuaContabilita)
{
    struct Caso {
        const char* nome;
        std::function<void(BancoRichiesta&, std::vector<std::string>&)> prova;
    };
    const Caso casi[] = {
        {"the time-out stopped during the pause and counting again after",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             b.ecu->setMute(true);
             b.invio({0x21, 0xA7}, 500);
             ASSERT_TRUE(TimeoutAttivo());
             EseguoSeguito(Seguito::Pausa(3, [&e] {
                 e.push_back("after");
                 return Seguito::Nessuno();
             }));
             EXPECT_FALSE(TimeoutAttivo());
             b.loop.advance(2900);
             EXPECT_TRUE(e.empty());
             EXPECT_EQ(CodiceRichiesta, 500) << "no time-out during the pause";
             b.loop.advance(200);
             EXPECT_EQ(e, std::vector<std::string>{"after"});
             EXPECT_TRUE(TimeoutAttivo());
             b.loop.advance(1850);
             EXPECT_EQ(CodiceRichiesta, 500) << "the time-out counts in full after the pause";
             b.loop.advance(100);
             EXPECT_EQ(CodiceRichiesta, -1);
         }},
        {"no time-out counting before the pause: none counts after it",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             prova::InvioMessaggio()->setEnabled(false); // the line quiet: no poll starts a count
             ASSERT_FALSE(TimeoutAttivo());
             const int risvegli = b.ecu->fastWakeups;
             EseguoSeguito(Seguito::Pausa(1, [&e] {
                 e.push_back("after");
                 return Seguito::Nessuno();
             }));
             b.loop.advance(1100);
             EXPECT_EQ(e, std::vector<std::string>{"after"});
             EXPECT_FALSE(TimeoutAttivo()) << "the pause's end started a count nothing asked for";
             b.loop.advance(6000);
             EXPECT_TRUE(CollegamentoAttivo()) << "a time-out of no request brought the link down";
             EXPECT_EQ(b.ecu->fastWakeups, risvegli);
         }},
        {"bytes that came during the pause read when it ends",
         [](BancoRichiesta& b, std::vector<std::string>&) {
             b.invio(Risultati, Codice);
             EseguoSeguito(Seguito::Pausa(1, [] { return Seguito::Nessuno(); }));
             b.loop.advance(500);
             EXPECT_EQ(b.risposte, 0) << "no reply handled during the pause";
             b.loop.advance(600);
             EXPECT_EQ(b.risposte, 1);
         }},
        {"a pause asked during another follows it",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             EseguoSeguito(Seguito::Pausa(1, [&e] {
                 e.push_back("first");
                 return Seguito::Nessuno();
             }));
             EseguoSeguito(Seguito::Pausa(1, [&e] {
                 e.push_back("second");
                 return Seguito::Nessuno();
             }));
             b.loop.advance(1050);
             EXPECT_EQ(e, std::vector<std::string>{"first"});
             b.loop.advance(1000);
             EXPECT_EQ(e, (std::vector<std::string>{"first", "second"}));
             ASSERT_FALSE(b.tasti.attese.empty());
             EXPECT_FALSE(b.tasti.attese.back());
         }},
        {"a pause dropped with the link gives the keys back",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             EseguoSeguito(Seguito::Pausa(2, [&e] {
                 e.push_back("after");
                 return Seguito::Nessuno();
             }));
             ASSERT_FALSE(b.tasti.attese.empty());
             EXPECT_TRUE(b.tasti.attese.back());
             FermoComunicazione();
             EXPECT_FALSE(b.tasti.attese.back());
             b.loop.advance(3000);
             EXPECT_TRUE(e.empty()) << "what followed the pause goes with it";
         }},
        {"Dimentico drops the code and leaves the time-out",
         [](BancoRichiesta& b, std::vector<std::string>&) {
             b.invio({0x21, 0xA7}, 500);
             EseguoSeguito(Seguito::Dimentico());
             EXPECT_EQ(CodiceRichiesta, -1);
             EXPECT_TRUE(TimeoutAttivo());
         }},
        {"a wanted relink stops the time-out",
         [](BancoRichiesta& b, std::vector<std::string>&) {
             b.invio({0x11, 0x01}, 9999);
             EseguoSeguito(Seguito::Riaggancio(9999));
             EXPECT_FALSE(TimeoutAttivo());
             EXPECT_EQ(CodiceRichiesta, 9999);
         }},
        {"a slow step handed as a wait outside the link takes virtual time without a time-out",
         [](BancoRichiesta& b, std::vector<std::string>&) {
             b.ecu->setMute(true);
             b.invio({0x21, 0xA7}, 500);
             const int letti = InAttesaEsterna([&b] {
                 EXPECT_FALSE(TimeoutAttivo());
                 b.loop.waitUntil(b.loop.monotonicMicros() + 3'000'000); // a disk walk
                 return 7;
             });
             EXPECT_EQ(letti, 7) << "what the step found is given back";
             EXPECT_TRUE(TimeoutAttivo());
             b.loop.advance(1900);
             EXPECT_EQ(CodiceRichiesta, 500) << "the time-out counts again in full after the step";
             b.loop.advance(200);
             EXPECT_EQ(CodiceRichiesta, -1);
         }},
        {"a wait outside the link starts no time-out that was not running",
         [](BancoRichiesta&, std::vector<std::string>&) {
             InAttesaEsterna([] {});
             EXPECT_FALSE(TimeoutAttivo());
         }},
        {"the decision handed back after the wait is carried out once the count is back",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             b.ecu->setMute(true);
             b.invio({0x21, 0xA7}, 500);
             EseguoSeguito(Seguito::AttesaEsterna([&b, &e] {
                 b.loop.waitUntil(b.loop.monotonicMicros() + 3'000'000); // the fitter reads a question
                 e.push_back("answered");
                 return Seguito::Fine();
             }));
             EXPECT_EQ(e, std::vector<std::string>{"answered"});
             EXPECT_FALSE(TimeoutAttivo()) << "the count the wait gave back is the ended request's";
             EXPECT_EQ(CodiceRichiesta, -1);
             EXPECT_TRUE(PossoInviare());
         }},
        {"a wait for the disk: its work off the loop, the link and the keys held until the loop hears its end",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             b.ecu->setMute(true);
             b.invio({0x21, 0xA7}, 500);
             const std::thread::id ciclo = std::this_thread::get_id();
             EseguoSeguito(Seguito::AttesaDisco(
                 [&e, ciclo] { e.push_back(std::this_thread::get_id() == ciclo ? "synced on the loop" : "synced aside"); },
                 [&e] {
                     e.push_back("after");
                     return Seguito::Nessuno();
                 }));
             EXPECT_EQ(e, std::vector<std::string>{"synced aside"});
             EXPECT_FALSE(TimeoutAttivo()) << "the disk's time is none of the ECU's";
             ASSERT_FALSE(b.tasti.attese.empty());
             EXPECT_TRUE(b.tasti.attese.back()) << "the keys are kept while the disk works";
             EXPECT_TRUE(PausaInCorso());
             b.loop.runPending();
             EXPECT_EQ(e, (std::vector<std::string>{"synced aside", "after"}));
             EXPECT_FALSE(b.tasti.attese.back());
             EXPECT_TRUE(TimeoutAttivo());
             b.loop.advance(1900);
             EXPECT_EQ(CodiceRichiesta, 500) << "the time-out counts again in full after the wait";
             b.loop.advance(200);
             EXPECT_EQ(CodiceRichiesta, -1);
         }},
        {"a wait for the disk asked during a pause follows it",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             EseguoSeguito(Seguito::Pausa(1, [&e] {
                 e.push_back("pause");
                 return Seguito::Nessuno();
             }));
             EseguoSeguito(Seguito::AttesaDisco([&e] { e.push_back("synced"); }, [&e] {
                 e.push_back("after");
                 return Seguito::Nessuno();
             }));
             EXPECT_TRUE(e.empty()) << "the disk's work started during the pause";
             b.loop.advance(1050);
             EXPECT_EQ(e, (std::vector<std::string>{"pause", "synced", "after"}));
             EXPECT_FALSE(b.tasti.attese.back());
         }},
        {"a wait for the disk dropped with the link still ends as its work does",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             EseguoSeguito(Seguito::AttesaDisco([] {}, [&e] {
                 e.push_back("told");
                 return Seguito::Nessuno();
             }));
             FermoComunicazione();
             EXPECT_FALSE(b.tasti.attese.back()) << "the keys go back with the link";
             b.loop.runPending();
             EXPECT_EQ(e, std::vector<std::string>{"told"}) << "the page never learnt that its files are written";
         }},
        {"a page's step on the disk gives what its work found, or nothing when it threw",
         [](BancoRichiesta& b, std::vector<std::string>& e) {
             InAttesaDisco([] { return 7; }, [&e](int n) { e.push_back(std::to_string(n)); });
             InAttesaDisco([]() -> int { throw std::runtime_error("disk"); }, [&e](int) { e.push_back("thrown"); });
             b.loop.runPending();
             EXPECT_EQ(e, std::vector<std::string>{"7"});
             EXPECT_FALSE(PausaInCorso());
             EXPECT_FALSE(b.tasti.attese.back());
         }},
        {"a step that throws still gives the count back",
         [](BancoRichiesta& b, std::vector<std::string>&) {
             b.ecu->setMute(true);
             b.invio({0x21, 0xA7}, 500);
             EXPECT_THROW(InAttesaEsterna([] { throw std::runtime_error("disk"); }), std::runtime_error);
             EXPECT_TRUE(TimeoutAttivo());
             EXPECT_EQ(CodiceRichiesta, 500);
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRichiesta b;
        ASSERT_TRUE(b.pronto());
        std::vector<std::string> eventi;
        c.prova(b, eventi);
    }
}

// The home page's polling begins as the page shown closes to it: what the
// closed page left (its request still awaiting an answer, its retry after a
// pending, a poll's count under its code, the send tick held) ends there. No
// answer that comes after is a step of the page's row, no retry of it goes,
// and the polling starts with the send tick free and no time-out counting.
TEST(Richiesta, LInterrogazioneDellaHomeFinisceCioCheLaPaginaChiusaHaLasciato)
{
    struct Caso {
        const char* nome;
        std::function<void(BancoRichiesta&)> lascio; // what the page leaves as it closes
        int richieste = 1;                           // 33 01 the ECU gets in all
    };
    const Caso casi[] = {
        {"its request's answer still to come",
         [](BancoRichiesta& b) {
             b.ecu->queueFault(sim::Fault(sim::Fault::Late, 0, 300, {}));
             b.chiedo(0, 0);
         }},
        {"its retry after a pending waiting",
         [](BancoRichiesta& b) {
             b.chiedo(1, 2500);
             b.loop.advance(1000);
             ASSERT_TRUE(RipetizioneArmata());
         }},
        {"a poll's count running under its code",
         [](BancoRichiesta& b) {
             b.dopoRisposta = [] { return Seguito::Libero(); }; // a reply that keeps the code
             b.chiedo(0, 0);
             ASSERT_TRUE(b.loop.runUntil([&b] { return b.risposte == 1; }, 1000));
             b.ecu->setMute(true);
             ASSERT_TRUE(b.loop.runUntil([] { return TimeoutAttivo(); }, 2000));
             ASSERT_EQ(CodiceRichiesta, Codice);
         }},
        {"the send tick held with nothing in flight", [](BancoRichiesta&) { EseguoSeguito(Seguito::Fermo()); }, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRichiesta b;
        ASSERT_TRUE(b.pronto());
        c.lascio(b);
        if (::testing::Test::HasFatalFailure())
            return;
        // the page's row: an answer is its step while the request is the page's
        int passiDopo = 0;
        b.dopoRisposta = [&passiDopo] {
            if (CodiceRichiesta != Codice)
                return Seguito::Nessuno();
            ++passiDopo;
            return Seguito::Fine();
        };
        const int risvegli = b.ecu->fastWakeups;
        const Bytes tp = CreoTrama({0x3E});
        InizioInterrogazioneDiRiposo({tp}, TipoRichiesta::Presenza);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_FALSE(TimeoutAttivo()) << "a time-out of the closed page left";
        EXPECT_TRUE(PossoInviare()) << "the send tick held";
        EXPECT_FALSE(RipetizioneArmata());
        EXPECT_EQ(VoceCiclica(0), tp);
        EXPECT_EQ(IntervalloCiclico(), IntervalloDi(TipoRichiesta::Presenza));
        b.ecu->setMute(false);
        const int presenze = b.conta({0x3E});
        b.loop.advance(6000);
        EXPECT_EQ(passiDopo, 0) << "an answer to the closed page taken as its step";
        b.visti = 0;
        EXPECT_EQ(b.chieste(), c.richieste) << "a retry of the closed page sent";
        EXPECT_GT(b.conta({0x3E}), presenze) << "no TesterPresent polled";
        EXPECT_TRUE(CollegamentoAttivo());
        EXPECT_EQ(b.ecu->fastWakeups, risvegli) << "a new link was brought up";
    }
}

// The home page's load while the link comes up (the identification or a
// relink's frames in flight, the send tick held for them): those are the
// link's own requests, not the closed page's, and go on with their time-out.
TEST(Richiesta, LInterrogazioneDellaHomeLasciaAlCollegamentoLeSueRichieste)
{
    BancoRichiesta b;
    ASSERT_TRUE(b.pronto());
    b.ecu->setMute(true);
    EseguoSeguito(Seguito::Fermo().poi([] {
        EseguoSeguito(Seguito::Invio({0x1A, 0x80}, codicecollegamento::Identificazione, 2000));
    }));
    ASSERT_EQ(CodiceRichiesta, codicecollegamento::Identificazione);
    ASSERT_TRUE(TimeoutAttivo());
    InizioInterrogazioneDiRiposo({CreoTrama({0x3E})}, TipoRichiesta::Presenza);
    EXPECT_EQ(CodiceRichiesta, codicecollegamento::Identificazione);
    EXPECT_TRUE(TimeoutAttivo()) << "the identification's time-out stopped";
    EXPECT_FALSE(PossoInviare()) << "the send tick freed in the middle of the link's own requests";
}

// The live data page's block is polled every TempoAcqDati ms of the link
// settings; a value of 0 or below (a file saved so, or cut short) is no period
// and polls every 150 ms, never as fast as the line goes.
TEST(Richiesta, IlBloccoVivoSiChiedeOgniTempoAcqDati)
{
    struct Caso {
        const char* testo;
        int letto;   // the field as the settings file gives it
        int periodo; // between two requests on the line
    };
    const Caso casi[] = {{"150", 150, 150}, {"200", 200, 200}, {"0", 0, 150}, {"-20", -20, 150}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        BancoRichiesta b;
        ASSERT_TRUE(b.pronto());
        b.impostazione(QStringLiteral("5_BAUD"), QStringLiteral("TempoAcqDati"), QString::fromLatin1(c.testo));
        CaricoParametriCinqueBaud(false);
        ASSERT_EQ(Parametri5Baud().TempoAcqDati, c.letto);
        const Bytes vivo = RichiestaLettura(idlocale::DatiVivo);
        b.ecu->setService(sid::ReadDataByLocalIdentifier, [](sim::SimEcu&, const Bytes&) {
            return std::optional<Bytes>(Bytes{RispostaPositiva(sid::ReadDataByLocalIdentifier), idlocale::DatiVivo, 0x01});
        });
        RegistroRisposte.registro(RispostaPositiva(sid::ReadDataByLocalIdentifier), [](const Bytes&) { return Seguito::Libero(); });
        std::vector<std::int64_t> quando;
        b.ecu->requestWatcher = [&](const Bytes& r) {
            if (r == vivo)
                quando.push_back(b.loop.monotonicMicros());
        };
        ImpostoListaCiclica({CreoTrama(vivo)}, TipoRichiesta::Vivo);
        b.loop.advance(3000);
        b.ecu->requestWatcher = nullptr;
        ASSERT_GE(quando.size(), 4u);
        EXPECT_NEAR(double(quando.size()), 3000.0 / c.periodo, 2.0);
        for (std::size_t i = 2; i < quando.size(); ++i)
            EXPECT_NEAR(double(quando[i] - quando[i - 1]) / 1000.0, c.periodo, 2.0) << i;
        EXPECT_TRUE(CollegamentoAttivo());
    }
}
