/*
 * Exercises the ECU reset and security access handlers on a bench with a simulated ECU and a loop
 * that has its own clock. A case sets the page code, request code, may-send flag and time-out by
 * hand, passes a reply or request to a handler through EseguoSeguito, then runs the loop until the
 * pause, the new link or the next request. The request code ties the steps together: a seed
 * request at 600 becomes 601 when the key goes out and 602 when it is accepted. Most of this state
 * is global, so cases set what they depend on before the call.
 */
#include "recovery_bench.h"
#include "link/core/prova.h"

#include "link_services/ecu_reset.h"
#include "link_services/key_functions.h"
#include "link_services/security_access.h"
#include "../support/wire_frames.h"

using namespace gasecu;
using namespace gasecu::test;

// The handler returns at once with the restart wait pending, so a row is checked on return, at the
// end of the pause and after the new session. Code 125 waits 2000 ms, becomes 126 and keeps it
// over the reconnection; 890 becomes 891 and is back to -1 once the session is up.
TEST(ResetCentralina, EachCodeWaitsItsTimeAndReconnectsWithItsNextCode)
{
    struct Caso {
        int codice;
        int pagina;
        int attesaMs;
        int codiceDopo;   // right after the handler
        bool riconnessione;
        int codiceSessione; // after the new session (none when no reconnection; -1: nothing in flight)
    };
    const Caso casi[] = {
        {100, 20, 3000, 100, true, 100},   {160, 20, 3000, 160, true, 160},  {168, 20, 3000, 168, true, 168},
        {600, 21, 3000, 600, true, 600},   {800, 24, 3000, 800, true, 800},  {125, 20, 2000, 126, true, 126},
        {135, 20, 2000, -1, false, -1},    {625, 21, 3000, 626, true, 626},  {825, 24, 3000, 826, true, 826},
        {890, 24, 3000, 891, true, -1},    {1500, 8, 5000, 1500, true, 1500}, {1510, 8, 5000, 1511, true, 1511},
        {9999, 20, 3000, 9999, true, -1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        BancoRecupero b;
        b.avvio();
        ASSERT_TRUE(b.connesso());
        CodicePagina = std::uint8_t(c.pagina);
        // All pages start as changed, so the check for code 125 sees a real clearing and not flags
        // that were false already.
        StatoMenu.PagineModificate.fill(true);
        prova::Stato().PossoInviare = false;
        prova::ImpostoCodice(c.codice);
        // The time-out is running when the reply comes. Its 2000 ms are shorter than the 3000 and
        // 5000 ms waits, so one left enabled would expire inside the pause.
        prova::TimeoutInCorso()->restart(2000);
        // the send tick stands still over the wait, so that what follows it is seen before the next tick
        prova::InvioMessaggio()->setEnabled(false);
        const std::int64_t t0 = b.loop.monotonicMicros();
        EseguoSeguito(GestiscoRispostaResetCentralina({0x51, 0x01}));
        // the restart is waited for on the loop, not in the handler
        EXPECT_EQ(b.loop.monotonicMicros(), t0);
        EXPECT_TRUE(PausaInCorso());
        ASSERT_TRUE(b.loop.runUntil([] { return !PausaInCorso(); }, 10000));
        EXPECT_NEAR((b.loop.monotonicMicros() - t0) / 1000.0, c.attesaMs, 1.0);
        EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
        EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_TRUE(PossoInviare());
        EXPECT_EQ(CollegamentoAttivo(), !c.riconnessione);
        if (c.codice == 125 || c.codice == 135) {
            EXPECT_EQ(b.pagina("TaraturaA").reset, std::vector<int>{c.codice});
            EXPECT_TRUE(b.pagina("TaraturaA").abilitata());
        }
        if (c.codice == 125) {
            for (bool m : StatoMenu.PagineModificate)
                EXPECT_FALSE(m);
        }
        if (!c.riconnessione)
            continue;
        EXPECT_EQ(prova::InvioMessaggio()->interval(), 50);
        ASSERT_TRUE(b.connesso());
        // One fast wake-up belongs to the first connection, the other to the one made after the
        // reset.
        EXPECT_EQ(b.ecu->fastWakeups, 2);
        EXPECT_EQ(CodiceRichiesta, c.codiceSessione);
    }
}

// Four replies that must not begin a restart: mode 0x02, no request in flight, a code with no
// reset step, and a reply without its mode byte. Code, link and clock stay as they were, and the
// running time-out is left to recover.
TEST(ResetCentralina, OtherModesAndCodesLeaveTheTimeOutToRecover)
{
    struct Caso {
        Bytes risposta;
        int codice;
    };
    const Caso casi[] = {{{0x51, 0x02}, 100}, {{0x51, 0x01}, -1}, {{0x51, 0x01}, 101}, {{0x51}, 100}};
    for (const auto& c : casi) {
        BancoRecupero b;
        prova::Stato().CollegamentoAttivo = true;
        prova::ImpostoCodice(c.codice);
        prova::TimeoutInCorso()->restart(2000);
        const std::int64_t t0 = b.loop.monotonicMicros();
        EseguoSeguito(GestiscoRispostaResetCentralina(c.risposta));
        EXPECT_EQ(b.loop.monotonicMicros(), t0);
        EXPECT_EQ(CodiceRichiesta, c.codice);
        EXPECT_TRUE(CollegamentoAttivo());
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        // A reply cut before its mode byte shortens the time-out from 2000 to 200 ms, so recovery
        // comes sooner; complete replies leave it alone.
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), c.risposta.size() < 2 ? 200 : 2000);
    }
}

TEST(ResetCentralina, EndOfASaveOpenedByTheProgramsExitEndsTheProgramAfterClosingThePort)
{
    BancoRecupero b;
    b.avvio();
    ASSERT_TRUE(b.connesso());
    // Menu 99 on the save page marks a save opened by the exit. With the same page 21 and code 625
    // the table above waits 3000 ms and moves to 626; here the program ends at once and the code
    // stays.
    b.pagina("SalvaOWL").menu = 99;
    CodicePagina = 21;
    prova::ImpostoCodice(625);
    const std::int64_t t0 = b.loop.monotonicMicros();
    EseguoSeguito(GestiscoRispostaResetCentralina({0x51, 0x01}));
    EXPECT_EQ(b.fineProgramma, 1);
    EXPECT_FALSE(prova::Stato().StatoPorta->isOpen());
    EXPECT_EQ(b.loop.monotonicMicros(), t0);
    EXPECT_EQ(CodiceRichiesta, 625);
}

// Follows the table's 1500 row further: with a continuation set for page 8, the new link leads to
// a seed request under the kept code, and the exchange takes it from 1500 to 1502.
TEST(ResetCentralina, AnEraseKeepsItsCodeOverTheNewLinkAndAsksForTheSeed)
{
    BancoRecupero b;
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = 8;
    b.continuazioneProgrammazione(8);
    prova::Stato().PossoInviare = false;
    prova::ImpostoCodice(1500);
    EseguoSeguito(ResettoCentralina(1500));
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x27, 0x01}) == 1; }, 10000));
    EXPECT_EQ(b.sicurezza->resets, 1);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.sicurezza->testerCode.size() == 10; }, 2000));
    EXPECT_EQ(CodiceRichiesta, 1502);
}

// The program picks the key variant by the type it holds, while the simulated ECU checks by its
// own, so rows that pair QKS with C31MY07 end in a refusal.
TEST(AccessoSicurezza, TheKeyFollowsTheEcuTypeAndTheEcuAcceptsIt)
{
    struct Caso {
        const char* tipoProgramma;
        const char* tipoEcu;
        bool accettata;
    };
    const Caso casi[] = {
        {"QKS", "QKS", true},
        {"C31MY07", "C31MY07", true},
        {"", "DJX", true}, // no type yet: the standard variant
        {"QKS", "C31MY07", false},
        {"C31MY07", "QKS", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.tipoProgramma) + "/" + c.tipoEcu);
        BancoRecupero b;
        RegistroRigheDiProva();
        b.avvio();
        ASSERT_TRUE(b.connesso());
        ConfigurazioneCentralina.TipoCentralina = c.tipoProgramma;
        b.sicurezza->type = c.tipoEcu;
        CodicePagina = 21;
        prova::Stato().PossoInviare = false;
        prova::ImpostoCodice(600);
        prova::TimeoutInCorso()->setInterval(10000);
        EseguoSeguito(ChiedoSeme());
        // The count is tested first: once a 27 01 has been sent, the request list is not empty and
        // back() can be read. The loop stops at the key request, before its answer moves the code
        // on from 601.
        ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x27, 0x01}) == 1 && b.ecu->requests.back()[0] == 0x27
                                                 && b.ecu->requests.back()[1] == 0x02; },
                                    1000));
        EXPECT_EQ(CodiceRichiesta, 601);
        EXPECT_EQ(b.ecu->requests.back().size(), 6u);
        b.loop.advance(100);
        EXPECT_EQ(b.sicurezza->unlocked, c.accettata);
        EXPECT_EQ(CodiceRichiesta, c.accettata ? 602 : 9999); // an invalid key ends the process with a reset
    }
}

// Flips the lowest bit of one seed byte at a time, 0x12 to 0x13 for the first. A key function that
// ignored a byte would give the same key twice and fail at that index.
TEST(AccessoSicurezza, TheTwoVariantsDifferAndDependOnEverySeedByte)
{
    const Seme base{0x12, 0x34, 0x56, 0x78};
    EXPECT_NE(ChiaveC31MY07(base), ChiaveStandard(base));
    EXPECT_EQ(CalcoloChiave(base, true), ChiaveC31MY07(base));
    EXPECT_EQ(CalcoloChiave(base, false), ChiaveStandard(base));
    for (int i = 0; i < 4; ++i) {
        Seme s = base;
        s[std::size_t(i)] ^= 0x01;
        EXPECT_NE(ChiaveC31MY07(s), ChiaveC31MY07(base)) << i;
        EXPECT_NE(ChiaveStandard(s), ChiaveStandard(base)) << i;
    }
}

// The identifier is two groups of three characters and then 3.06, ten in all; QU and WN are padded
// with a blank. When flags compete for a group one wins: VESTOL over QU, DIAG over KAIRO, B10400
// over RVM and OPV.
TEST(AccessoSicurezza, TesterIdentifierByEdition)
{
    struct Caso {
        FlagEdizioneT flag;
        const char* atteso;
    };
    auto con = [](auto imposto) {
        FlagEdizioneT f;
        imposto(f);
        return f;
    };
    const Caso casi[] = {
        {{}, "VTRSTD3.06"},
        {con([](FlagEdizioneT& f) { f.QU = f.DIAGV1 = true; }), "QU DIA3.06"},
        {con([](FlagEdizioneT& f) { f.VESTOL = f.QU = true; }), "VSTSTD3.06"},
        {con([](FlagEdizioneT& f) { f.B10400 = f.RVM = f.OPV = true; }), "VTR1043.06"},
        {con([](FlagEdizioneT& f) { f.WN = true; }), "VTRWN 3.06"},
        {con([](FlagEdizioneT& f) { f.DIAG = f.KAIRO = true; }), "VTRDI23.06"},
        {con([](FlagEdizioneT& f) { f.KAIRO = true; }), "VTRKRO3.06"},
    };
    // The edition flags are global. EXPECT_EQ does not leave the test on a mismatch, so the old
    // value is put back even when a row fails.
    const FlagEdizioneT prima = FlagEdizione;
    for (const auto& c : casi) {
        FlagEdizione = c.flag;
        EXPECT_EQ(CodiceTesterProgramma(), c.atteso);
    }
    FlagEdizione = prima;
}

// On page 31 the seed request is the first entry of a write queue. The key's answer sends entry 1
// under its own code 902, and no tester identifier goes out, unlike on page 21.
TEST(AccessoSicurezza, DiagnosisLockGoesOnWithTheQueueOrResumesPolling)
{
    BancoRecupero b;
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = 31;
    prova::CodaScrittura() = {};
    prova::CodaScrittura().Messaggio[0] = {0x27, 0x01};
    prova::CodaScrittura().Codice[0] = 900;
    prova::CodaScrittura().Messaggio[1] = {0x14, 0xFF, 0x00};
    prova::CodaScrittura().Codice[1] = 902;
    prova::CodaScrittura().Timeout[1] = 2000;
    prova::CodaScrittura().Indice = 0;
    prova::Stato().PossoInviare = false;
    prova::ImpostoCodice(900);
    EseguoSeguito(ChiedoSeme());
    ASSERT_TRUE(b.loop.runUntil([&] { return b.richiesteEcu({0x14, 0xFF, 0x00}) == 1; }, 1000));
    EXPECT_EQ(CodiceRichiesta, 902);
    EXPECT_TRUE(b.sicurezza->testerCode.empty());

    // the queue ends after the key
    prova::CodaScrittura().Indice = 0;
    // Code -1 marks the end of the queue. With nothing left to send, the key's answer clears the
    // index and the request code and gives the may-send flag back.
    prova::CodaScrittura().Codice[1] = -1;
    prova::ImpostoCodice(901);
    prova::Stato().PossoInviare = false;
    EseguoSeguito(GestiscoRispostaAccessoSicurezza({0x67, 0x02}));
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    EXPECT_TRUE(PossoInviare());
}

TEST(AccessoSicurezza, RepliesThatDoNotMatchTheStepAreIgnored)
{
    struct Caso {
        Bytes risposta;
        int codice;
    };
    // Code 100 waits for the seed and 101 for the key's answer, so the first and third rows are
    // out of step, and 0x03 fits neither. The last reply holds two of the four seed bytes and is
    // the one that shortens the time-out to 200 ms.
    const Caso casi[] = {{{0x67, 0x01, 1, 2, 3, 4}, 101},
                         {{0x67, 0x03}, 100},
                         {{0x67, 0x02}, 100},
                         {{0x67, 0x01, 1, 2}, 100}}; // seed cut short
    for (const auto& c : casi) {
        BancoRecupero b;
        prova::ImpostoCodice(c.codice);
        prova::TimeoutInCorso()->restart(2000);
        EseguoSeguito(GestiscoRispostaAccessoSicurezza(c.risposta));
        EXPECT_EQ(CodiceRichiesta, c.codice);
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), c.risposta.size() == 4 ? 200 : 2000);
    }
}

TEST(AccessoSicurezza, TheTraceHidesTheKey)
{
    const QString riga = RigaRegistro(CreoTrama({0x27, 0x02, 0xAB, 0xCD, 0xEF, 0x01}), 1.0);
    EXPECT_FALSE(riga.contains("ABCDEF01"));
    EXPECT_TRUE(riga.contains("2702********"));
}

// The key follows the seed's answer, and the tester identifier the key's,
// each by the pause P3 of the link settings, waited on the loop.
TEST(AccessoSicurezza, KeyAndTesterIdentifierWaitP3AfterTheirAnswers)
{
    for (int p3 : {0, 60}) {
        SCOPED_TRACE(p3);
        BancoRecupero b;
        // Set ahead of avvio() so that the link opens with it. The setting is in milliseconds, the
        // parameter in seconds: 60 becomes 0.06.
        b.impostazione(QStringLiteral("5_BAUD"), QStringLiteral("MsgSuccessivi"), QString::number(p3));
        b.avvio();
        ASSERT_TRUE(b.connesso());
        ASSERT_FLOAT_EQ(Parametri5Baud().MsgSuccessivi, float(p3) / 1000.0f) << "as the link read it";
        const std::int64_t inizio = b.loop.monotonicMicros();
        CodicePagina = 21;
        prova::Stato().PossoInviare = false;
        prova::ImpostoCodice(600);
        prova::TimeoutInCorso()->setInterval(10000);
        EseguoSeguito(ChiedoSeme());
        ASSERT_TRUE(b.loop.runUntil([&] { return b.sicurezza->testerCode.size() == 10; }, 2000));
        EXPECT_EQ(b.loop.longestHandlerWaitMicros(), 0) << "a handler held the loop";
        // each request measured from the end of the ECU's answer before it
        std::map<std::uint8_t, double> pausa; // by the answer's mode byte
        const TramaSulFilo* risposta = nullptr;
        const auto trame = TrameSulFilo(b.line);
        // Remembers the ECU's latest answer while walking the frames. The tester frame after 67 01
        // is the key, the one after 67 02 the identifier; an answer ending at 10 ms and a frame
        // starting at 70 ms would give a pause of 60.
        for (const TramaSulFilo& t : trame) {
            if (t.inizioMicros < inizio || t.dati.size() < 2)
                continue;
            if (!t.tester)
                risposta = &t;
            else if (risposta && risposta->dati[0] == 0x67)
                pausa[risposta->dati[1]] = (t.inizioMicros - risposta->fineMicros) / 1000.0;
        }
        // Needed before the lookups: operator[] inserts 0.0 for a missing key, and with P3 at 0 a
        // request that was not sent would pass as one sent on time.
        ASSERT_EQ(pausa.size(), 2u);
        EXPECT_NEAR(pausa[0x01], p3, 1) << "the key after the seed";
        EXPECT_NEAR(pausa[0x02], p3, 1) << "the tester identifier after the key";
    }
}

// The erase's page may stop the erase when its seed has been refused too many
// times: the reset then only brings the link back, with nothing of the erase
// in flight and no wait of the erase; else the erase asks for a new seed.
TEST(ResetCentralina, ARefusedSeedsResetRelinksTheEraseOnlyWhileItsPageKeepsIt)
{
    for (const bool fermata : {false, true}) {
        SCOPED_TRACE(fermata ? "stopped by its page" : "kept");
        BancoRecupero b;
        b.avvio();
        ASSERT_TRUE(b.connesso());
        CodicePagina = 8;
        if (fermata)
            b.pagina("CancECU").allReset = [](int) { EseguoSeguito(Seguito::Fine()); };
        // Neither -1 nor 1500, the two results expected below, so a continuation that does not run
        // shows up as a failure.
        int allaRipresa = -2;
        b.continuazione(8, [&] { allaRipresa = CodiceRichiesta; });
        prova::Stato().PossoInviare = false;
        prova::ImpostoCodice(1500);
        prova::TimeoutInCorso()->restart(2000);
        EseguoSeguito(GestiscoRispostaResetCentralina({0x51, 0x01}));
        ASSERT_TRUE(b.loop.runUntil([] { return !PausaInCorso(); }, 10000));
        EXPECT_EQ(RiaggancioInCorso(), !fermata) << "a wait of the erase";
        EXPECT_FALSE(CollegamentoAttivo()) << "the link comes back either way";
        ASSERT_TRUE(b.connesso());
        EXPECT_EQ(allaRipresa, fermata ? -1 : 1500);
    }
}
