/*
 * Checks how a live data reply becomes channel texts. The requested channel list gives the order
 * in which the decoder takes bytes from the reply; computed channels in it take none and use
 * values decoded earlier. Results land in the current sample, with the ECU's time stamp and the
 * fault count kept apart from the texts. The first tests call the decoder directly, the last ones
 * go through the reply dispatcher, which needs the live handlers registered and the page code set.
 */
#include "live_fixture.h"

#include "ident/diagnosis.h"

namespace gasecu::test {
namespace {

using Decodifica = StatoVivoPulito;

// The live page's block as an ECU with every sensor fitted sends it; `meno`
// bytes cut from its end.
Bytes BloccoPaginaVivo(int abilSensori = 312, int meno = 0)
{
    Bytes r = Blocco(0xA1, {{abilSensori, 2}, {0, 1},     {1, 1},     {200, 1},  {1013, 2}, {300, 2},   {558, 2},
                            {558, 2},         {7, 2},     {500, 2},   {625, 2},  {750, 2},  {3000, 2},  {450, 2},
                            {0xFFFF, 2},      {3500, 2},  {13800, 2}, {1024, 2}, {1126, 2}, {5, 1},     {0x0140, 2},
                            {3, 1},           {1000, 2},  {1024, 2}});
    // The subtraction is unsigned, so meno may not exceed the 45 bytes of the full block.
    r.resize(r.size() - std::size_t(meno));
    return r;
}

TEST_F(Decodifica, LivePageListFillsEverySlotOfAFullBlock)
{
    ImpostoListaPaginaVivo(false);
    for (auto& t : Campione[0].ValoreCanale)
        t = QStringLiteral("old");
    const Bytes r = BloccoPaginaVivo();
    ASSERT_EQ(r.size(), 45u);
    AzzeroConteggiDiagnosi();
    InterpretoListaCanali(r);
    // The first 21 texts follow the block's fields. The next three are computed: 5 of 40 ms is
    // 12.5 percent, 6 of 40 ms is 15.0, and 1013 - 300 is 713. Slots 24 and 25 keep their old text
    // because the fault count and the stamp go to ConteggioErrori and DeltaTempo. The last field's
    // 1024 is the zero of its scale.
    const char* attesi[27] = {"     312", "       0", "       1", "     200", "    1013", "     300", "    31.1",
                              "    31.1", "       7", "     500", "    5.00", "    6.00", "    3000", "     450",
                              "      -1", "    3500", "   13800", "    5000", "      10", "       5", "   10.00",
                              "    12.5", "    15.0", "     713", "old",      "old",      "       0"};
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(Campione[0].ValoreCanale[std::size_t(k)], QString::fromLatin1(attesi[k])) << "slot " << k;
    EXPECT_EQ(Campione[0].DeltaTempo, 0); // the first stamp after a reset
    EXPECT_EQ(Campione[1].DeltaTempo, 1.0);
    EXPECT_EQ(ConteggioErrori, 3);
}

// The last field is two bytes wide; with one of them missing, the half that is there is not shown
// as a value.
TEST_F(Decodifica, OneByteShortLeavesDeltaportataWithoutItsValue)
{
    ImpostoListaPaginaVivo(false);
    InterpretoListaCanali(BloccoPaginaVivo(312, 1));
    EXPECT_EQ(Slot(can::DELTAPORTATA), TestoMancante);
    EXPECT_EQ(Slot(can::DELTAP), QStringLiteral("     713"));
    EXPECT_EQ(Campione[1].DeltaTempo, 1.0); // the stamp was still whole
}

// Cutting 37 of 45 bytes leaves 8: two header bytes, two of ABILSENS, three single-byte fields and
// one byte of P1. A computed channel shows dashes when an operand is missing: DELTAP lacks P1 and
// MAP, DCINJB the injection time and engine speed.
TEST_F(Decodifica, ShortBlockGivesDashesAndDerivedChannelsFollow)
{
    ImpostoListaPaginaVivo(false);
    // ends inside P1: P1, MAP and everything after have no value
    InterpretoListaCanali(BloccoPaginaVivo(312, 45 - 8));
    EXPECT_EQ(Slot(can::STATOALIM), QStringLiteral("     200"));
    EXPECT_EQ(Slot(can::P1), TestoMancante);
    EXPECT_EQ(Slot(can::QB), TestoMancante);
    EXPECT_EQ(Slot(can::DELTAP), TestoMancante);
    EXPECT_EQ(Slot(can::DCINJB), TestoMancante);
    EXPECT_EQ(Campione[1].DeltaTempo, -1); // no stamp: nothing changes
}

struct CasoSensori {
    int abilSensori;
    bool lambda1, lambda2, benzina, acqua;
};

TEST_F(Decodifica, FittedSensorMaskHidesTheUnfittedInBothOrders)
{
    // 312 is 256 + 32 + 16 + 8, which shows all four checked channels. 16 alone leaves the first
    // probe, 32 belongs to the second, and 8 and 256 together cover petrol pressure and water
    // temperature.
    const CasoSensori casi[] = {
        {16, true, false, false, false},
        {312, true, true, true, true},
        {8 | 256, false, false, true, true},
        {0, false, false, false, false},
    };
    for (const auto& c : casi) {
        // the block order of the live page: ABILSENS first
        ImpostoListaPaginaVivo(false);
        InterpretoListaCanali(BloccoPaginaVivo(c.abilSensori));
        EXPECT_EQ(Slot(can::Lambda1) != TestoMancante, c.lambda1) << c.abilSensori;
        EXPECT_EQ(Slot(can::Lambda2) != TestoMancante, c.lambda2) << c.abilSensori;
        EXPECT_EQ(Slot(can::PRESSBENZINA) != TestoMancante, c.benzina) << c.abilSensori;
        EXPECT_EQ(Slot(can::TEMPERATURAH2O) != TestoMancante, c.acqua) << c.abilSensori;

        // ABILSENS after the channels it hides
        ImpostoCanaliRichiesti({{can::Lambda1, 1}, {can::TEMPERATURAH2O, 1}, {can::PRESSBENZSTIMATA, 1}, {can::ABILSENS, 1}});
        InterpretoListaCanali(Blocco(0xA1, {{450, 2}, {558, 2}, {3000, 2}, {c.abilSensori, 2}}));
        // The mask also works backwards: a text already written from this block turns to dashes
        // when ABILSENS comes after it.
        EXPECT_EQ(Slot(can::Lambda1) != TestoMancante, c.lambda1) << c.abilSensori;
        EXPECT_EQ(Slot(can::TEMPERATURAH2O) != TestoMancante, c.acqua) << c.abilSensori;
        EXPECT_EQ(Slot(can::PRESSBENZSTIMATA), QStringLiteral("    3000")); // decoded before: kept
    }
}

TEST_F(Decodifica, ComputedChannels)
{
    struct Caso {
        const char* nome;
        std::initializer_list<VoceCanaleRichiesto> lista;
        std::initializer_list<Campo> campi;
        int canale;
        const char* atteso;
    };
    // DELTAP and the duty cycles stand in the list but have no bytes in the block. An operand that
    // is not listed or is cut off gives dashes. The other rows check scales: 512 * 5000 / 1024 =
    // 2500 for the supply, (512 - 1024) * 100 / 1024 = -50 for the percentage.
    const Caso casi[] = {
        {"delta p", {{can::P1, 1}, {can::MAP, 1}, {can::DELTAP, 1}}, {{1013, 2}, {300, 2}}, can::DELTAP, "     713"},
        {"delta p without MAP", {{can::P1, 1}, {can::DELTAP, 1}}, {{1013, 2}}, can::DELTAP, "--------"},
        {"delta p with MAP cut off", {{can::P1, 1}, {can::MAP, 1}, {can::DELTAP, 1}}, {{1013, 2}}, can::DELTAP,
         "--------"},
        {"duty cycle, two injections per revolution",
         {{can::TIPO_IMP, 1}, {can::TONINJB, 1}, {can::GIRI, 1}, {can::DCINJB, 1}},
         {{0, 1}, {625, 2}, {3000, 2}},
         can::DCINJB,
         "    12.5"},
        {"duty cycle, one injection per revolution",
         {{can::TIPO_IMP, 1}, {can::TONINJG, 1}, {can::GIRI, 1}, {can::DCINJG, 1}},
         {{8, 1}, {625, 2}, {3000, 2}},
         can::DCINJG,
         "    25.0"},
        {"duty cycle without the installation type", {{can::TONINJB, 1}, {can::GIRI, 1}, {can::DCINJB, 1}},
         {{625, 2}, {3000, 2}}, can::DCINJB, "--------"},
        {"a nine-character text drops a decimal, never a digit", {{17, 1}}, {{65535, 2}}, 17, "65535.00"},
        {"signed pressure", {{can::MAP, 1}}, {{0xFF9C, 2}}, can::MAP, "    -100"},
        {"sensor supply", {{can::ALIMSENS, 1}}, {{512, 2}}, can::ALIMSENS, "    2500"},
        {"percentage", {{can::CORREZPERC, 1}}, {{512, 2}}, can::CORREZPERC, "     -50"},
    };
    for (const auto& c : casi) {
        ImpostoCanaliRichiesti(c.lista);
        InterpretoListaCanali(Blocco(0xA1, c.campi));
        EXPECT_EQ(Slot(c.canale), QString::fromLatin1(c.atteso)) << c.nome;
    }
}

// Both the measured and the estimated pressure take the DJX format: 3456 is 345.6, and 0xFF9C,
// signed -100, is -10.0.
TEST_F(Decodifica, PetrolPressureOnADjxIsTenths)
{
    ImpostoFormatoPressioneBenzina(true);
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("DJX");
    ImpostoCanaliRichiesti({{can::PRESSBENZINA, 1}, {can::PRESSBENZSTIMATA, 1}});
    InterpretoListaCanali(Blocco(0xA1, {{3456, 2}, {0xFF9C, 2}}));
    EXPECT_EQ(Slot(can::PRESSBENZINA), QStringLiteral("   345.6"));
    EXPECT_EQ(Slot(can::PRESSBENZSTIMATA), QStringLiteral("   -10.0"));
}

// DeltaTempo[0] holds the step between the last two stamps and DeltaTempo[1] the last stamp
// itself, in seconds from milliseconds: 1000, 1150, 1300 leaves 0.15 and 1.3. A lone stamp has no
// earlier one to be measured against and gives 0.
TEST_F(Decodifica, EcuStampStepsAcrossTheWrap)
{
    struct Caso {
        std::initializer_list<int> timbri;
        double ultimoPasso;
    };
    const Caso casi[] = {
        {{1000, 1150, 1300}, 0.15},
        {{65000, 500}, 1.035},
        {{4000}, 0},
    };
    for (const auto& c : casi) {
        // Without this reset, a row's first stamp would be measured against the last one of the
        // row before.
        AzzeroRegistrazione();
        ImpostoCanaliRichiesti({{IdTempoCentralina, 0}});
        for (int t : c.timbri)
            InterpretoListaCanali(Blocco(0xA1, {{t, 2}}));
        EXPECT_NEAR(Campione[0].DeltaTempo, c.ultimoPasso, 1e-9);
        EXPECT_NEAR(Campione[1].DeltaTempo, *(c.timbri.end() - 1) / 1000.0, 1e-9);
    }
}

TEST_F(Decodifica, ListEndsAndForeignIds)
{
    // an empty list decodes nothing and maps nothing
    ImpostoCanaliRichiesti({});
    Campione[0].ValoreCanale[0] = QStringLiteral("old");
    InterpretoListaCanali(Blocco(0xA1, {{1013, 2}}));
    EXPECT_EQ(Campione[0].ValoreCanale[0], QStringLiteral("old"));
    for (auto s : MappaPosizioniCanali)
        EXPECT_EQ(s, -1);
    for (auto s : MappaPosizioniOBD)
        EXPECT_EQ(s, -1);

    // an OBD id in the live data block ends the decoding there
    ImpostoCanaliRichiesti({{can::P1, 1}, {PrimoIdOBD + 4, 0}, {can::MAP, 1}});
    Campione[0].ValoreCanale[2] = QStringLiteral("old");
    InterpretoListaCanali(Blocco(0xA1, {{1013, 2}, {300, 2}}));
    EXPECT_EQ(Slot(can::P1), QStringLiteral("    1013"));
    EXPECT_EQ(Slot(can::MAP), QStringLiteral("old"));
    // The OBD map numbers its entries on their own from 0. MAP gets 2, its place in the whole list
    // with the OBD entry counted, and is mapped even though decoding stops before it.
    EXPECT_EQ(MappaPosizioniOBD[4], 0);
    EXPECT_EQ(MappaPosizioniCanali[can::MAP], 2);
}

} // namespace
} // namespace gasecu::test

#include "link/core/prova.h"
#include "link/scheduler.h"
#include "live/live_blocks.h"
#include "shell/navigation.h"
#include "shell/pages.h"

namespace gasecu::test {
namespace {

TEST_F(Decodifica, TankBlockReadsTheBytesThatArePresent)
{
    struct Caso {
        Bytes risposta;
        const char* atteso;
    };
    // The level is read low byte first from what follows the two header bytes: 0xE8 0x03 is 1000,
    // a lone 0x05 is 5. A short tank block thus gives a number where the channel list gives
    // dashes.
    const Caso casi[] = {
        {{0x61, 0x37, 0xE8, 0x03}, "    1000"},
        {{0x61, 0x37, 0x05}, "       5"},
        {{0x61, 0x37}, "       0"},
    };
    RegistroGestoriLive();
    CodicePagina = 3;
    ImpostoCanaliRichiesti({{can::LIVELLOGAS, 0}});
    for (const auto& c : casi) {
        // Lowered before each reply, so the check below shows that handling this reply raised it,
        // not the one before.
        prova::Stato().PossoInviare = false;
        prova::SmistoRisposta(c.risposta);
        EXPECT_EQ(Slot(can::LIVELLOGAS), QString::fromLatin1(c.atteso));
        EXPECT_TRUE(PossoInviare());
    }
    CodicePagina = 0;
}

// The live page's block, the alpha block and the tank block at every length
// from their service and local id to their whole, each cut reply a buffer of
// its own size, through the dispatcher: read as far as they go (the sanitizers
// see any byte more), the may-send flag given back.
TEST_F(Decodifica, EveryLiveBlockAtEveryLength)
{
    const struct {
        const char* nome;
        int pagina;
        Bytes intero;
    } blocchi[] = {
        {"A1 on the live page", 14, BloccoPaginaVivo()},
        {"alpha", 1, {0x61, 0x20, 0x00, 0x00, 0xE8, 0x03}},
        {"tank", 3, {0x61, 0x37, 0xE8, 0x03}},
        // the lambda page's probes and engine speed, through the channel list
        {"A1 on the lambda page", CodiceDi(Pagina::T_Lambda), BloccoPaginaVivo()},
    };
    RegistroGestoriLive();
    for (const auto& b : blocchi) {
        CodicePagina = b.pagina;
        // A block the page does not own could be passed over by the dispatcher, and the lengths
        // below would then pass with no byte decoded.
        ASSERT_TRUE(PaginaPossiedeBlocco(b.intero[1], b.pagina)) << b.nome;
        if (b.pagina == 14)
            ImpostoListaPaginaVivo(false);
        else if (b.intero[1] == 0xA1)
            ImpostoCanaliRichiesti({{can::GIRI, 0}, {can::Lambda1, 0}, {can::Lambda2, 0}});
        else
            ImpostoCanaliRichiesti({{can::LIVELLOGAS, 0}});
        for (std::size_t l = 2; l <= b.intero.size(); ++l) {
            SCOPED_TRACE(::testing::Message() << b.nome << " of " << l << " bytes");
            const Bytes r(b.intero.begin(), b.intero.begin() + std::ptrdiff_t(l));
            prova::Stato().PossoInviare = false;
            prova::SmistoRisposta(r);
            // On page 14 the flag is not required back, so there the loop checks the reads alone.
            EXPECT_TRUE(PossoInviare() || b.pagina == 14) << "the polling goes on";
        }
    }
    CodicePagina = 0;
}

} // namespace
} // namespace gasecu::test
