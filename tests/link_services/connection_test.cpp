#include "link_bench.h"

#include "link/core/prova.h"
#include "link/link_settings.h"
#include "pages/link/link_lost_page.h"
#include "link/status.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/settings.h"

#include <QRegularExpression>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// What the status line says before the count of failed attempts: "Not
// connected - " when the language gives the words, nothing without them.
QString NonCollegatoPrima()
{
    const QString non = TestoSegnalazione(QStringLiteral("NON_COLLEGATO"));
    return non.isEmpty() ? QString() : non + QStringLiteral(" - ");
}

// Time from the break's start to its end, and from its end to the first tester byte.
struct Sveglia {
    double bassoMs = -1;
    double primoByteMs = -1;
};
Sveglia MisuroSveglia(const SimulatedLine& line)
{
    Sveglia s;
    const auto& b = line.breakEvents();
    if (b.size() < 2 || !b[0].on || b[1].on)
        return s;
    s.bassoMs = (b[1].atMicros - b[0].atMicros) / 1000.0;
    for (const auto& w : line.wire())
        if (w.fromTester) {
            // a byte's time is its end: its start is 10 bit times earlier
            s.primoByteMs = (w.atMicros - SimulatedLine::byteMicros(w.baud) - b[1].atMicros) / 1000.0;
            break;
        }
    return s;
}

} // namespace

TEST(Connection, FastInitReachesTheSessionAtTheWorkingRateAndPolls)
{
    BancoCollegamento b("QKS");
    b.avvio();
    ASSERT_TRUE(b.connesso());
    const std::vector<Bytes> attese{{0x81}, {0x3E}, {0x1A, 0x80}, {0x10, 0x86, 0x03}};
    EXPECT_EQ(b.richieste(), attese);
    EXPECT_EQ(b.line.wire().front().baud, 19200);
    const Sveglia s = MisuroSveglia(b.line);
    EXPECT_NEAR(s.bassoMs, 27.03, 0.05);
    EXPECT_GE(s.primoByteMs, 27.0);
    EXPECT_EQ(prova::Stato().StatoPorta->baudRate(), 38400);
    EXPECT_EQ(ConfigurazioneCentralina.TipoCentralina, "QKS");
    EXPECT_EQ(b.ecu->baud, 38400);

    // Polling: TesterPresent every Distanza_TP at 38400, answered.
    b.line.clearRecords();
    b.loop.advance(5000);
    const auto poll = b.richieste();
    ASSERT_GE(poll.size(), 9u);
    ASSERT_LE(poll.size(), 11u);
    for (const auto& r : poll)
        EXPECT_EQ(r, Bytes{0x3E});
    std::vector<std::int64_t> inizi;
    for (const auto& w : b.line.wire())
        if (w.fromTester && w.byte == 0x81 && w.baud == 38400)
            inizi.push_back(w.atMicros);
    // the interval restarts when each reply ends the exchange
    for (std::size_t i = 1; i < inizi.size(); ++i) {
        EXPECT_GE((inizi[i] - inizi[i - 1]) / 1000.0, 500.0);
        EXPECT_LE((inizi[i] - inizi[i - 1]) / 1000.0, 540.0);
    }
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(b.ecu->fastWakeups, 1);
}

TEST(Connection, QkaAsksTheExtendedIdentificationBeforeTheSession)
{
    BancoCollegamento b("QKA");
    b.avvio();
    ASSERT_TRUE(b.connesso());
    const std::vector<Bytes> attese{{0x81}, {0x3E}, {0x1A, 0x80}, {0x1A, 0x81}, {0x10, 0x86, 0x03}};
    EXPECT_EQ(b.richieste(), attese);
    EXPECT_EQ(IdentificazioneCentralina.CodiceCaricatoreTap.trimmed(), "TLD00000007");
    EXPECT_TRUE(IdentificazioneCentralina.IdentificazioneCompleta);
}

TEST(Connection, AnotherBrandsEcuGetsTheRestrictedMenuAndNoSession)
{
    BancoCollegamento b("");
    sim::EcuModel m = *sim::FindEcuModel("QKS");
    m.tester = "VSTSTD3.06";
    b.ecu = std::make_unique<sim::SimEcu>();
    sim::InstallModel(*b.ecu, m);
    b.suLinea = std::make_unique<sim::EcuOnLine>(*b.ecu, b.line);
    b.avvio();
    ASSERT_TRUE(b.connesso());
    const std::vector<Bytes> attese{{0x81}, {0x3E}, {0x1A, 0x80}};
    EXPECT_EQ(b.richieste(), attese);
    EXPECT_FALSE(ConfigurazioneCentralina.Supportata);
    EXPECT_FALSE(StatoMenu.Funzioni[0].Abilitata);
    EXPECT_FALSE(StatoMenu.Funzioni[1].Abilitata);
    EXPECT_FALSE(StatoMenu.Funzioni[3].Abilitata);
    EXPECT_TRUE(StatoMenu.Funzioni[2].Abilitata);
    EXPECT_TRUE(StatoMenu.Funzioni[2].Opzioni[0].Abilitata);
    EXPECT_FALSE(StatoMenu.Funzioni[2].Opzioni[1].Abilitata);
    // the link stays at the initialisation rate and keeps polling
    EXPECT_EQ(prova::Stato().StatoPorta->baudRate(), 19200);
    b.loop.advance(1200);
    EXPECT_GE(b.conta({0x3E}), 3);
    EXPECT_EQ(b.conta({0x10, 0x86, 0x03}), 0);
}

TEST(Connection, SilentEcuDropsTheLinkAfterItsTimeOutAndTheNextTickTriesAgain)
{
    BancoCollegamento b("QKS");
    b.ecu->setMute(true);
    b.avvio();
    // first 81 at 50 ms; its time-out Tempo_TP 400 ms later; then 50 ms to the next attempt
    b.loop.advance(50 + 54 + 400 + 50 + 60);
    EXPECT_EQ(b.conta({0x81}), 2);
    EXPECT_FALSE(CollegamentoAttivo());
    EXPECT_EQ(Tentativi(), 1);
    // the ECU wakes up: the next attempt connects and clears the count
    b.ecu->setMute(false);
    ASSERT_TRUE(b.connesso());
    EXPECT_EQ(Tentativi(), 0);
}

TEST(Connection, IdleTimeOutsOpenTheLinkLostPageAtTheLimitOnce)
{
    BancoCollegamento b("QKS");
    prova::Parametri5Baud().Distanza_TP = 5000; // limit 3
    b.ecu->setMute(true);
    int tentativiAllApertura = -1;
    b.programma.paginaPersa = [&, apro = b.programma.paginaPersa] {
        if (tentativiAllApertura < 0)
            tentativiAllApertura = Tentativi();
        apro();
    };
    b.avvio();
    b.loop.runUntil([] { return Tentativi() >= 5; }, 10000);
    EXPECT_EQ(b.aperturePaginaPersa, 1);
    EXPECT_EQ(tentativiAllApertura, 3) << "opened with the time-out that reaches the limit";
}

TEST(Connection, NoiseAndACorruptedFrameCostAtMostOneTimeOut)
{
    struct Caso {
        const char* nome;
        sim::Fault guasto;
    };
    const Caso casi[] = {
        {"noise before the reply", {sim::Fault::Noise, 0, 0, {0x00, 0xC3, 0x55, 0xF1, 0x91}}},
        {"bad checksum", {sim::Fault::BadChecksum}},
        {"split reply", {sim::Fault::Split, 0, 30}},
        {"late reply", {sim::Fault::Late, 0, 600}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoCollegamento b("QKS");
        b.avvio();
        ASSERT_TRUE(b.connesso());
        b.ecu->queueFault(c.guasto);
        b.loop.advance(3000);
        EXPECT_LE(b.ecu->fastWakeups, 2);
        ASSERT_TRUE(b.connesso());
        // and polling goes on answered
        const int prima = int(b.ecu->requests.size());
        b.loop.advance(1100);
        EXPECT_GE(int(b.ecu->requests.size()) - prima, 2);
        EXPECT_TRUE(CollegamentoAttivo());
    }
}

TEST(Connection, FiveBaudSendsTheAddressBitsAndFiveSilentAttemptsOpenTheLinkLostPage)
{
    BancoCollegamento b("QKS");
    prova::Parametri5Baud().Tipo_Agg = 0;
    prova::Parametri5Baud().Code_adresse = 0x33;
    b.ecu->answerFiveBaud = false;
    b.avvio();
    // the address goes out on the loop's timers: the loop keeps running meanwhile
    bool girato = false;
    b.loop.advance(1000);
    servizi().loop->post([&] { girato = true; });
    b.loop.advance(1);
    EXPECT_TRUE(girato);
    EXPECT_TRUE(prova::AggancioCinqueBaudInCorso());
    EXPECT_EQ(b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione),
              TestoSegnalazione(QStringLiteral("SEGNALAZIONE_9")));
    b.loop.advance(900);
    // first attempt: start bit then 1,1,0,0,1,1,0,0 at 200 ms, released at 1800
    const auto& br = b.line.breakEvents();
    ASSERT_GE(br.size(), 2u);
    const std::int64_t t0 = br[0].atMicros;
    auto livello = [&](double ms) {
        bool alto = true;
        for (const auto& e : br)
            if (e.atMicros <= t0 + std::int64_t(ms * 1000))
                alto = !e.on;
        return alto;
    };
    EXPECT_FALSE(livello(100));
    const bool bit[8] = {true, true, false, false, true, true, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(livello(200.0 * (i + 1) + 100), bit[i]) << "bit " << i;
    EXPECT_TRUE(livello(1900));
    EXPECT_EQ(b.ecu->lastFiveBaudAddress, 0x33);

    QStringList conteggi;
    for (int i = 0; i < 5; ++i) {
        b.loop.runUntil([&] { return Tentativi() > i; }, 5000);
        conteggi << b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione);
    }
    const QString non = NonCollegatoPrima();
    EXPECT_EQ(conteggi, (QStringList{non + "1", non + "2", non + "3", non + "4", non + "5"}));
    EXPECT_EQ(b.aperturePaginaPersa, 1);
    EXPECT_FALSE(b.finestra.abilitata());
}

TEST(Connection, FiveBaudConnectsWithTheInvertedKeyAndStartsTheSession)
{
    BancoCollegamento b("QKS");
    prova::Parametri5Baud().Tipo_Agg = 0;
    b.avvio();
    ASSERT_TRUE(b.connesso(5000));
    const std::vector<Bytes> attese{{0x70}, {0x10, 0x86, 0x02}};
    EXPECT_EQ(b.richieste(), attese);
    EXPECT_EQ(FaseCollegamento(), -1);
    EXPECT_FALSE(IdentificazioneInAttesa());
    EXPECT_EQ(prova::Stato().StatoPorta->baudRate(), 38400); // BAUDRATE, whatever the code said
    EXPECT_EQ(b.ecu->baud, 19200);                            // the ECU followed the code
}

TEST(Connection, SessionRequestFollowsEditionTypeAndBaudSetting)
{
    struct Caso {
        const char* edizione;
        const char* tipo;
        const char* baud;
        Bytes atteso;
    };
    const Caso casi[] = {
        {"10400", "QKS", "10400", {0x10, 0x81, 0x01}},
        {"", "C31MY07", "19200", {0x10, 0x85, 0x02}},
        {"", "QKS", "57600", {0x10, 0x86, 0x03}},
        {"", "QKS", "abc", {0x10, 0x86, 0x03}},
        {"", "QKS", "9600", {0x10, 0x86, 0x03}},
        {"", "DJX", "38400", {0x10, 0x86, 0x03}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.edizione) + " " + c.tipo + " " + c.baud);
        BancoCollegamento b("", QString::fromLatin1(c.edizione));
        b.impostazione("SERIALE", "BAUDRATE", c.baud);
        ConfigurazioneCentralina.TipoCentralina = c.tipo;
        EXPECT_EQ(DatiRichiestaSessione(), c.atteso);
    }
}

TEST(Connection, TenFourHundredEditionInitialisesAtTenFourHundred)
{
    BancoCollegamento b("QKS", "10400");
    b.impostazione("SERIALE", "BAUDRATE", "10400");
    b.avvio();
    ASSERT_TRUE(b.connesso());
    EXPECT_EQ(b.line.wire().front().baud, 10400);
    EXPECT_EQ(b.conta({0x10, 0x81, 0x01}), 1);
    EXPECT_EQ(prova::Stato().StatoPorta->baudRate(), 10400);
}

// The code of a relink the process asked for itself (it reset the ECU) goes
// over every failed attempt and the new session to the page's job; the code
// of a request the ECU left unanswered ends with the link, whatever it is.
TEST(Connection, OnlyARelinkTheProcessAskedForKeepsItsCodeOverTheReconnection)
{
    struct Caso {
        const char* nome;
        bool riaggancio;
        int allaRipresa;
    };
    const Caso casi[] = {
        {"the ECU reset by the process", true, 1500},
        {"the ECU silent on a request of the process", false, -1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoCollegamento b("QKS");
        b.avvio();
        ASSERT_TRUE(b.connesso());
        CodicePagina = 8;
        int codiceAllaRipresa = 0;
        b.continuazione(8, [&] { codiceAllaRipresa = CodiceRichiesta; });
        b.ecu->setMute(true);
        if (c.riaggancio) {
            prova::RiaggancioVoluto(1500);
        } else {
            prova::ImpostoCodice(1500);
            prova::Stato().PossoInviare = false;
            prova::TimeoutInCorso()->restart(2000);
        }
        // a few attempts fail before the ECU answers again
        ASSERT_TRUE(b.loop.runUntil([] { return Tentativi() >= 3; }, 10000));
        EXPECT_FALSE(CollegamentoAttivo());
        EXPECT_EQ(CodiceRichiesta, c.riaggancio ? 1500 : -1);
        b.ecu->setMute(false);
        ASSERT_TRUE(b.connesso());
        EXPECT_EQ(codiceAllaRipresa, c.allaRipresa);
        EXPECT_FALSE(RiaggancioInCorso()) << "the page's job has the code back";
    }
}

// The identification's request is the link's own: once the session is up the
// open page is back to its own requests, so a page with nothing to go on with
// counts a second fall's silence like the first and the link-lost page opens
// after as many attempts.
TEST(Connection, ASecondFallOnAPageCountsLikeTheFirst)
{
    BancoCollegamento b("QKS");
    prova::Parametri5Baud().Distanza_TP = 5000; // limit 3
    std::vector<int> tentativiAllApertura;
    b.programma.paginaPersa = [&, apro = b.programma.paginaPersa] {
        tentativiAllApertura.push_back(Tentativi());
        apro();
    };
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = CodiceDi(Pagina::T_MAP); // opened from the home page, polling its own list
    std::vector<int> aggancio;
    for (int caduta = 1; caduta <= 2; ++caduta) {
        EXPECT_EQ(CodiceRichiesta, -1) << "before fall " << caduta << ": nothing in flight but the page's own";
        const int prima = b.conta({0x81});
        b.ecu->setMute(true);
        ASSERT_TRUE(b.loop.runUntil([&] { return b.aperturePaginaPersa == caduta; }, 60000))
            << "fall " << caduta << " opens the link-lost page";
        aggancio.push_back(b.conta({0x81}) - prima);
        b.ecu->setMute(false);
        ASSERT_TRUE(b.connesso(10000)) << "the link comes back after fall " << caduta;
        ASSERT_FALSE(b.finestra.formAperte.contains(Pagina::OutAgganci)) << "the session closes the link-lost page";
    }
    EXPECT_EQ(aggancio[1], aggancio[0]) << "attempts made before the link-lost page opens";
    EXPECT_EQ(tentativiAllApertura, (std::vector<int>{3, 3}));
    EXPECT_EQ(CodicePagina, CodiceDi(Pagina::T_MAP));
}

// A page that has work to go on with still gets it, with the link's own
// request over.
TEST(Connection, ThePagesOwnContinuationFindsNothingInFlight)
{
    BancoCollegamento b("QKS");
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = CodiceDi(Pagina::T_MAP);
    int codiceAllaRipresa = 0;
    int riprese = 0;
    b.continuazione(CodicePagina, [&] {
        codiceAllaRipresa = CodiceRichiesta;
        ++riprese;
    });
    b.ecu->setMute(true);
    ASSERT_TRUE(b.loop.runUntil([] { return !CollegamentoAttivo(); }, 8000));
    b.ecu->setMute(false);
    ASSERT_TRUE(b.connesso(10000));
    EXPECT_EQ(riprese, 1);
    EXPECT_EQ(codiceAllaRipresa, -1);
}

TEST(Connection, TraceOfTheRvmEditionHoldsEveryFrameInOrder)
{
    BancoCollegamento b("QKS", "RVM");
    b.avvio();
    ASSERT_TRUE(b.connesso());
    b.loop.advance(600);
    ChiudoRegistroMessaggi();
    QFile f(QString::fromStdString((CartellaProgramma / "MESSAGGI.TXT").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList righe = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList frame;
    for (const QString& r : righe) {
        const auto parti = r.split(QStringLiteral(" - "));
        ASSERT_EQ(parti.size(), 2) << r.toStdString();
        frame << parti[1].left(8);
    }
    ASSERT_GE(frame.size(), 10);
    const QStringList attesi{"8191F181", "83F191C1", "8191F13E", "82F1917E", "8291F11A", "E4F1915A",
                             "8391F110", "82F19150", "8191F13E", "82F1917E"};
    EXPECT_EQ(frame.mid(0, 10), attesi);
}

TEST(LinkSettings, MissingFileIsCreatedWithTheDefaultsInOrder)
{
    BancoCollegamento b("");
    Parametri5BaudT r;
    r.Code_adresse = 0;
    LeggoParametriCinqueBaud(r, true);
    EXPECT_EQ(r.Code_adresse, 0x91);
    EXPECT_EQ(r.Synchro, 0x55);
    EXPECT_EQ(r.MotClef_1, 0xE9);
    EXPECT_EQ(r.MotClef_2, 0x8F);
    EXPECT_EQ(r.Distanza_TP, 500);
    EXPECT_EQ(r.Tempo_TP, 400);
    EXPECT_EQ(r.Tipo_Agg, 1);
    EXPECT_EQ(r.MsgSuccessivi, 0.0f);
    EXPECT_EQ(r.TempoAcqDati, 150);
    const auto chiavi = LeggoChiavi(FileCollegamento(), "5_BAUD");
    QStringList nomi;
    for (const auto& k : chiavi)
        nomi << k.first;
    EXPECT_EQ(nomi, (QStringList{"Code_adresse", "Synchro", "Tempo_Synchro", "MotClef_1", "Tempo_MotClef1", "MotClef_2",
                                 "Tempo_MotClef2", "Tempo_MotClef2Neg", "Tempo_CodeAdresseNeg", "Distanza_TP", "Tempo_TP",
                                 "Tipo_Agg", "MsgSuccessivi", "TempoAcqDati"}));
}

TEST(LinkSettings, ValuesReadAsTheFileHoldsThem)
{
    struct Caso {
        const char* chiave;
        const char* valore;
        std::function<double(const Parametri5BaudT&)> campo;
        double atteso;
    };
    auto tipo = [](const Parametri5BaudT& r) { return double(r.Tipo_Agg); };
    auto ind = [](const Parametri5BaudT& r) { return double(r.Code_adresse); };
    auto sync = [](const Parametri5BaudT& r) { return double(r.Tempo_Synchro); };
    auto p3 = [](const Parametri5BaudT& r) { return double(r.MsgSuccessivi); };
    auto dist = [](const Parametri5BaudT& r) { return double(r.Distanza_TP); };
    auto ttp = [](const Parametri5BaudT& r) { return double(r.Tempo_TP); };
    const Caso casi[] = {
        {"Tipo_Agg", "2", tipo, 0},        {"Tipo_Agg", "1.0", tipo, 1},     {"Tipo_Agg", "", tipo, 0},
        {"Tipo_Agg", "0", tipo, 0},        {"Code_adresse", "7", ind, 7},    {"Code_adresse", "G1", ind, 0},
        {"Code_adresse", "", ind, 0},      {"Code_adresse", "1FF", ind, 0x91}, {"Tempo_Synchro", "12abc", sync, 12},
        {"Tempo_Synchro", "2.5", sync, 2}, {"Tempo_Synchro", "3.5", sync, 4}, {"MsgSuccessivi", "20", p3, 0.02f},
        {"MsgSuccessivi", "abc", p3, 0},   {"Distanza_TP", "0", dist, 500},  {"Tempo_TP", "-5", ttp, 400},
        {"MsgSuccessivi", "1e99", p3, 0},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.chiave) + "=" + c.valore);
        BancoCollegamento b("");
        b.impostazione("5_baud", c.chiave, c.valore);
        Parametri5BaudT r;
        LeggoParametriCinqueBaud(r, true);
        EXPECT_FLOAT_EQ(float(c.campo(r)), float(c.atteso));
        // an existing file is never completed
        EXPECT_EQ(LeggoChiavi(FileCollegamento(), "5_BAUD").size(), 1);
    }
}

// A link settings file that cannot be trusted is told as damaged, with its
// name and the part that cannot be read: a garbage address would only show
// as an ECU that does not answer.
TEST(LinkSettings, ADamagedFileIsToldWithItsName)
{
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        const char* parte; // nullptr: sound
    };
    const Caso casi[] = {
        {"binary garbage", QByteArray("\x01\x9f\x00\xfe[5_BAUD]\x07" "Code_adresse=\x02", 27), "[5_BAUD]"},
        {"text without the section", "lorem ipsum\r\nCode_adresse=91\r\n", "[5_BAUD]"},
        {"an address that is no byte", "[5_BAUD]\r\nCode_adresse=G1\r\n", "Code_adresse"},
        {"an empty key byte", "[5_BAUD]\r\nCode_adresse=91\r\nMotClef_2=\r\n", "MotClef_2"},
        {"a time that is no number", "[5_BAUD]\r\nTempo_TP=abc\r\n", "Tempo_TP"},
        {"a sound file", "[5_BAUD]\r\nCode_adresse=33\r\nTempo_TP=400\r\nMsgSuccessivi=20\r\n", nullptr},
        {"a sound file with keys missing", "[5_BAUD]\r\nTipo_Agg=0\r\n", nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoCollegamento b("");
        std::filesystem::copy_file(std::filesystem::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG",
                                   CartellaProgramma / "ENGLISH.LFG");
        LinguaCorrente = QStringLiteral("ENGLISH");
        ASSERT_TRUE(writeFileWhole(FileCollegamento(), c.contenuto));
        const QString danno = DannoFileCollegamento();
        if (!c.parte) {
            EXPECT_TRUE(danno.isEmpty()) << danno.toStdString();
        } else {
            EXPECT_EQ(danno, LeggoTestoLingua("SEGNALAZIONI", "FILE_COLLEGAMENTO_DANNEGGIATO")
                                 .arg(QString::fromStdString(FileCollegamento().string()), c.parte));
        }
        EXPECT_EQ(readFileWhole(FileCollegamento()), c.contenuto); // read, never rewritten
        LinguaCorrente.clear();
    }
}

TEST(LinkSettings, IdleLimitFollowsTheTesterPresentInterval)
{
    const std::pair<int, int> casi[] = {{500, 30}, {400, 38}, {700, 21}, {10000, 2}, {10001, 1}, {30000, 1}, {0, 0}};
    for (auto [distanza, limite] : casi)
        EXPECT_EQ(LimiteTentativi(distanza), limite) << distanza;
}

// Attempts that never reach an identified session: each counts as a failed
// one, so the link-lost page opens and the link keeps trying meanwhile.
TEST(Connection, AttemptsThatNeverReachAnIdentifiedSessionOpenTheLinkLostPage)
{
    struct Caso {
        const char* nome;
        std::uint8_t sid;
        int lid; // -1: the whole service
        Bytes risposta;
    };
    Bytes corta{0x5A, 0x80};
    corta.resize(40, 0x30);
    const Caso casi[] = {
        {"StartCommunication refused", 0x81, -1, {0x7F, 0x81, 0x12}},
        {"identification refused", 0x1A, 0x80, {0x7F, 0x1A, 0x12}},
        {"identification pending, no later reply", 0x1A, 0x80, {0x7F, 0x1A, 0x78}},
        {"identification cut short", 0x1A, 0x80, corta},
        {"session answered with another mode", 0x10, -1, {0x50, 0x87}},
        {"session refused", 0x10, -1, {0x7F, 0x10, 0x12}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoCollegamento b("QKS");
        const Bytes r = c.risposta;
        auto servizio = [r](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return r; };
        if (c.lid < 0)
            b.ecu->setService(c.sid, servizio);
        else
            b.ecu->setService(c.sid, std::uint8_t(c.lid), servizio);
        b.avvio();
        EXPECT_TRUE(b.loop.runUntil([&] { return b.aperturePaginaPersa > 0; }, 120000));
        EXPECT_EQ(b.aperturePaginaPersa, 1);
        EXPECT_FALSE(CollegamentoAttivo());
        EXPECT_EQ(b.conta({0x81}), TentativiPerCollegamentoPerso) << "attempts made when the page opens";
    }
}


// A port that does not open says why: in a few words on the status line, with
// the system's reason on the link-lost page; once it opens the reason is gone.
TEST(Connection, APortThatDoesNotOpenShowsTheSystemsReason)
{
    BancoCollegamento b("QKS");
    const char* dati = std::getenv("GASECU_DATA_DIR");
    std::filesystem::copy_file(std::filesystem::path(dati ? dati : "data") / "ENGLISH.LFG",
                               CartellaProgramma / "ENGLISH.LFG");
    LinguaCorrente = QStringLiteral("ENGLISH");
    b.line.setOpenFails(true);
    b.avvio();
    ASSERT_TRUE(b.loop.runUntil([&] { return b.aperturePaginaPersa > 0; }, 60000));
    const QString perche = QString::fromStdString(prova::Stato().StatoPorta->errorText());
    ASSERT_FALSE(perche.isEmpty());
    ASSERT_FALSE(TestoErrorePortaBreve().isEmpty());
    EXPECT_TRUE(TestoStato(FinestraPrincipale::Campo::Segnalazione).endsWith(TestoErrorePortaBreve()))
        << TestoStato(FinestraPrincipale::Campo::Segnalazione).toStdString();
    EXPECT_TRUE(TestoOutAgganci().contains(perche));
    EXPECT_TRUE(TestoOutAgganci().contains(TestoSegnalazione(QStringLiteral("SEGNALAZIONE_PORTA"))));

    b.line.setOpenFails(false);
    ASSERT_TRUE(b.connesso(10000));
    EXPECT_FALSE(TestoOutAgganci().contains(perche));
    LinguaCorrente.clear();
}

// A port name longer than a setting holds opens no port (the default would
// be another port) and says why where the fitter looks: the status line in a
// few words, the link-lost page with the settings file named.
TEST(Connection, APortSettingTooLongOpensNoPortAndSaysWhy)
{
    BancoCollegamento b("QKS");
    const char* dati = std::getenv("GASECU_DATA_DIR");
    std::filesystem::copy_file(std::filesystem::path(dati ? dati : "data") / "ENGLISH.LFG",
                               CartellaProgramma / "ENGLISH.LFG");
    LinguaCorrente = QStringLiteral("ENGLISH");
    const std::filesystem::path file = FileImpostazioni();
    ASSERT_TRUE(writeFileWhole(file, "[SERIALE]\r\nPORTA=/dev/" + QByteArray(300, 'k') + "\r\n"));
    b.avvio();
    ASSERT_TRUE(b.loop.runUntil([&] { return b.aperturePaginaPersa > 0; }, 60000));
    EXPECT_FALSE(CollegamentoAttivo());
    ASSERT_TRUE(prova::Stato().StatoPorta);
    EXPECT_FALSE(prova::Stato().StatoPorta->isOpen());
    const QString atteso = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("PORTA_TROPPO_LUNGA"))
                               .arg(QStringLiteral("305"), QStringLiteral("254"), QString::fromStdString(file.string()));
    ASSERT_TRUE(atteso.contains(QString::fromStdString(file.string())));
    const QString breve = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("PORTA_TROPPO_LUNGA_BREVE"));
    ASSERT_FALSE(breve.isEmpty());
    EXPECT_TRUE(TestoStato(FinestraPrincipale::Campo::Segnalazione).endsWith(breve))
        << TestoStato(FinestraPrincipale::Campo::Segnalazione).toStdString();
    EXPECT_TRUE(TestoOutAgganci().contains(atteso)) << TestoOutAgganci().toStdString();
    LinguaCorrente.clear();
}

// The pause between messages during the fast initialisation never goes below
// 150 ms, a longer setting holds, and one too long for a pause is no pause.
TEST(Connection, FastInitPauseHasItsFloor)
{
    const std::pair<const char*, float> casi[] = {{"0", 0.15f}, {"100", 0.15f}, {"300", 0.30f}, {"1e99", 0.15f}};
    for (const auto& [valore, attesa] : casi) {
        SCOPED_TRACE(valore);
        BancoCollegamento b("QKS");
        b.impostazione("5_BAUD", "MsgSuccessivi", valore);
        b.avvio();
        ASSERT_TRUE(b.loop.runUntil([&] { return b.conta({0x3E}) > 0; }, 3000));
        EXPECT_FLOAT_EQ(Parametri5Baud().MsgSuccessivi, attesa);
        // the tester's TesterPresent starts no earlier than the pause after the ECU's reply
        std::int64_t fineRisposta = -1, inizioRichiesta = -1;
        for (const auto& w : b.line.wire()) {
            if (!w.fromTester)
                fineRisposta = w.atMicros;
            else if (fineRisposta >= 0) {
                inizioRichiesta = w.atMicros - SimulatedLine::byteMicros(w.baud);
                break;
            }
        }
        ASSERT_GE(inizioRichiesta, 0);
        EXPECT_GE((inizioRichiesta - fineRisposta) / 1000.0, attesa * 1000.0 - 0.5);
    }
}

// The session request after a 5-baud initialisation, by edition.
TEST(Connection, FiveBaudSessionRequestFollowsTheEdition)
{
    const std::pair<const char*, Bytes> casi[] = {{"", {0x10, 0x86, 0x02}}, {"10400", {0x10, 0x81, 0x02}}};
    for (const auto& [edizione, attesa] : casi) {
        SCOPED_TRACE(edizione);
        BancoCollegamento b("QKS", QString::fromLatin1(edizione));
        prova::Parametri5Baud().Tipo_Agg = 0;
        b.avvio();
        const Bytes altra = attesa[1] == 0x86 ? Bytes{0x10, 0x81, 0x02} : Bytes{0x10, 0x86, 0x02};
        EXPECT_TRUE(b.loop.runUntil([&, &attesa = attesa] { return b.conta(attesa) > 0; }, 5000));
        EXPECT_EQ(b.conta(altra), 0);
    }
}

// A noisy line: at 1 % of the ECU's bytes lost the link keeps coming back by
// itself (a run of failed attempts may open the link-lost page, which goes
// again with the link); at 5 % the attempts fail in a row and the link-lost
// page opens while the status line counts the failed attempts.
TEST(Connection, NoisyLineRecoversAtOnePercentAndReportsTheLossAtFive)
{
    const struct {
        double tasso;
        bool paginaPersa;
    } casi[] = {{0.01, false}, {0.05, true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tasso);
        BancoCollegamento b("QKS");
        b.avvio();
        ASSERT_TRUE(b.connesso());
        b.line.setPeerDropRate(c.tasso, 7);
        int cadute = 0, ritorni = 0;
        bool su = true;
        QString statoAllApertura;
        for (int t = 0; t < 120000; t += 20) {
            const int aperture = b.aperturePaginaPersa;
            b.loop.advance(20);
            if (aperture == 0 && b.aperturePaginaPersa > 0)
                statoAllApertura = b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione);
            const bool ora = CollegamentoAttivo() && prova::Stato().IdentificazioneRicevuta;
            cadute += su && !ora;
            ritorni += !su && ora;
            su = ora;
        }
        if (c.paginaPersa) {
            EXPECT_GE(b.aperturePaginaPersa, 1);
            EXPECT_TRUE(statoAllApertura.contains(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(NonCollegatoPrima()) + QStringLiteral("\\d+"))))
                << statoAllApertura.toStdString();
        } else {
            EXPECT_GE(cadute, 3);
            EXPECT_GE(ritorni, cadute - 1);
            if (su) {
                EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::OutAgganci));
            }
        }
    }
}
