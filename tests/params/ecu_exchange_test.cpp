/*
 * Runs the program's link against a simulated ECU on a virtual loop and checks whole exchanges
 * rather than single replies. The bench connects, registers the parameter handlers and clears the
 * line record, and each test then starts a chain and lets the loop turn until the page reports its
 * end. The results are judged from three sides: the frames and times on the wire, the blocks in
 * the simulated memory, and the image or file on the program's side. Pauses between messages are
 * part of what is tested, so times are compared in microseconds of the loop's clock.
 */
#include "params_bench.h"
#include "link/core/prova.h"

#include "mapfiles/map_image.h"
#include "params/builders.h"
#include "params/map_read.h"
#include "platform/files.h"
#include "sim/ecu_memory.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// The program's link connected to a simulated ECU that keeps its blocks.
struct BancoEcu : BancoParametri {
    sim::MemoriaEcu memoria;
    // True once the connection has sent a frame that starts with 0x10.
    bool sessione = false;
    BancoEcu() : BancoParametri("QKS")
    {
        // The memory has to be in place before the link starts, so that the connection already
        // talks to it.
        memoria.installo(*ecu);
        avvio();
        EXPECT_TRUE(connesso());
        for (const auto& r : richieste())
            if (!r.empty() && r[0] == 0x10)
                sessione = true;
        // 0.06 s, the 60 ms that the tests below look for between messages.
        ImpostoPausaMessaggi(0.06f);
        RegistroGestoriParametri();
        // Drops the frames of the connection, so that each test counts only its own.
        line.clearRecords();
    }
    // Frames on the wire, with the time each ended, tester's only.
    std::vector<std::pair<std::int64_t, Bytes>> frameTester() const
    {
        std::vector<std::pair<std::int64_t, Bytes>> out;
        Bytes corrente;
        std::int64_t fine = 0;
        for (const auto& w : line.wire()) {
            if (!w.fromTester)
                continue;
            corrente.push_back(w.byte);
            fine = w.atMicros;
            // The low seven bits of the first byte give the data length; three header bytes and a
            // checksum make the other four. A frame with 2 data bytes is complete at 6, and the
            // time of its last byte is the time the frame ended.
            if (corrente.size() >= 4 && corrente.size() == std::size_t((corrente[0] & 0x7F) + 4)) {
                out.emplace_back(fine, Bytes(corrente.begin() + 3, corrente.end() - 1));
                corrente.clear();
            }
        }
        return out;
    }
};

// A 10 ms timer of the loop: the longest it went without turning, and whether
// a pause of a chain was under way at one of its ticks.
struct Battito {
    VirtualLoop& loop;
    std::unique_ptr<Timer> timer;
    std::int64_t ultimo;
    std::int64_t massimo = 0;
    int tickInPausa = 0;
    explicit Battito(VirtualLoop& l) : loop(l), timer(l.createTimer()), ultimo(l.monotonicMicros())
    {
        timer->setInterval(10);
        // The handler keeps a pointer to this object, so a Battito must stay where it was built
        // while its timer runs.
        timer->setHandler([this] {
            const std::int64_t ora = loop.monotonicMicros();
            massimo = std::max(massimo, ora - ultimo);
            ultimo = ora;
            if (PausaInCorso())
                ++tickInPausa;
        });
        timer->setEnabled(true);
    }
};

} // namespace

TEST(EcuExchange, MapReadPausesBetweenPartsOnTheLoop)
{
    BancoEcu b;
    Battito battito(b.loop);
    CodicePagina = 21;
    PreparoMessaggio({0x3B, 0xCE, 0x00}, 900, 2000, 100);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.pagine.contiene(QStringLiteral("mappa UpLoad")); }, 60000));
    // 80 parts, each after P3 (60 ms): the loop turned all through them
    EXPECT_LE(battito.massimo, 15'000);
    // A 60 ms pause has room for about six ticks; asking for four in each of the 80 parts, 320 in
    // all, leaves a margin.
    EXPECT_GE(battito.tickInPausa, 80 * 4);
    int letture = 0;
    for (const auto& f : b.frameTester())
        if (f.second.size() == 6 && f.second[0] == 0x21 && f.second[1] == 0xF0)
            ++letture;
    EXPECT_EQ(letture, 80);
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_FALSE(PausaInCorso());
}

TEST(EcuExchange, WriteQueueGoesOutEntryByEntryAndReadsBack)
{
    BancoEcu b;
    CodicePagina = 10;
    auto& im = ImmagineParametri;
    for (int f = 1; f <= 7; ++f)
        im.ParametriCC[f].Valore = f;
    // A negative fraction and a scaled value, so that sign and scaling are part of the round trip.
    im.ParametriCC[4].Valore = -0.5;
    im.ParametriCC[7].Valore = 2.0;
    for (int k = 0; k < 16; ++k)
        im.CurvaOL[k].Valore = 60 + 5 * k;
    im.FlagOL.Valore = 0x0D; // bit 0 as the strategy record says
    im.StrategiaOL.Valore = 1;
    im.PercentualeOL.Valore = 50;
    im.C6[0].Valore = 1234; // C6 written as the installation page would
    prova::CodaScrittura() = ListaRichieste{};
    // Puts CC in place 0 without sending. The next call adds DB in place 1 and starts the queue,
    // so the order of the two calls matters.
    PreparoScritturaBloccoCC(Valori::Correnti, 0, Invio::SoloCoda, 421);
    PreparoBloccoDB(421, Valori::Correnti, 1, Invio::Avvio);
    // Taken before the exchange, while the image still holds the values to be written.
    const Bytes ccAtteso = DatiBloccoCC(true);
    const Bytes dbAtteso = DatiBloccoDB(true);

    ASSERT_TRUE(b.loop.runUntil([&] { return b.pagine.chiusa(false); }, 5000));
    const auto frame = b.frameTester();
    std::vector<std::pair<std::int64_t, Bytes>> scritture;
    for (const auto& f : frame)
        if (f.second[0] == 0x3B)
            scritture.push_back(f);
    ASSERT_EQ(scritture.size(), 2u);
    EXPECT_EQ(scritture[0].second[1], 0xCC);
    EXPECT_EQ(scritture[1].second[1], 0xDB);
    // P3 lies between the acknowledgement of the first and the second write.
    std::int64_t ack = 0;
    // The last ECU byte between the two writes is the end of the acknowledgement, and the pause is
    // measured from there.
    for (const auto& w : b.line.wire())
        if (!w.fromTester && w.atMicros > scritture[0].first && w.atMicros < scritture[1].first)
            ack = w.atMicros;
    EXPECT_GE(scritture[1].first - ack, 60'000);
    ASSERT_NE(b.memoria.blocco(0xCC), nullptr);
    EXPECT_EQ(*b.memoria.blocco(0xCC), ccAtteso);
    EXPECT_EQ(*b.memoria.blocco(0xDB), dbAtteso);

    // Read back: the same record values.
    const auto prima = [&] {
        std::vector<double> v;
        for (int f = 1; f <= 7; ++f)
            v.push_back(im.ParametriCC[f].Valore);
        for (int f = 1; f <= 18; ++f)
            v.push_back(im.ParametriDB[f].Valore);
        v.push_back(im.StrategiaOL.Valore);
        return v;
    }();
    // Clears the image, so that the values compared at the end can only have come back from the
    // ECU.
    AzzeroValoriParametri();
    ImpostoDescrittori();
    prova::ListaLettura() = ListaRichieste{};
    prova::ListaLettura().Messaggio[0] = {0x21, 0xCC};
    prova::ListaLettura().Messaggio[1] = {0x21, 0xDB};
    for (int i = 0; i < 2; ++i) {
        prova::ListaLettura().Codice[std::size_t(i)] = 420;
        prova::ListaLettura().Timeout[std::size_t(i)] = 2000;
    }
    prova::ListaLettura().Indice = 0;
    // Forgets earlier calls, or the wait below could be satisfied by one made before the read.
    b.pagine.chiamate.clear();
    CodicePagina = 10; // the installation page open again
    ASSERT_TRUE(b.loop.runUntil([&] { return b.pagine.contiene(QStringLiteral("abilito T_Impianto 1")); }, 5000));
    std::vector<double> dopo;
    for (int f = 1; f <= 7; ++f)
        dopo.push_back(im.ParametriCC[f].Valore);
    for (int f = 1; f <= 18; ++f)
        dopo.push_back(im.ParametriDB[f].Valore);
    dopo.push_back(im.StrategiaOL.Valore);
    EXPECT_EQ(dopo, prima);
}

TEST(EcuExchange, MapReadWritesTheWholeImage)
{
    BancoEcu b;
    // The factor is odd, so the products stay distinct even after wrapping at 16 bits, and a
    // misplaced word would show.
    for (int i = 0; i < sim::MemoriaEcu::ParoleMappa; ++i)
        b.memoria.mappa[std::size_t(i)] = std::uint16_t(i * 37);
    b.memoria.mappa[9] = 0x8000;
    b.memoria.mappa[99] = 0xFFFF;
    b.memoria.mappa[484] = 0xFFFF; // record 485: unsigned
    CodicePagina = 21;
    // The save page's mode write starts the read.
    PreparoMessaggio({0x3B, 0xCE, 0x00}, 900, 2000, 100);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.pagine.contiene(QStringLiteral("mappa UpLoad")); }, 60000));
    int letture = 0;
    for (const auto& f : b.frameTester())
        if (f.second.size() == 6 && f.second[0] == 0x21 && f.second[1] == 0xF0)
            ++letture;
    EXPECT_EQ(letture, 80);
    const auto file = readFileWhole(PercorsoImmagineMappa());
    ASSERT_TRUE(file.has_value());
    // 4000 records of eight bytes: six characters, a carriage return and a line feed.
    ASSERT_EQ(file->size(), 32000);
    for (int n = 1; n <= 4000; ++n) {
        const QByteArray rec = file->mid((n - 1) * 8, 8);
        const std::uint16_t w = b.memoria.mappa[std::size_t(n - 1)];
        // Record 2 is written as 0 whatever the ECU holds there.
        const long long atteso = n == 2 ? 0 : ValoreParolaMappa(n, w);
        ASSERT_EQ(rec, TestoRecordMappa(atteso) + "\r\n") << "record " << n;
    }
    EXPECT_EQ(file->mid(9 * 8, 6), QByteArray("-32768"));
    EXPECT_EQ(file->mid(99 * 8, 6), QByteArray("-00001"));
    EXPECT_EQ(file->mid(484 * 8, 6), QByteArray("065535"));
    EXPECT_EQ(CodiceRichiesta, -1);
}

TEST(EcuExchange, ShortChunkFailsTheReadAndKeepsTheEarlierImage)
{
    BancoEcu b;
    const QByteArray vecchia = CreoImmagineMappa(std::vector<std::uint16_t>(4000, 7));
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), vecchia));
    // The tenth part comes back short. Nine good parts before it show that a partial read must not
    // reach the file.
    b.memoria.guastoLetturaMappa(10, sim::Fault{sim::Fault::Short, 0, 0, {}, 2});
    CodicePagina = 21;
    PreparoMessaggio({0x3B, 0xCE, 0x00}, 900, 2000, 100);
    // There is no final event to wait for, so the clock is moved on far enough for further reads
    // to show up if the chain went on.
    b.loop.advance(6000);
    int letture = 0;
    for (const auto& f : b.frameTester())
        if (f.second.size() == 6 && f.second[0] == 0x21 && f.second[1] == 0xF0)
            ++letture;
    EXPECT_EQ(letture, 10);
    EXPECT_FALSE(b.pagine.contiene(QStringLiteral("mappa UpLoad")));
    // The image must be replaced whole or not at all: byte for byte the earlier file is still
    // there.
    EXPECT_EQ(readFileWhole(PercorsoImmagineMappa()), std::optional<QByteArray>(vecchia));
    EXPECT_FALSE(MappeLette);
}
