#include "recovery_bench.h"
#include "link/core/prova.h"

#include "link_services/negative_responses.h"

using namespace gasecu;
using namespace gasecu::test;
using Campo = FinestraPrincipale::Campo;

namespace {

// Connected and idle, nothing in flight.
void Collegato(BancoRecupero& b)
{
    b.avvio();
    ASSERT_TRUE(b.connesso());
}

QString TestoCodice(const char* chiave)
{
    return BancoRecupero::testo("ERRORI", chiave) + " (cod. " + chiave + "H )";
}

} // namespace

TEST(RispostaNegativa, EraseResultPendingIsRetriedTwentyTimesThenTheEcuIsReset)
{
    BancoRecupero b;
    RegistroRigheDiProva();
    Collegato(b);
    CodicePagina = 20;
    sim::InstallRefusal(*b.ecu, 0x33, 0x78, -1);
    RipetizioniRisultati = 0;
    PreparoMessaggio({0x33, 0x02}, 105, 4000, 50);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x11, 0x01}) > 0; }, 40000));
    EXPECT_EQ(b.richiesteEcu({0x33, 0x02}), 21);
    EXPECT_EQ(RipetizioniRisultati, 20);
    EXPECT_EQ(CodiceRichiesta, 9999);
    EXPECT_FALSE(PossoInviare());
    EXPECT_EQ(b.pagina("TaraturaA").rifiuti, (std::vector<std::pair<int, bool>>{{105, false}}));
    EXPECT_TRUE(b.pagina("TaraturaA").abilitata());
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), TestoCodice("78"));
    // the reset reply reconnects; 9999 is not kept
    ASSERT_TRUE(b.loop.runUntil([&] { return b.sicurezza->resets == 1; }, 1000));
    ASSERT_TRUE(b.connesso(8000));
    EXPECT_NE(CodiceRichiesta, 9999);
    EXPECT_EQ(b.ecu->fastWakeups, 2);
}

TEST(RispostaNegativa, RoutineResultRetriesFollowTheirTable)
{
    struct Caso {
        std::uint8_t codice;
        int richiesta;
        Bytes ripetuta; // empty: no retry
        int timeout;
        int limite;
        int codiceDopo; // CodiceRichiesta while the retry waits
    };
    const Caso casi[] = {
        {0x78, 105, {0x33, 0x02}, 4000, 20, 105},
        {0x78, 1506, {0x33, 0x02}, 4000, 20, 1506},
        {0x78, 122, {0x33, 0x01}, 2000, 10, 122},
        {0x21, 182, {0x33, 0x01}, 2000, 20, -1},
        {0x21, 105, {}, 0, 0, -1}, // busy on an erase result: a plain refusal
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.richiesta);
        BancoRecupero b;
        CodicePagina = 0;
        prova::InvioMessaggio()->restart(500);
        RipetizioniRisultati = 0;
        std::vector<int> intervalli;
        for (int i = 0; i < c.limite; ++i) {
            prova::ImpostoCodice(c.richiesta);
            prova::Stato().PossoInviare = false;
            EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x33, c.codice}));
            const RichiestaSingolaT prossima = ProssimaDelTick();
            ASSERT_EQ(prossima.Messaggio, c.ripetuta);
            EXPECT_EQ(prossima.Codice, c.richiesta);
            EXPECT_EQ(prossima.Timeout, c.timeout);
            // a pending's retry is part of its request; a busy ECU's is a request of its own
            EXPECT_EQ(RipetizioneArmata(), c.codice == 0x78);
            EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
            EXPECT_TRUE(PossoInviare());
            intervalli.push_back(prova::InvioMessaggio()->interval());
            AzzeroCodaMessaggi();
        }
        EXPECT_EQ(RipetizioniRisultati, c.limite);
        // only the first retry of a pending result waits the longer time
        std::vector<int> attesi(std::size_t(c.limite), 1000);
        if (c.limite > 0 && c.codice == 0x78)
            attesi.front() = 2500;
        EXPECT_EQ(intervalli, attesi);
        // past the limit: the refusal is shown and nothing is stored
        prova::ImpostoCodice(c.richiesta);
        EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x33, c.codice}));
        EXPECT_TRUE(ProssimaDelTick().Messaggio.empty());
        EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), TestoCodice(c.codice == 0x78 ? "78" : "21"));
    }
}

// "Response pending" to any request but the erase's and the check's results:
// the request stays in flight, the send tick held, and every pending gives the
// ECU the pending time again; nothing is refused, reset or recovered.
TEST(RispostaNegativa, APendingRequestWaitsForItsAnswer)
{
    struct Caso {
        Bytes risposta;
        int codice;
    };
    const Caso casi[] = {
        {{0x7F, 0x21, 0x78}, 420},  // a page's read
        {{0x7F, 0x31, 0x78}, 104},  // the first erase of a programming
        {{0x7F, 0x33, 0x78}, 420},  // a result outside the erase and the check
        {{0x7F, 0x1A, 0x78}, 1},    // the identification
        {{0x7F, 0x11, 0x78}, 9999}, // the reset after a refusal
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        BancoRecupero b;
        RegistroRigheDiProva();
        CodicePagina = 10;
        prova::ImpostoCodice(c.codice);
        prova::ListaLettura().Indice = 3;
        prova::CodaScrittura().Indice = 2;
        prova::Stato().PossoInviare = true;
        prova::TimeoutInCorso()->restart(2000);
        EseguoSeguito(GestiscoRispostaNegativa(c.risposta));
        EXPECT_EQ(CodiceRichiesta, c.codice);
        EXPECT_FALSE(PossoInviare());
        EXPECT_EQ(IndiceLista(Lista::Lettura), 3);
        EXPECT_EQ(IndiceLista(Lista::Scrittura), 2);
        EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), 5000);
        EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), BancoRecupero::testo("ERRORI", "ERR.1"));
        for (const auto& [codice, nome] : PagineFinte())
            EXPECT_TRUE(b.pagina(nome).rifiuti.empty()) << nome;
        // a second pending 4 s on counts the pending time again
        b.loop.advance(4000);
        EseguoSeguito(GestiscoRispostaNegativa(c.risposta));
        b.loop.advance(4000);
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(CodiceRichiesta, c.codice);
        EXPECT_EQ(b.ecu->requests.size(), 0u);
    }
}

TEST(RispostaNegativa, StatusTextByCode)
{
    struct Caso {
        Bytes risposta;
        QString atteso;
    };
    BancoRecupero b;
    RegistroRigheDiProva();
    const Caso casi[] = {
        {{0x7F, 0x21, 0x12}, TestoCodice("12")},
        {{0x7F, 0x3B, 0x80}, TestoCodice("80")},
        {{0x7F, 0x31, 0x22}, TestoCodice("22")},
        {{0x7F, 0x21, 0x05}, BancoRecupero::testo("ERRORI", "ERR.0")},
        {{0x7F, 0x21, 0xFE}, BancoRecupero::testo("ERRORI", "ERR.0")},
    };
    for (const auto& c : casi) {
        prova::ImpostoCodice(420);
        prova::ListaLettura().Indice = 3;
        prova::CodaScrittura().Indice = 2;
        prova::Stato().PossoInviare = false;
        b.finestra.scrivoStato(Campo::Segnalazione, "connected");
        EseguoSeguito(GestiscoRispostaNegativa(c.risposta));
        EXPECT_FALSE(c.atteso.isEmpty());
        EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), c.atteso);
        EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione), "connected");
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
        EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
        EXPECT_TRUE(PossoInviare());
        EXPECT_TRUE(prova::DurataNeg()->isEnabled());
    }
    EXPECT_EQ(b.pagina("T_Impianto").rifiuti.size(), std::size(casi));
    EXPECT_TRUE(b.pagina("T_Impianto").abilitata());
}

TEST(RispostaNegativa, AReplyWithoutCodeIsDroppedAndTheTimeOutRecovers)
{
    BancoRecupero b;
    prova::ImpostoCodice(420);
    prova::TimeoutInCorso()->restart(2000);
    EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x21}));
    EXPECT_EQ(CodiceRichiesta, 420);
    EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
    EXPECT_TRUE(b.pagina("T_Impianto").rifiuti.empty());
}

TEST(RispostaNegativa, RefusedSeedResetsTheEcuKeepsTheCodeAndTheProcessStartsAgain)
{
    BancoRecupero b;
    Collegato(b);
    CodicePagina = 20;
    b.continuazioneProgrammazione(20);
    b.sicurezza->refusals[0x27] = {0x22};
    b.finestra.scrivoStato(Campo::Segnalazione1, "ident");
    prova::Stato().PossoInviare = false;
    prova::ImpostoCodice(100);
    prova::TimeoutInCorso()->setInterval(10000);
    EseguoSeguito(ChiedoSeme());
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x11, 0x01}) == 1; }, 1000));
    EXPECT_EQ(CodiceRichiesta, 100);
    EXPECT_EQ(prova::TimeoutInCorso()->interval(), 2000);
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), "ident"); // nothing shown
    const std::int64_t reset = b.loop.monotonicMicros();
    // 51 01: three seconds for the ECU to restart, then a new link with the code kept
    ASSERT_TRUE(b.loop.runUntil([&] { return b.ecu->fastWakeups == 2; }, 6000));
    EXPECT_GE(b.loop.monotonicMicros() - reset, 3'000'000);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.sicurezza->testerCode.size() == 10; }, 5000));
    EXPECT_EQ(b.sicurezza->testerCode, "VTRSTD3.06");
    EXPECT_TRUE(b.sicurezza->unlocked);
    EXPECT_EQ(CodiceRichiesta, 102);
    EXPECT_EQ(b.richiesteEcu({0x27, 0x01}), 2);
    EXPECT_EQ(IdentificazioneCentralina.CodiceTester, "VTRSTD3.06");
}

TEST(RispostaNegativa, RefusedSessionLeavesTheLinkUpAtTheInitialisationRate)
{
    for (int pagina : {0, 22}) {
        SCOPED_TRACE(pagina);
        BancoRecupero b;
        CodicePagina = std::uint8_t(pagina);
        b.continuazione(22, [&] { ADD_FAILURE() << "no page job on the identification page"; });
        b.avvio();
        sim::InstallRefusal(*b.ecu, 0x10, 0x12, -1);
        const int prima = b.continuazioni;
        ASSERT_TRUE(b.connesso());
        EXPECT_EQ(b.richiesteEcu({0x10, 0x86, 0x03}), 1);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_EQ(prova::Stato().StatoPorta->baudRate(), 19200);
        EXPECT_EQ(b.continuazioni, prima + (pagina == 0 ? 1 : 0)); // the home page's job
        EXPECT_FALSE(prova::DurataNeg()->isEnabled());
        // polling goes on at the initialisation rate
        const int tp = b.richiesteEcu({0x3E});
        b.loop.advance(1200);
        EXPECT_GE(b.richiesteEcu({0x3E}) - tp, 2);
        EXPECT_TRUE(CollegamentoAttivo());
    }
}

TEST(RispostaNegativa, ProgrammingPageIdleShowsTheRefusalInTheLeftField)
{
    BancoRecupero b;
    CodicePagina = 20;
    prova::ImpostoCodice(-1);
    b.finestra.scrivoStato(Campo::Segnalazione1, "ident");
    EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x3E, 0x12}));
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione), BancoRecupero::testo("SEGNALAZIONI", "SEGNALAZIONE_51"));
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), "");
}

TEST(RispostaNegativa, RefusedExtendedIdentificationLetsTheConnectionGoOn)
{
    BancoRecupero b("");
    sim::EcuModel m = *sim::FindEcuModel("QKA");
    m.extended = false; // refuses 1A 81
    b.ecu = std::make_unique<sim::SimEcu>();
    sim::InstallModel(*b.ecu, m);
    b.suLinea = std::make_unique<sim::EcuOnLine>(*b.ecu, b.line);
    b.avvio();
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x1A, 0x81}) == 1; }, 2000));
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x10, 0x86, 0x03}) == 1; }, 1000));
    EXPECT_TRUE(IdentificazioneCentralina.CodiceCaricatoreTap.trimmed().isEmpty());
    ASSERT_TRUE(b.connesso());
}

TEST(RispostaNegativa, TheIdentificationLineComesBackFiveSecondsAfterTheLastRefusal)
{
    BancoRecupero b;
    Collegato(b);
    const QString id = b.finestra.testoStato(Campo::Segnalazione1);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(id, TestoIdentificazione());
    EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x21, 0x31}));
    b.loop.advance(2000);
    EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x21, 0x12}));
    b.loop.advance(4900);
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), TestoCodice("12"));
    b.loop.advance(200);
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), id);
}

TEST(RispostaNegativa, IdentificationLineParts)
{
    struct Caso {
        QString tipo, codice, software, atteso;
    };
    const Caso casi[] = {
        {"", "41260001      ", "           ", "41260001"},
        {"QKS", "41260001      ", "QKS01012001", "QKS : 41260001 - QKS01012001"},
        {"  ", "41260001      ", "", "41260001"},
        {"", "", "", ""},
    };
    for (const auto& c : casi) {
        ConfigurazioneCentralina.TipoCentralina = c.tipo;
        IdentificazioneCentralina.CodiceCentralina = c.codice;
        IdentificazioneCentralina.CodiceSoftware = c.software;
        EXPECT_EQ(TestoIdentificazione(), c.atteso);
    }
    ConfigurazioneCentralina = {};
    IdentificazioneCentralina = {};
}

namespace {

// The ECU answers the identification with `pendenti` response-pending
// replies 300 ms apart and then, unless `silenzio`, with the identification.
void IdentificazioneInAttesa(BancoRecupero& b, int pendenti, bool silenzio)
{
    auto risposte = std::make_shared<int>(0);
    b.ecu->primaDeiServizi = [=](sim::SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        if (req != Bytes{0x1A, 0x80} || (*risposte)++ > 0)
            return std::nullopt;
        for (int i = 0; i < pendenti; ++i)
            e.sendRaw(sim::makeFrame(e.tester, e.address, {0x7F, 0x1A, 0x78}), 25 + 300.0 * i);
        if (silenzio) {
            e.queueFault(sim::Fault(sim::Fault::Silence));
        } else {
            e.queueFault(sim::Fault(sim::Fault::Late, 0, 25 + 300.0 * pendenti));
        }
        return std::nullopt;
    };
}

} // namespace

TEST(RispostaNegativa, PendingIdentificationIsWaitedForUntilItsReply)
{
    BancoRecupero b;
    IdentificazioneInAttesa(b, 8, false);
    b.avvio();
    ASSERT_TRUE(b.connesso(8000));
    EXPECT_EQ(b.ecu->fastWakeups, 1);
    EXPECT_EQ(b.richiesteEcu({0x1A, 0x80}), 1);
    EXPECT_TRUE(IdentificazioneCentralina.IdentificazioneCompleta);
}

TEST(RispostaNegativa, PendingIdentificationThenSilenceRecoversAfterTheLongTimeOut)
{
    BancoRecupero b;
    IdentificazioneInAttesa(b, 1, true);
    b.avvio();
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x1A, 0x80}) == 1; }, 3000));
    const auto chiesta = b.loop.monotonicMicros();
    // still waiting well past the ordinary 200 ms re-arm and 2 s time-out
    b.loop.advance(4000);
    EXPECT_EQ(b.ecu->fastWakeups, 1);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.ecu->fastWakeups == 2; }, 4000));
    EXPECT_GE(b.loop.monotonicMicros() - chiesta, 5000000);
    // the second attempt is answered at once
    ASSERT_TRUE(b.connesso(8000));
    EXPECT_EQ(b.richiesteEcu({0x1A, 0x80}), 2);
}
