/*
 * Feeds hand-built A8 and A9 replies to the two acquisition block decoders and compares the texts
 * they leave in the channel slots. The fixture first sets the channel list, the OBD source and the
 * two configuration words; the decoder then reads the reply against them and writes the current
 * sample, the OBD trims, the fault count and the gas thresholds. All of that is shared state, so a
 * test changes a setting before it decodes and the fixture puts its own settings back.
 */
#include "live_fixture.h"

#include "ident/diagnosis.h"
#include "live/acquisition_blocks.h"
#include "live/views.h"

namespace gasecu::test {
namespace {

// The OBD relay's side as the calibration pages see it: every trim relayed.
struct ObdRelay : SorgenteOBD {
    // A bit for each of the four trims: 0x0F relays OBD channels 3 to 6, 0x01 | 0x04 just 3 and 5.
    int correttori = 0x0F;
    int correttoriRichiesti() const override { return correttori; }
};

struct BlocchiAcquisizione : StatoVivoPulito {
    ObdRelay obd;
    void SetUp() override
    {
        StatoVivoPulito::SetUp();
        ImpostoSorgenteOBD(&obd);
        // the calibration pages' list: the A8 group from 0, the A9 group from 23
        ImpostoCanaliRichiesti({{24, 0},  {21, 0},  {22, 0},  {6, 0},   {1, 0},   {7, 0},   {8, 0},   {4, 0},
                                {5, 0},   {27, 0},  {31, 0},  {39, 0},  {38, 0},  {40, 0},  {46, 0},  {104, 0},
                                {103, 0}, {106, 0}, {105, 0}, {200, 0}, {14, 0},  {28, 0},  {29, 0},  {23, 0},
                                {42, 0},  {43, 0},  {44, 0},  {45, 0},  {2, 0}});
        ImmagineParametri.ParametriCC[1].Valore = 0;
        // Tells which sensors are fitted: 32 is the second probe, 8 and 16 cover the first probe
        // and the petrol pressure.
        ImmagineParametri.ParametriCC[2].Valore = 8 | 16 | 32;
        AzzeroConteggiDiagnosi();
    }
    void TearDown() override
    {
        // The source is a pointer to a member of the fixture, so it has to be withdrawn before the
        // fixture is destroyed.
        ImpostoSorgenteOBD(nullptr);
        ImmagineParametri.ParametriCC[1].Valore = 0;
        ImmagineParametri.ParametriCC[2].Valore = 0;
        StatoVivoPulito::TearDown();
    }
    static QString Obd(int k) { return Campione[0].ValoreOBD[std::size_t(MappaPosizioniOBD[std::size_t(k)])]; }
};

// An A8 block; `qb` bytes of QB (0 ends it after the fault count, -1 before it).
Bytes BloccoA8(long pressione = 3500, int qb = 4, std::initializer_list<int> correttori = {0x80, 0xC0, 0x00, 0xFF})
{
    Bytes r = Blocco(0xA8, {{3, 1},    {1, 1},    {200, 1},  {3000, 2}, {350, 2},  {625, 2},  {750, 2},
                            {450, 2},  {0xFFFE, 2}, {pressione, 2}, {0xFFF6, 2}, {900, 2}, {1250, 2}, {1013, 2},
                            {0x0F, 1}});
    for (int c : correttori)
        r.push_back(std::uint8_t(c));
    if (qb >= 0)
        r.push_back(4); // fault count
    if (qb == 4)
        for (std::uint8_t b : {0x00, 0x28, 0x00, 0x00})
            r.push_back(b); // 10240 / 1024
    else if (qb == 2)
        for (std::uint8_t b : {0x40, 0x01})
            r.push_back(b); // 0x0140 / 32
    return r;
}

// Raw 625 is 5.00 ms at 8 microseconds a step, and 0xFFFE reads as the signed value -2. The duty
// cycles are computed: 5 ms of the 40 ms that two revolutions take at 3000 rpm is 12.5 percent, 6
// ms is 15.0.
TEST_F(BlocchiAcquisizione, EngineBlockFieldsInOrder)
{
    InterpretoBloccoAcquisizione(BloccoA8());
    const std::pair<int, const char*> attesi[] = {
        {can::STATOAUTOMAPPA, "       3"}, {can::STATOCOM, "       1"}, {can::STATOALIM, "     200"},
        {can::GIRI, "    3000"},           {can::MAP, "     350"},    {can::TONINJB, "    5.00"},
        {can::TONINJG, "    6.00"},        {can::Lambda1, "     450"},  {can::Lambda2, "      -2"},
        {can::PRESSBENZINA, "    3500"},   {can::DELTAPORTATA, "   65526"}, // raw in this block
        {can::MAPMASSIMA, "     900"},     {can::TONINJBMASSIMO, "   10.00"}, {can::PRESSIONEBAROMETRICA, "    1013"},
        {can::STATOINIETTORI, "      15"}, {can::QB, " 10.0000"},   {can::DCINJB, "    12.5"},
        {can::DCINJG, "    15.0"},
    };
    for (const auto& [c, t] : attesi)
        EXPECT_EQ(Slot(c), QString::fromLatin1(t)) << c;
    // trims of OBD channels 4, 3, 6, 5 in block order
    EXPECT_EQ(Obd(4), QStringLiteral("       0"));
    // A trim byte is centred on 0x80 and scaled to percent: (0xC0 - 128) * 100 / 128 = 50, 0x00
    // gives -100, and 0xFF gives 99.2, shown as 99.
    EXPECT_EQ(Obd(3), QStringLiteral("      50"));
    EXPECT_EQ(Obd(6), QStringLiteral("    -100"));
    EXPECT_EQ(Obd(5), QStringLiteral("      99"));
    EXPECT_EQ(ConteggioErrori, 4);
}

// A hidden trim's byte is still stepped over: channel 3 reads its 0xC0 although channel 4 ahead of
// it is not relayed. Decoding again with the sensor word at 0 replaces the earlier texts with
// dashes.
TEST_F(BlocchiAcquisizione, UnfittedSensorsAndUnrelayedTrimsShowDashes)
{
    ImmagineParametri.ParametriCC[2].Valore = 16 | 8; // no second probe
    obd.correttori = 0x01 | 0x04;                     // OBD channels 3 and 5 only
    InterpretoBloccoAcquisizione(BloccoA8());
    EXPECT_EQ(Slot(can::Lambda1), QStringLiteral("     450"));
    EXPECT_EQ(Slot(can::Lambda2), TestoMancante);
    EXPECT_EQ(Slot(can::PRESSBENZINA), QStringLiteral("    3500")); // still from its own bytes
    EXPECT_EQ(Obd(3), QStringLiteral("      50"));
    EXPECT_EQ(Obd(4), TestoMancante);
    EXPECT_EQ(Obd(6), TestoMancante);
    ImmagineParametri.ParametriCC[2].Valore = 0;
    InterpretoBloccoAcquisizione(BloccoA8());
    EXPECT_EQ(Slot(can::Lambda1), TestoMancante);
    EXPECT_EQ(Slot(can::PRESSBENZINA), TestoMancante);
}

// 0xFF9C is -100 as a signed 16-bit value, shown as -10.0 on a DJX. QB comes to 10.0000 from
// either form, 10240 / 1024 in four bytes or 320 / 32 in two.
TEST_F(BlocchiAcquisizione, PetrolPressureAndQuantityVectors)
{
    struct Caso {
        const char* nome;
        long pressione;
        bool djx;
        int qb;
        const char* attesaPressione;
        const char* attesoQB;
    };
    const Caso casi[] = {
        {"negative pressure", 0xFF9C, false, 4, "    -100", " 10.0000"},
        {"on a DJX in tenths", 0xFF9C, true, 4, "   -10.0", " 10.0000"},
        {"0x8000 is the lowest signed value", 0x8000, false, 2, "  -32768", " 10.0000"},
        {"QB in two bytes", 3500, false, 2, "    3500", " 10.0000"},
        {"no QB", 3500, false, 0, "    3500", "--------"},
    };
    for (const auto& c : casi) {
        ConfigurazioneCentralina.TipoCentralina = c.djx ? QStringLiteral("DJX") : QStringLiteral("QKS");
        ImpostoFormatoPressioneBenzina(c.djx);
        InterpretoBloccoAcquisizione(BloccoA8(c.pressione, c.qb));
        EXPECT_EQ(Slot(can::PRESSBENZINA), QString::fromLatin1(c.attesaPressione)) << c.nome;
        EXPECT_EQ(Slot(can::QB), QString::fromLatin1(c.attesoQB)) << c.nome;
    }
}

// With -1 the block ends before the fault count, which keeps its reset value -1; with 0 it ends
// right after, so the count is read although QB is missing.
TEST_F(BlocchiAcquisizione, FaultCountOnlyWhenItsByteIsThere)
{
    InterpretoBloccoAcquisizione(BloccoA8(3500, -1));
    EXPECT_EQ(ConteggioErrori, -1);
    EXPECT_EQ(Slot(can::QB), TestoMancante);
    InterpretoBloccoAcquisizione(BloccoA8(3500, 0));
    EXPECT_EQ(ConteggioErrori, 4);
}

// With 8 in this word the injection is measured against one revolution: 5 ms of 20 ms is 25
// percent, twice the 12.5 of the default setting.
TEST_F(BlocchiAcquisizione, DutyCycleDivisorFromTheConfigurationWord)
{
    ImmagineParametri.ParametriCC[1].Valore = 8;
    InterpretoBloccoAcquisizione(BloccoA8());
    EXPECT_EQ(Slot(can::DCINJB), QStringLiteral("    25.0"));
}

// The A8 layout does not follow the channel list. Fields without a slot are stepped over, so QB at
// the block's end still reads right with just two channels listed.
TEST_F(BlocchiAcquisizione, ChannelWithoutSlotIsSkipped)
{
    ImpostoCanaliRichiesti({{can::GIRI, 0}, {can::QB, 0}});
    InterpretoBloccoAcquisizione(BloccoA8());
    EXPECT_EQ(Slot(can::GIRI), QStringLiteral("    3000"));
    EXPECT_EQ(Slot(can::QB), QStringLiteral(" 10.0000"));
}

TEST_F(BlocchiAcquisizione, ConditionsBlockSharesAndThresholds)
{
    struct Caso {
        const char* nome;
        int acqua, sogliaAcqua, tempo, sogliaTempo;
        const char* quotaAcqua;
        const char* quotaTempo;
    };
    // raw 601 is 79.7 degrees, 584 60.1, 0 below -40; 558 31.1
    const Caso casi[] = {
        {"over the threshold", 601, 584, 30, 20, "   100.0", "     100"},
        {"below", 558, 584, 10, 20, "    71.1", "      50"},
        {"threshold at or under -40", 601, 0, 30, 0, "     0.0", "       0"},
    };
    for (const auto& c : casi) {
        InterpretoBloccoAcquisizioneTemperature(Blocco(
            0xA9, {{c.acqua, 2}, {c.sogliaAcqua, 2}, {c.tempo, 2}, {c.sogliaTempo, 2}, {0xFF9C, 2}, {800, 2}, {558, 2}, {584, 2}}));
        EXPECT_EQ(Slot(can::QUOTATEMPACQUA), QString::fromLatin1(c.quotaAcqua)) << c.nome;
        EXPECT_EQ(Slot(can::QUOTATEMPOACCENSIONE), QString::fromLatin1(c.quotaTempo)) << c.nome;
        EXPECT_EQ(Slot(can::DELTAPRESSIONE), QStringLiteral("    -100")) << c.nome;
        EXPECT_EQ(Slot(can::TEMPGAS), QStringLiteral("    31.1")) << c.nome;
        EXPECT_EQ(SoglieGas.SogliaTempoAccensione.Valore, c.sogliaTempo) << c.nome;
    }
    EXPECT_EQ(SoglieGas.SogliaDeltaPressione.Valore, 800);
    EXPECT_NEAR(SoglieGas.SogliaTemperaturaGas.Valore, 584.0 * 584 / 1024 - 273, 1e-9);
}

// Both blocks at every length from their service and local id to their whole,
// each cut reply a buffer of its own size: the decoders read the bytes there
// and nothing past them (the sanitizers see any byte more).
TEST_F(BlocchiAcquisizione, EveryLengthReadsOnlyTheBytesThere)
{
    const struct {
        const char* nome;
        Bytes intero;
        void (*decodifico)(const Bytes&);
    } blocchi[] = {
        {"A8", BloccoA8(), InterpretoBloccoAcquisizione},
        {"A9", Blocco(0xA9, {{601, 2}, {584, 2}, {30, 2}, {20, 2}, {0xFF9C, 2}, {800, 2}, {558, 2}, {584, 2}}),
         InterpretoBloccoAcquisizioneTemperature},
    };
    for (const auto& b : blocchi)
        for (std::size_t l = 2; l <= b.intero.size(); ++l) {
            SCOPED_TRACE(::testing::Message() << b.nome << " of " << l << " bytes");
            // Copied rather than shrunk with resize(), which would keep the longer allocation and
            // could hide a read past the cut.
            const Bytes r(b.intero.begin(), b.intero.begin() + std::ptrdiff_t(l));
            EXPECT_NO_THROW(b.decodifico(r));
        }
}

} // namespace
} // namespace gasecu::test
