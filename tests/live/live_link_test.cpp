/*
 * Runs the connection and the live decoders against a simulated ECU on a simulated clock, and
 * checks what reaches the sample ring, the chart, the recording file and the wire. BancoVivo wires
 * the handlers and connects, then aproPaginaVivo sets up the cyclic list whose replies feed the
 * decoders. Recording views stand in for the pages and note what they are handed. Page code,
 * channel list, ring, clock and request code are globals, so a test sets them before time advances
 * and clears what would outlive it.
 */
#include "../link_services/link_bench.h"
#include "live_fixture.h"
#include "../platform/temp_folder.h"

#include "link/core/prova.h"
#include "link_services/recovery.h"
#include "live/acquisition_blocks.h"
#include "live/live_blocks.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "params/acknowledgements.h"
#include "params/changeover_switch.h"
#include "params/records.h"
#include "pages/live/live_recovery.h"
#include "pages/recording/recording_recovery.h"
#include "pages/changeover/changeover_recovery.h"
#include "pages/finetuning/finetuning_recovery.h"
#include "pages/deformation/deformation_recovery.h"
#include "pages/transients/transients_recovery.h"
#include "sim/sim_live.h"
#include "shell/pages.h"
#include "shell/settings.h"
#include "pages/changeover/changeover_continuations.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "pages/live/live_continuations.h"
#include "pages/transients/transients_continuations.h"

#include <QFile>

#include <functional>
#include <optional>

namespace gasecu::test {
namespace {

// A page that decodes live blocks of its own, under its page as the wiring
// installs it while the page is loaded.
struct PaginaConBlocchi : PortaBlocchiVivi {
    using Gestore = std::function<Seguito(std::uint8_t, const Bytes&)>;
    Pagina pagina;
    Gestore gestore;
    PaginaConBlocchi(Pagina p, Gestore g) : pagina(p), gestore(std::move(g))
    {
        // The registry keeps this object's address, so the destructor takes the entry out again
        // and copying is deleted: a copy's destructor would remove the entry of the page still in
        // use.
        PortePagina<PortaBlocchiVivi>::installo(p, this);
    }
    ~PaginaConBlocchi() override { PortePagina<PortaBlocchiVivi>::rimuovo(pagina); }
    PaginaConBlocchi(const PaginaConBlocchi&) = delete;
    PaginaConBlocchi& operator=(const PaginaConBlocchi&) = delete;
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& r) override { return gestore(localId, r); }
};

// What the live page would draw and write, as the decoders hand it over.
struct PaginaVivoRegistrata : VistaPaginaVivo {
    // A trace holds a channel id, or -1 when no channel is assigned; such a trace receives no
    // points.
    std::array<int, TracceGrafico> tracce{};
    bool bloccato = false;
    std::pair<double, double> scala{0, 30};
    std::vector<std::pair<int, PuntiGrafico>> aggiunte;
    int ridisegni = 0;
    std::vector<std::vector<std::int32_t>> salvati; // sample numbers of each write
    QString alpha;
    Colori coloriAlpha;

    PaginaVivoRegistrata() { tracce.fill(-1); }
    void mostroAlpha(const QString& t, Colori c) override
    {
        alpha = t;
        coloriAlpha = c;
    }
    int canaleTraccia(int t) const override { return tracce[std::size_t(t)]; }
    bool graficoBloccato() const override { return bloccato; }
    std::pair<double, double> scalaTempo() const override { return scala; }
    void impostoScalaTempo(double a, double b) override { scala = {a, b}; }
    void aggiungoPunti(int profilo, const PuntiGrafico& p) override { aggiunte.emplace_back(profilo, p); }
    void ridisegno() override { ++ridisegni; }
    void salvoCampioniRegistrati() override
    {
        std::vector<std::int32_t> n;
        // IndiceRegistrazione is the last filled slot, not a count, so the loop includes it. At -1
        // the ring is empty and an empty list is noted.
        for (int i = 0; i <= BufferRegistrazione.IndiceRegistrazione; ++i)
            n.push_back(BufferRegistrazione.Slot[std::size_t(i)].NumeroCampione);
        salvati.push_back(n);
    }
};

// The program's link and live handlers against a simulated ECU with an engine.
struct BancoVivo : BancoCollegamento {
    sim::MotoreSimulato motore;
    PaginaVivoRegistrata pagina;

    BancoVivo() : BancoCollegamento("QKS")
    {
        motore.installo(*ecu);
        // The program folder points at the shipped data just long enough to load the English
        // table. It then moves to the bench's temporary folder, so settings and recordings written
        // by a test never land among the shipped files.
        CartellaProgramma = CartellaDatiSpediti(); // read only: the language files
        LinguaCorrente = QStringLiteral("ENGLISH");
        CaricoTabellaCanali();
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        // Recovery, continuation and block handlers are registered before avvio, so they are in
        // place for the first reply. The page view is installed after the connection is up, which
        // keeps connection traffic out of its notes.
        InstalloRecuperoCollegamento();
        RegistroRecuperoVisualDati();
        RegistroRecuperoMemorf();
        RegistroRecuperoImpReg();
        // the pages whose lost or refused requests free the switch
        RegistroRecuperoTranRil();
        RegistroRecuperoDeformazione();
        RegistroRecuperoPagVSR();
        RegistroRecuperoModiLight();
        RegistroRecuperoTestAttuatori();
        RegistroRecuperoCommutazione();
        RegistroSeguitiVisualDati();
        RegistroSeguitiTranRil();
        RegistroSeguitiDeformazione();
        RegistroSeguitiPagVSR();
        RegistroSeguitiModiLight();
        RegistroSeguitiTestAttuatori();
        RegistroSeguitiCommutazione();
        // as the program wires it: a lost or refused command frees the switch
        programma.annulloCommutatore = AzzeroRichiestaCommutazione;
        RegistroGestoriParametri();
        RegistroGestoriLive();
        AzzeroRichiestaCommutazione();
        avvio();
        EXPECT_TRUE(connesso());
        ImpostoVistaPaginaVivo(&pagina);
    }
    ~BancoVivo()
    {
        // The view is a member of this bench and the live code holds a plain pointer to it, so the
        // pointer goes first. The list, the recording state and the language are globals that the
        // next test would otherwise inherit.
        ImpostoVistaPaginaVivo(nullptr);
        PortePagina<PortaBlocchiVivi>::azzero();
        prova::ListaCiclica() = {};
        BufferRegistrazione.StatoRegistrazione = RegistrazioneFerma;
        BufferRegistrazione.IndiceRegistrazione = -1;
        LinguaCorrente.clear();
    }

    // What the live page's load does for its block.
    void aproPaginaVivo(int periodo = 150)
    {
        // Longer than the 2000 ms reply timeout set below, so no earlier request can still end in
        // the middle of the test.
        loop.advance(2100); // what was in flight at connection is over
        ImpostoTempoAcquisizione(std::int16_t(periodo));
        // The page code decides which live blocks are decoded, and the channel list decides where
        // their values are stored. Both are set before the request enters the cyclic list, so the
        // first reply already finds its page and its slots.
        CodicePagina = 1;
        ImpostoListaPaginaVivo(false);
        AzzeroCampione();
        AzzeroRegistrazione();
        BufferRegistrazione.IndiceRegistrazione = -1;
        BufferRegistrazione.StatoRegistrazione = RegistrazioneFerma;
        // The chart batch size follows from the period: 150 ms gives 6 points. The chart buffer is
        // emptied after that, so the first batch starts fresh.
        BufferGrafico.PuntiPerInvio = std::int16_t(PuntiPerInvioDaPeriodo(periodo));
        SvuotoBufferGrafico();
        CampioneNuovo = false;
        AzzeroRichiestaCommutazione();
        prova::ImpostoCodice(-1);
        prova::ListaCiclica() = {};
        prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0xA1});
        prova::ListaCiclica().Intervallo = PeriodoAcquisizione(periodo);
        prova::ListaCiclica().Timeout = 2000;
        prova::ListaCiclica().Indice = 0;
        // Connection traffic and earlier stamps are dropped, so stamp k belongs to sample k and
        // frame counts start with the page's own polling.
        line.clearRecords();
        motore.timbriInviati.clear();
    }
    int campioni() const { return ContatoreCampioni; }

    // Raw frames on the wire in order: (from the tester, bytes, end time).
    struct Trama {
        bool tester;
        Bytes byte;
        std::int64_t fine;
    };
    // Cuts the byte stream into frames by their length. The low bits of the first byte count the
    // data bytes, and three header bytes and a checksum come on top: 0x83 means 3 + 4 = 7 bytes.
    // The sender is taken from the first byte and the time from the last one. A frame still
    // incomplete at the end is left out.
    std::vector<Trama> trame() const
    {
        std::vector<Trama> out;
        Bytes corrente;
        bool tester = false;
        for (const auto& w : line.wire()) {
            if (corrente.empty())
                tester = w.fromTester;
            corrente.push_back(w.byte);
            if (corrente.size() >= 4 && corrente.size() == std::size_t((corrente[0] & 0x7F) + 4)) {
                out.push_back({tester, corrente, w.atMicros});
                corrente.clear();
            }
        }
        return out;
    }
};

TEST(VivoSuLinea, PollingNumbersAndTimesSamplesByTheEcuStamp)
{
    BancoVivo b;
    b.aproPaginaVivo();
    b.loop.advance(2000);
    const int n = b.campioni();
    // 2000 ms at one poll per 150 ms leaves room for 13 samples; 12 allows for the start.
    ASSERT_GE(n, 12);
    ASSERT_GE(b.motore.timbriInviati.size(), std::size_t(n)); // one more may be on its way
    for (int k = 0; k < n; ++k) {
        const CampioneT& s = BufferRegistrazione.Slot[std::size_t(k)];
        EXPECT_EQ(s.NumeroCampione, k);
        // Stamps are in milliseconds and sample times in seconds, counted from the first stamp, so
        // sample 0 has time 0 whatever the ECU's clock said.
        EXPECT_NEAR(s.Tempo, (b.motore.timbriInviati[std::size_t(k)] - b.motore.timbriInviati[0]) / 1000.0, 1e-9) << k;
        EXPECT_EQ(s.ValoreCanale[12], QStringLiteral("     800")) << k; // GIRI, packed in list order
    }
    EXPECT_EQ(BufferRegistrazione.IndiceRegistrazione, n - 1);
    EXPECT_TRUE(CampioneNuovo);
    EXPECT_EQ(CodiceRichiesta, -1); // polling never sets a request code
    EXPECT_EQ(b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione), prova::CreoTestoConnessione());
}

// The ECU sends the temperatures at the edge words: the live slots and the
// recording's fields hold the whole number in their 8 characters, its sign too.
TEST(VivoSuLinea, TemperaturesAtTheEdgeWordsKeepTheirSignAndDigits)
{
    BancoVivo b;
    // As a signed word 0x8000 is -32768, and -32768 * 32 - 273 = -1048849 fills the eight
    // characters of a slot with its sign. The other edge gives 1048239, seven digits behind one
    // blank.
    b.motore.stato.grezziFissi = {{can::TEMPGAS, 0x8000}, {can::TEMPERATURAH2O, 0x7FFF}};
    b.aproPaginaVivo();
    b.loop.advance(2000);
    ASSERT_GE(b.campioni(), 2);
    EXPECT_EQ(ValoreCanale(can::TEMPGAS).value_or(QString()), QStringLiteral("-1048849"));
    EXPECT_EQ(ValoreCanale(can::TEMPERATURAH2O).value_or(QString()), QStringLiteral(" 1048239"));
    const QStringList campi = RigaCampione(0).split(QLatin1Char(';'));
    EXPECT_TRUE(campi.contains(QStringLiteral("-1048849"))) << RigaCampione(0).toStdString();
    EXPECT_TRUE(campi.contains(QStringLiteral(" 1048239"))) << RigaCampione(0).toStdString();
    for (const QString& c : campi)
        EXPECT_EQ(c.size(), 8) << RigaCampione(0).toStdString();
}

TEST(VivoSuLinea, WithoutStampTheClockStepsByThePollingPeriod)
{
    struct Caso {
        int periodo;
        bool alpha;
        double passo;
    };
    // A period of 0 falls back to 150 ms. With the alpha request as second message the two take
    // turns, so the live block comes every other poll and its clock steps by 2 * 0.15 = 0.3 s.
    for (const Caso c : {Caso{150, false, 0.15}, Caso{0, false, 0.15}, Caso{150, true, 0.3}}) {
        BancoVivo b;
        b.motore.stato.conTimbro = false;
        b.aproPaginaVivo(c.periodo);
        if (c.alpha)
            prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04});
        b.loop.advance(2000);
        ASSERT_GE(b.campioni(), 3) << c.periodo;
        for (int k = 0; k < b.campioni(); ++k)
            EXPECT_NEAR(BufferRegistrazione.Slot[std::size_t(k)].Tempo, k * c.passo, 1e-9) << c.periodo << " " << k;
        // A reply without the stamp leaves the flow difference without a value as well, and its
        // slot shows the placeholder text.
        EXPECT_EQ(Slot(can::DELTAPORTATA), TestoMancante);
    }
}

TEST(VivoSuLinea, ChartGetsBatchesOfASecondStartingWithAGap)
{
    BancoVivo b;
    b.motore.stato.conTimbro = false;
    b.pagina.tracce[0] = can::GIRI;
    b.pagina.tracce[1] = can::Lambda1;
    b.pagina.tracce[2] = 15 /* not in the live block */;
    b.aproPaginaVivo();
    b.motore.stato.lambda1 = 0; // fitted: shown
    // At 150 ms a batch holds 6 points. The first is one gap point and samples 0 to 4, the second
    // samples 5 to 10, so 11 samples complete two batches. With three traces that makes 6
    // hand-overs but 2 redraws.
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 11; }, 5000));
    // the first batch after 5 samples, the next after 6 more; traces without a channel get none
    ASSERT_EQ(b.pagina.aggiunte.size(), 6u);
    EXPECT_EQ(b.pagina.ridisegni, 2);
    const auto& [profilo, primi] = b.pagina.aggiunte[0];
    // Profile numbers start at 1, so trace 0 arrives as profile 1, and entry 3 is the same trace
    // in the second batch.
    EXPECT_EQ(profilo, 1);
    ASSERT_EQ(primi.size(), 6u);
    // The gap point shares time 0 with the first sample, so point i carries sample i - 1: point 5
    // is sample 4 at 0.6 s.
    EXPECT_EQ(primi[0], std::make_pair(0.0, ValoreMancante));
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(primi[std::size_t(i)], std::make_pair((i - 1) * 0.15, 800.0)) << i;
    const auto& secondi = b.pagina.aggiunte[3].second;
    EXPECT_EQ(b.pagina.aggiunte[3].first, 1);
    EXPECT_NEAR(secondi.front().first, 5 * 0.15, 1e-9);
    EXPECT_NEAR(secondi.back().first, 10 * 0.15, 1e-9);
    // a trace on a channel the block does not carry draws gaps, not an error
    for (const auto& p : b.pagina.aggiunte[2].second)
        EXPECT_EQ(p.second, ValoreMancante);
    EXPECT_EQ(b.pagina.scala, std::make_pair(0.0, 30.0));
}

TEST(VivoSuLinea, TimeScaleScrollsByMarksAndAFrozenChartGetsNothing)
{
    BancoVivo b;
    b.motore.stato.conTimbro = false;
    b.pagina.tracce[0] = can::GIRI;
    b.aproPaginaVivo();
    TempoCampioni = 29.2; // the batch handed over at 29.2 + 5 * 0.15 = 29.95, then 30.85
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 11; }, 5000));
    // 29.95 still fits the 0 to 30 window. 30.85 does not, so the window moves on by one 5-second
    // mark and keeps its width of 30 s.
    EXPECT_EQ(b.pagina.scala, std::make_pair(5.0, 35.0));

    b.pagina.bloccato = true;
    b.pagina.aggiunte.clear();
    const int prima = ContatoreCampioni;
    // Twelve samples would fill two more batches. A frozen chart gets none of them, while
    // numbering and the recording ring carry on.
    ASSERT_TRUE(b.loop.runUntil([&] { return ContatoreCampioni == prima + 12; }, 5000));
    EXPECT_TRUE(b.pagina.aggiunte.empty());
    EXPECT_TRUE(CampioneNuovo);
    EXPECT_EQ(BufferRegistrazione.Slot[std::size_t(BufferRegistrazione.IndiceRegistrazione)].NumeroCampione,
              ContatoreCampioni - 1);
}

TEST(VivoSuLinea, RingFlushesAtThe242ndSampleWhileRecording)
{
    // The ring has 241 slots, 0 to 240. Sample 240 fills the last one and nothing is saved yet;
    // the save comes when sample 241 needs room, and that sample then takes slot 0. State 1 is
    // recording and 0 is stopped, where the old samples are overwritten without a save.
    for (int stato : {1, 0}) {
        BancoVivo b;
        b.motore.stato.conTimbro = false;
        b.aproPaginaVivo();
        BufferRegistrazione.StatoRegistrazione = StatoRegistrazioneT(stato);
        ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 241; }, 60000));
        EXPECT_EQ(BufferRegistrazione.IndiceRegistrazione, 240);
        EXPECT_TRUE(b.pagina.salvati.empty());
        ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 242; }, 1000));
        EXPECT_EQ(BufferRegistrazione.IndiceRegistrazione, 0);
        EXPECT_EQ(BufferRegistrazione.Slot[0].NumeroCampione, 241);
        // The clock does not restart with the ring: 241 * 0.15 = 36.15 s.
        EXPECT_NEAR(BufferRegistrazione.Slot[0].Tempo, 241 * 0.15, 1e-6);
        if (stato == 1) {
            ASSERT_EQ(b.pagina.salvati.size(), 1u);
            ASSERT_EQ(b.pagina.salvati[0].size(), 241u);
            EXPECT_EQ(b.pagina.salvati[0].front(), 0);
            EXPECT_EQ(b.pagina.salvati[0].back(), 240);
        } else {
            EXPECT_TRUE(b.pagina.salvati.empty()); // stopped: the ring only wraps
        }
    }
}

TEST(VivoSuLinea, ChangeoverClickSendsTheCommandAndNothingUntilItsAcknowledgement)
{
    BancoVivo b;
    b.aproPaginaVivo();
    b.loop.advance(500);
    // The acknowledgement is held back by 700 ms, several polling periods, so a poll sent before
    // it would show up on the wire between the command and its answer.
    b.motore.guastoCommutazione = sim::Fault{sim::Fault::Late, 0, 700};
    ChiedoCommutazione();
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.motore.comandiCommutazione.empty(); }, 1000));
    // While the command is under way the request code names it; it returns to -1 once the
    // acknowledgement has been handled.
    EXPECT_EQ(CodiceRichiesta, 1300);
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Inviato);
    ChiedoCommutazione(); // a second click while the command is under way is ignored
    ASSERT_TRUE(b.loop.runUntil([] { return StatoComandoCommutazione() == ComandoCommutazione::Nessuno; }, 2000));
    // Time for polling to resume, since the frame after the acknowledgement is checked below.
    b.loop.advance(400);

    const auto t = b.trame();
    std::size_t i = 0;
    // Data starts at byte 3, after the format, target and source bytes; 0x3B there is the write
    // service that carries the command.
    while (i < t.size() && !(t[i].tester && t[i].byte.size() > 3 && t[i].byte[3] == 0x3B))
        ++i;
    ASSERT_LT(i, t.size());
    // The last byte is the sum of the others modulo 256: the first six add up to 0x30F, which
    // leaves 0x0F. The answer to service 0x3B carries 0x3B + 0x40 = 0x7B.
    EXPECT_EQ(t[i].byte, (Bytes{0x83, 0x91, 0xF1, 0x3B, 0xCE, 0x01, 0x0F}));
    // the echo aside, the ECU's acknowledgement is the next frame after it
    std::size_t j = i + 1;
    while (j < t.size() && t[j].tester && t[j].byte == t[i].byte)
        ++j;
    ASSERT_LT(j, t.size());
    EXPECT_FALSE(t[j].tester);
    EXPECT_EQ(t[j].byte, (Bytes{0x82, 0xF1, 0x91, 0x7B, 0xCE, 0x4D}));
    EXPECT_GE(t[j].fine - t[i].fine, 700'000);
    // then polling goes on, with one command only
    ASSERT_LT(j + 1, t.size());
    EXPECT_EQ(t[j + 1].byte, CreoTrama({0x21, 0xA1}));
    // A single 0x01 also proves that the second click was dropped, not queued: a queued one would
    // have been sent by now.
    EXPECT_EQ(b.motore.comandiCommutazione, (std::vector<std::uint8_t>{0x01}));
    EXPECT_EQ(CodiceRichiesta, -1);
}

TEST(VivoSuLinea, ChangeoverByteIsTheInverseOfTheReportedState)
{
    struct Caso {
        int stato;
        std::uint8_t atteso;
    };
    // The low bit alone decides: states 1 and 3 send 0, states 0 and 2 send 1.
    for (const Caso c : {Caso{1, 0x00}, Caso{0, 0x01}, Caso{3, 0x00}, Caso{2, 0x01}}) {
        BancoVivo b;
        b.motore.stato.statoCommutatore = c.stato;
        b.aproPaginaVivo();
        // At least one live block must be decoded before the click, because the command is worked
        // out from the state it reported.
        b.loop.advance(300);
        ChiedoCommutazione();
        ASSERT_TRUE(b.loop.runUntil([&] { return !b.motore.comandiCommutazione.empty(); }, 1000));
        EXPECT_EQ(b.motore.comandiCommutazione[0], c.atteso) << c.stato;
    }
}

TEST(VivoSuLinea, LostOrRefusedCommandFreesTheSwitchForTheNextClick)
{
    // Silence ends in the reply timeout, while a negative reply ends the command at once; both
    // must bring the switch back to Nessuno.
    for (const sim::Fault& guasto : {sim::Fault{sim::Fault::Silence}, sim::Fault{sim::Fault::Negative, 0x22}}) {
        BancoVivo b;
        b.aproPaginaVivo();
        b.loop.advance(300);
        b.motore.guastoCommutazione = guasto;
        ChiedoCommutazione();
        ASSERT_TRUE(b.loop.runUntil([&] { return !b.motore.comandiCommutazione.empty(); }, 1000));
        ASSERT_TRUE(b.loop.runUntil([] { return StatoComandoCommutazione() == ComandoCommutazione::Nessuno; }, 5000)) << guasto.kind;
        // once polling runs again, a click sends again
        ASSERT_TRUE(b.loop.runUntil([&] { return CollegamentoAttivo() && ContatoreCampioni > 0; }, 10000));
        // Waiting for one more sample makes sure that the second click acts on a state read after
        // the recovery, not on one left from before the failure.
        const int prima = ContatoreCampioni;
        ASSERT_TRUE(b.loop.runUntil([&] { return ContatoreCampioni > prima; }, 5000)) << guasto.kind;
        ChiedoCommutazione();
        ASSERT_TRUE(b.loop.runUntil([&] { return b.motore.comandiCommutazione.size() == 2; }, 5000)) << guasto.kind;
    }
}

TEST(VivoSuLinea, BlockOfAnotherPageOnlyKeepsPollingGoing)
{
    BancoVivo b;
    b.aproPaginaVivo();
    CodicePagina = 0; // the home page: the live block is not its own
    b.loop.advance(300);
    // The first 300 ms let the status line settle; from there its history must not grow while
    // blocks keep arriving.
    const auto stato = b.finestra.storiaStato[FinestraPrincipale::Campo::Segnalazione].size();
    b.loop.advance(1000);
    EXPECT_EQ(b.finestra.storiaStato[FinestraPrincipale::Campo::Segnalazione].size(), stato); // nothing shown
    EXPECT_EQ(ContatoreCampioni, 0);
    EXPECT_GE(b.conta({0x21, 0xA1}), 5); // polled on at every tick
    // 200 ms is the interval armed when a page's decoder throws. A block that the open page does
    // not own is simply acknowledged, so that timer must not be running.
    EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled() && prova::TimeoutInCorso()->interval() == 200);
}

TEST(VivoSuLinea, AlphaAndTankBlocks)
{
    BancoVivo b;
    b.aproPaginaVivo();
    b.motore.stato.alpha1 = 0;
    b.motore.stato.alpha2 = 1000;
    prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04});
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.alpha.isEmpty(); }, 2000));
    EXPECT_EQ(b.pagina.alpha, QStringLiteral("10.25%"));
    EXPECT_EQ(b.pagina.coloriAlpha, (Colori{colore::Blu, colore::Bianco}));

    // Block 0x37 belongs to page 3. The list is emptied first, so the live and alpha requests stop
    // and the tank request is the one polled; the single requested channel then sits in slot 0.
    CodicePagina = 3;
    ImpostoCanaliRichiesti({{can::LIVELLOGAS, 0}});
    prova::ListaCiclica() = {};
    prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0x37});
    prova::ListaCiclica().Intervallo = 250;
    prova::ListaCiclica().Timeout = 2000;
    prova::ListaCiclica().Indice = 0;
    ASSERT_TRUE(b.loop.runUntil([] { return Campione[0].ValoreCanale[0] == QStringLiteral("     420"); }, 2000));
}

TEST(CalcoloAlphaRapporto, Vectors)
{
    struct Caso {
        std::uint16_t w1, w2;
        const char* testo;
        Colori colori;
    };
    const Colori verde{colore::Verde, colore::Nero}, blu{colore::Blu, colore::Bianco}, rosso{colore::Rosso, colore::Nero};
    // The expected texts fit the two words taken as one number, w1 * 65536 + w2, compared with
    // 907: 1000 / 907 - 1 = 10.25%, and 1 with 0 is 65536 / 907 - 1 = 7125.58%. Both words at
    // 0xFFFF mean no reading and show a green 0%. On the high side blue ends between 1499 and
    // 1500; on the low side 700 is already red.
    const Caso casi[] = {
        {0xFFFF, 0xFFFF, "0%", verde}, {0, 1000, "10.25%", blu},   {0, 907, "0%", blu},
        {0, 700, "-22.82%", rosso},    {0, 1500, "65.38%", rosso}, {0, 1499, "65.27%", blu},
        {1, 0, "7125.58%", rosso},
    };
    for (const auto& c : casi) {
        const TestoAlpha a = CalcoloAlpha(c.w1, c.w2);
        EXPECT_EQ(a.testo, QString::fromLatin1(c.testo)) << c.w1 << " " << c.w2;
        EXPECT_EQ(a.colori, c.colori) << c.w1 << " " << c.w2;
    }
}

TEST(VivoSuLinea, ErrorInAPageBlockRestoresTheRequestCodeAndLeavesRecoveryToTheTimeout)
{
    BancoVivo b;
    CodicePagina = 2;
    ImpostoCanaliRichiesti({{can::STATOCOM, 0}});
    bool eseguito = false;
    std::optional<PaginaConBlocchi> pagina;
    // The handler changes the request code by sending a command and then throws, so the test can
    // tell a restored code from one that was never touched.
    pagina.emplace(Pagina::TranRil, [&](std::uint8_t, const Bytes&) -> Seguito {
        eseguito = true;
        ChiedoCommutazione();
        EseguoRichiestaCommutazione(309);
        throw std::out_of_range("page fault");
    });
    prova::ImpostoCodice(42);
    // Set as if a request were waiting for its reply, which is what makes the difference between
    // the failed block and the acknowledged one visible.
    prova::Stato().PossoInviare = false;
    prova::SmistoRisposta(Blocco(0xA3, {{0, 1}}));
    EXPECT_TRUE(eseguito);
    // The code from before the block is back and sending stays closed: the 200 ms timer is left
    // running, and its expiry starts the recovery.
    EXPECT_EQ(CodiceRichiesta, 42);
    EXPECT_FALSE(PossoInviare());
    EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
    EXPECT_EQ(prova::TimeoutInCorso()->interval(), 200);

    // no page decodes it: the block is only acknowledged
    pagina.reset();
    prova::SmistoRisposta(Blocco(0xA3, {{0, 1}}));
    EXPECT_TRUE(PossoInviare());
    EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The batch covers about one second, 1000 / period cut to a whole number: 150 gives 6 and 600
// gives 1. The limits apply at both ends, as 50 would give 20 and becomes 10, and 2000 would give
// 0 and becomes 1. Zero and negative periods count as 150.
TEST(PeriodoVivo, PointsPerHandOverStayWithinOneToTen)
{
    struct Caso {
        int periodo, punti, passo;
    };
    for (const Caso c : {Caso{150, 6, 150}, Caso{0, 6, 150}, Caso{-20, 6, 150}, Caso{100, 10, 100}, Caso{50, 10, 50},
                         Caso{600, 1, 600}, Caso{2000, 1, 2000}}) {
        EXPECT_EQ(PuntiPerInvioDaPeriodo(c.periodo), c.punti) << c.periodo;
        EXPECT_EQ(PeriodoAcquisizione(c.periodo), c.passo) << c.periodo;
    }
}

// The lambda probe page as its decoders see it.
struct PaginaSonda : VistaSondaLambda {
    std::map<int, QString> dati;
    int sonda = 1;
    std::pair<double, double> scala{35, 60};
    std::vector<std::pair<double, double>> punti;
    int verifiche = 0;
    void mostroDato(int e, const QString& t) override { dati[e] = t; }
    int sondaInTaratura() const override { return sonda; }
    // Returns 1, 2, 3 and so on, so the charted value tells which call produced it.
    double verificoSonda(int) override { return ++verifiche; }
    std::pair<double, double> scalaTempo() const override { return scala; }
    void impostoScalaTempo(double a, double b) override { scala = {a, b}; }
    void aggiungoPunto(double t, double v) override { punti.emplace_back(t, v); }
};

TEST(VivoSuLinea, LambdaProbePageShowsItsReadoutsAndChartsTheProbeTest)
{
    BancoVivo b;
    b.aproPaginaVivo();
    PaginaSonda pagina;
    ImpostoVistaSondaLambda(&pagina);
    CodicePagina = 14;
    ImpostoListaSondaLambda();
    b.motore.stato.lambda2 = 612;
    b.loop.advance(1000);
    EXPECT_EQ(pagina.dati[0], QStringLiteral("800"));
    EXPECT_EQ(pagina.dati[1], QStringLiteral("612"));
    EXPECT_EQ(ContatoreCampioni, 0); // no numbering, buffers or changeover on this page
    EXPECT_TRUE(pagina.punti.empty());

    // Until mode 4 is set the page gets its readouts but no chart points.
    ImpostoModoCalibrazione(4);
    // Past the right edge of the 35 to 60 window, so the first point makes the scale move on by
    // its full width of 25 s before it is drawn.
    TempoCampioni = 60.2;
    ASSERT_TRUE(b.loop.runUntil([&] { return pagina.punti.size() == 2; }, 2000));
    EXPECT_EQ(pagina.scala, std::make_pair(60.0, 85.0));
    EXPECT_EQ(pagina.punti[0], std::make_pair(60.2, 1.0));
    EXPECT_NEAR(pagina.punti[1].first, 60.2 + 0.3, 1e-9); // twice the polling interval
    // The mode is global and the view is a local object that is destroyed before the bench, so
    // both are reset here.
    ImpostoModoCalibrazione(0);
    ImpostoVistaSondaLambda(nullptr);
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// Every page that sends a changeover command: a lost or refused command frees its switch.
TEST(VivoSuLinea, EveryChangeoverSenderFreesItsSwitchAfterATimeoutOrARefusal)
{
    struct Caso {
        int pagina, codice;
    };
    // Each pair is a page code and the request code that page uses for its changeover command.
    // Recovery is looked up by page, so a pair whose page has no recovery registered would leave
    // its switch stuck.
    const Caso casi[] = {{1, 1300}, {2, 309}, {19, 281}, {5, 232}, {4, 399}, {7, 505}, {17, 403}};
    for (bool rifiuto : {false, true}) {
        for (const auto& c : casi) {
            BancoVivo b;
            CodicePagina = std::uint8_t(c.pagina);
            prova::ImpostoCodice(c.codice);
            // Asking and then taking the request puts the switch in the state after a send without
            // any traffic. The outcome is then fed in directly: a refusal is 0x7F, the refused
            // service 0x3B and a reason byte.
            ChiedoCommutazione();
            PrendoCommutazioneChiesta(); // already sent
            if (rifiuto)
                prova::SmistoRisposta({0x7F, 0x3B, 0x22});
            else
                prova::TimeOutRisposta();
            EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno) << "page " << c.pagina << (rifiuto ? " refused" : " time-out");
        }
    }
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

TEST(InstradamentoVivo, EachLiveBlockBelongsToItsPages)
{
    struct Caso {
        std::uint8_t localId;
        std::initializer_list<int> proprietarie;
    };
    // Page codes that own each block. The loop below tries codes 0 to 31, so an owner too many
    // fails just as one too few does.
    const Caso casi[] = {
        {0x20, {1, 6, 16}}, {0x37, {3}},      {0xA1, {1, 6, 14, 16}}, {0xA3, {2}},      {0xA4, {13}},
        {0xA6, {10}},       {0xA8, {15, 19}}, {0xA9, {15, 19}},       {0xC7, {11, 12}}, {0xA7, {}},
    };
    for (const auto& c : casi) {
        for (int pagina = 0; pagina <= 31; ++pagina) {
            const bool attesa = std::find(c.proprietarie.begin(), c.proprietarie.end(), pagina) != c.proprietarie.end();
            EXPECT_EQ(PaginaPossiedeBlocco(c.localId, pagina), attesa) << int(c.localId) << " page " << pagina;
        }
    }
    EXPECT_FALSE(BloccoVivo(0xA7)); // a parameter block: the parameter decoder's
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The calibration blocks as the fine-tuning page polls them, decoded by its handlers.
TEST(VivoSuLinea, CalibrationBlocksFromTheEngineState)
{
    BancoVivo b;
    b.aproPaginaVivo();
    CodicePagina = 19;
    // The decoders store values by channel, so each channel read back below has to be in this
    // list; one left out would read as having no slot.
    ImpostoCanaliRichiesti({{24, 0},  {21, 0},  {22, 0},  {6, 0},   {1, 0},   {7, 0},   {8, 0},   {4, 0},
                            {5, 0},   {27, 0},  {31, 0},  {39, 0},  {38, 0},  {40, 0},  {46, 0},  {104, 0},
                            {103, 0}, {106, 0}, {105, 0}, {200, 0}, {14, 0},  {28, 0},  {29, 0},  {23, 0},
                            {42, 0},  {43, 0},  {44, 0},  {45, 0},  {2, 0}});
    ImmagineParametri.ParametriCC[2].Valore = 8 | 16 | 32;
    int a8 = 0, a9 = 0, altra = 0;
    // a page of the same blocks, loaded but not the open one
    PaginaConBlocchi tps(Pagina::T_TPS, [&](std::uint8_t, const Bytes&) {
        ++altra;
        return Seguito::Libero();
    });
    PaginaConBlocchi pagina(Pagina::ModiLight, [&](std::uint8_t id, const Bytes& r) {
        if (id == idlocale::Acquisizione) {
            InterpretoBloccoAcquisizione(r);
            ++a8;
        } else if (id == idlocale::Temperature) {
            InterpretoBloccoAcquisizioneTemperature(r);
            ++a9;
        }
        return Seguito::Libero();
    });
    b.motore.stato.giri = 2500;
    b.motore.stato.tempoBenzina = 4.0;
    b.motore.stato.tempoAccensione = 10;
    // The two requests take turns every 250 ms, so each block returns about every 500 ms and two
    // of each fit well within the 3000 ms limit.
    prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0xA8});
    prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0xA9});
    prova::ListaCiclica().Intervallo = 250;
    ASSERT_TRUE(b.loop.runUntil([&] { return a8 >= 2 && a9 >= 2; }, 3000));
    EXPECT_EQ(altra, 0);
    EXPECT_EQ(Slot(can::GIRI), QStringLiteral("    2500"));
    EXPECT_EQ(Slot(can::TONINJB), QStringLiteral("    4.00"));
    EXPECT_EQ(Slot(can::DCINJB), QStringLiteral("     8.3")); // 4 ms at 2500 rpm, two injections a turn
    EXPECT_EQ(Slot(can::QB), QStringLiteral(" 10.0000"));
    EXPECT_EQ(Slot(can::STATOINIETTORI), QStringLiteral("      15"));
    EXPECT_EQ(Slot(can::QUOTATEMPOACCENSIONE), QStringLiteral("      50"));
    EXPECT_EQ(Slot(can::DELTAPRESSIONE), QStringLiteral("    1000"));
    EXPECT_NEAR(NumeroCanale(can::TEMPGAS), 30, 0.2);
    EXPECT_NEAR(SoglieGas.SogliaTemperaturaAcqua.Valore, 60, 0.2);
    // The parameter image is global and the bench does not clear it.
    ImmagineParametri.ParametriCC[2].Valore = 0;
}

// The live page's part of the recording: a full ring goes to the file.
struct PaginaCheRegistra : PaginaVivoRegistrata {
    void salvoCampioniRegistrati() override { SalvoCampioniRegistrati(); }
};

TEST(VivoSuLinea, RecordingTenSecondsWithAPauseWritesTheGoldenFile)
{
    BancoVivo b;
    PaginaCheRegistra pagina;
    ImpostoVistaPaginaVivo(&pagina);
    // The temporary program folder has no language files, so the column names come from this
    // fallback file.
    FileLinguaRiserva = {QStringLiteral("ENGLISH"), CartellaDatiSpediti() / "ENGLISH.LFG"};
    b.motore.stato.conTimbro = false; // the clock steps by the 150 ms polling period
    b.aproPaginaVivo();
    AzzeroStatoRegistrazione();
    const auto file = CartellaProgramma / "ARCHIVI" / "DIR_DATI" / "Fiat" / "Punto" / "AB12CD.ACQ";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(ScrivoImpostazione(FileImpostazioni(), "MEMORIZZAZIONE", "FileMemor", QString::fromStdString(file.string())));
    VisualizzoFileRegistrazione();
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 10; }, 5000));
    // The samples taken before the start are still in the ring and belong to the recording. After
    // 67 more, 67 * 0.15 = 10.05 s, rows 0 to 76 are due.
    InizioRegistrazione(); // the 10 samples before the start come first
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 10 + 67; }, 15000)); // 10 s
    PausaRegistrazione();
    // During the pause the ring keeps filling but nothing is written: 300 samples are 241 that get
    // overwritten and 59 that remain.
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 77 + 300; }, 60000));
    InizioRegistrazione(); // the last 59 of the pause: the ring wrapped once
    // With the 59 already there, 182 more samples fill the ring and force a save;
    // FineRegistrazione writes the 68 that are left.
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 377 + 250; }, 60000)); // one full ring on the way
    FineRegistrazione();
    // Back to the bench's own view, because the local page is destroyed first.
    ImpostoVistaPaginaVivo(&b.pagina);
    FileLinguaRiserva = {};

    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString t = QString::fromUtf8(f.readAll());
    QStringList righe = t.split("\r\n");
    // 54 unnamed fields need 53 separators between them; the separator before the first one ends
    // the text of the named columns.
    ASSERT_EQ(righe.takeLast(), "") << "the last line ends with CR LF too";
    // written by hand from the English language file and the live page's list
    const QString obdVuoti = QString(53, ';');
    EXPECT_EQ(righe[0], "N.sample;Time;Sensors fitted;Installation type;Changeover switch;Feed state;Pressure P1;"
                        "M.A.P.;Coolant temperature;Gas temperature;Spare channel;Gas level;"
                        "Petrol inj. time;Gas inj. time;Engine speed;Lambda probe 1;Lambda probe 2;Petrol pressure;"
                        "Battery voltage;Sensor supply;Correction;Spare 1-byte channel;Petrol quantity;Petrol duty cycle;"
                        "Gas duty cycle;P1 - M.A.P.;Flow difference;" + obdVuoti);
    EXPECT_EQ(righe[1], "n;s;[-];[-];[-];[-];mbar;mbar;°C;°C;[-];mV;ms;ms;rpm;mV;mV;mbar;mV;mV;%;[-];[-];%;%;mbar;%;" +
                            obdVuoti);
    // Two heading lines, then 77 rows before the pause, 59 from its end and 250 after it.
    ASSERT_EQ(righe.size(), 2 + 77 + 59 + 250);
    EXPECT_TRUE(righe[2 + 7].startsWith("       7;   1.050;")) << righe[2 + 7].toStdString();
    std::vector<int> numeri;
    for (int i = 2; i < righe.size(); ++i) {
        const QStringList campi = righe[i].split(';');
        // Sample number and time, 25 live channels and 54 OBD fields; engine speed is the
        // thirteenth channel, hence index 12.
        ASSERT_EQ(campi.size(), 2 + 25 + 54) << i;
        EXPECT_EQ(campi[2 + 12], "     800") << i; // engine speed
        EXPECT_EQ(campi.last(), TestoMancante) << "OBD fields without a value";
        numeri.push_back(campi[0].trimmed().toInt());
    }
    for (int k = 0; k < 77; ++k)
        EXPECT_EQ(numeri[std::size_t(k)], k);
    // The first row after the pause is 77 + 241 = 318 and the last is 318 + 308 = 626, the number
    // of the 627th sample.
    for (int k = 0; k < 59 + 250; ++k)
        EXPECT_EQ(numeri[std::size_t(77 + k)], 77 + 241 + k) << "the 241 pause samples the ring dropped are skipped";
}

TEST(VivoSuLinea, AFullDiskDuringRecordingIsToldAfterTheReplyAndTheFileStaysWhole)
{
    BancoVivo b;
    PaginaCheRegistra pagina;
    ImpostoVistaPaginaVivo(&pagina);
    FileLinguaRiserva = {QStringLiteral("ENGLISH"), CartellaDatiSpediti() / "ENGLISH.LFG"};
    b.aproPaginaVivo();
    AzzeroStatoRegistrazione();
    const auto file = CartellaProgramma / "AB12CD.ACQ";
    ASSERT_TRUE(ScrivoImpostazione(FileImpostazioni(), "MEMORIZZAZIONE", "FileMemor", QString::fromStdString(file.string())));
    VisualizzoFileRegistrazione();
    ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 5; }, 5000));
    InizioRegistrazione();
    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reference for the comparison below: the file exactly as the start of the recording left it.
    const QByteArray prima = f.readAll();
    f.close();
    ASSERT_FALSE(prima.isEmpty());
    {
        // A row is about 730 bytes, 81 fields of 8 characters with separators and line end. The
        // 2000 spare bytes hold two rows while a full ring has 241, so the save fails partway and
        // what it already wrote has to be taken back.
        FileSizeLimit disco(std::uint64_t(prima.size()) + 2000);
        // Long enough for the ring to fill twice, so a second failed save would show up as a
        // second message.
        ASSERT_TRUE(b.loop.runUntil([] { return ContatoreCampioni == 5 + 2 * SlotRegistrazione + 5; }, 200000));
    }
    ASSERT_EQ(b.finestra.messaggi.size(), 1u) << "told once, after the reply handler";
    EXPECT_TRUE(b.finestra.messaggi[0].testo.contains(QString::fromStdString(file.string())));
    // A failed save does not stop the recording, so FineRegistrazione still has a recording to end
    // once the size limit is lifted.
    EXPECT_EQ(BufferRegistrazione.StatoRegistrazione, RegistrazioneInCorso);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima) << "not a byte of a failed batch";
    f.close();
    FineRegistrazione();
    ImpostoVistaPaginaVivo(&b.pagina);
    FileLinguaRiserva = {};
}

} // namespace
} // namespace gasecu::test
