/*
 * Checks how raw OBD reply bytes become the fixed-width texts of the channel table, and how
 * special PIDs change full scales and place oxygen sensors on channels. The code under test keeps
 * its state in globals: TabellaPID says which PIDs are supported and TabellaCanaliOBD holds each
 * channel's PID, format and text. Support has to be set before LeggoParametriSpecialiOBD runs,
 * since that call picks sensors by it, and only then can ConvertoValorePID find the channel to
 * write. AzzeroCanaliOBD brings the default scales back.
 */
#include "obd_bench.h"

#include "obd/pid_values.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// One reply and the text it must leave; canale is the index into TabellaCanaliOBD, not the PID.
struct Conversione {
    int pid;
    Bytes dati;
    int canale;
    const char* testo;
};

// The folder member is constructed before SetUp runs, so it is already in place when the channel
// texts are loaded.
class ConversioniPID : public ::testing::Test {
protected:
    CartellaOBD cartella;
    void SetUp() override { CaricoTestiCanaliOBD(); }
};

} // namespace

TEST_F(ConversioniPID, ValoriNelFormatoDelCanaleAllineatiInOttoCaratteri)
{
    // A and B are the reply's first two bytes. PID 0x0C gives 0x1AF8 / 4 = 6904 / 4 = 1726. A trim
    // is (A - 128) * 100 / 128, so 0xFF gives 99.2 and never quite 100. A catalyst temperature is
    // AB / 10 - 40: 0x1000 gives 369.6, shown as 370 because its format has no decimals.
    const Conversione casi[] = {
        {0x0C, {0x1A, 0xF8}, 9, "    1726"},
        {0x05, {0x00}, 2, "     -40"},
        {0x06, {0x80}, 3, "     0.0"},
        {0x06, {0x00}, 3, "  -100.0"},
        {0x06, {0xFF}, 3, "    99.2"},
        // every catalyst temperature on its own channel, by one formula
        {0x3C, {0x10, 0x00}, 37, "     370"},
        {0x3D, {0x01, 0x90}, 38, "       0"},
        {0x3E, {0x27, 0x10}, 39, "     960"},
        {0x3F, {0x00, 0x00}, 40, "     -40"},
        // every fuel trim: short and long term, banks 1 to 4
        {0x07, {0xFF}, 4, "    99.2"},
        {0x08, {0xC0}, 5, "    50.0"},
        {0x09, {0x40}, 6, "   -50.0"},
        {0x56, {0xFF}, 50, "    99.2"},
        {0x57, {0xC0}, 51, "    50.0"},
        {0x58, {0x40}, 52, "   -50.0"},
        {0x32, {0xFF, 0xFC}, 36, "    -1.0"},
        {0x32, {0x80, 0x00}, 36, " -8192.0"}, // two's complement, not 0
        {0x54, {0x80, 0x00}, 48, "  -32768"},
        {0x54, {0x7F, 0xFF}, 48, "   32767"},
        {0x03, {0x22}, 0, "       2"},
        {0x01, {0x85}, 53, "     133"},
        {0x0B, {100}, 8, "     100"},        // default full scale: A kPa
        {0x10, {0x12, 0x34}, 12, "   46.60"}, // AB / 100 g/s
        {0x0E, {0x00}, 27, "   -64.0"},
        {0x2D, {0xC0}, 31, "    50.0"},
        {0x53, {0x01, 0x2C}, 47, "   1.500"},
        {0x0A, {100}, 7, "     300"},        // fuel pressure with its default factor 3
        {0x15, {0x5A, 0x80}, 14, "   0.450"}, // byte B, the trim, is not shown
        {0x55, {0x00, 0x99}, 49, "  -100.0"},
        // absolute load: 100 * AB / 255, past 100 %
        {0x43, {0x00, 0xFF}, 41, "   100.0"},
        {0x43, {0x01, 0x00}, 41, "   100.4"},
        {0x43, {0xFF, 0xFF}, 41, " 25700.0"},
    };
    for (const auto& c : casi) {
        ConvertoValorePID(c.pid, c.dati);
        EXPECT_EQ(TabellaCanaliOBD[std::size_t(c.canale)].Valore, QString::fromLatin1(c.testo)) << "PID " << std::hex << c.pid;
    }
}

TEST_F(ConversioniPID, PIDSenzaRigaOSuNessunCanaleNonScriveNulla)
{
    // Four bytes are passed so that a short reply cannot be the reason nothing is written.
    for (int pid : {0x02, 0x11, 0x13, 0x4F, 0x5A})
        ConvertoValorePID(pid, {0x12, 0x34, 0x56, 0x78});
    ConvertoValorePID(0x16, {0x40}); // O2 sensor on no channel until 0x13 / 0x1D says
    for (const auto& k : TabellaCanaliOBD)
        EXPECT_EQ(k.Valore, ValoreVuotoOBD);
}

TEST_F(ConversioniPID, DatiPiuCortiDellaFormulaSonoUnErrore)
{
    // A good value goes in first, so the last check can show that the reply that throws leaves the
    // earlier text untouched.
    ConvertoValorePID(0x0C, {0x1A, 0xF8});
    EXPECT_THROW(ConvertoValorePID(0x0C, {0x1A}), RispostaCorta);
    EXPECT_THROW(ConvertoValorePID(0x05, {}), RispostaCorta);
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, QStringLiteral("    1726"));
}

TEST_F(ConversioniPID, UnTestoPiuLungoNonSiTaglia)
{
    // Eight characters is the limit. A whole number of nine digits becomes eight # signs, while
    // -1048849.0 has ten characters and fits once its decimals are dropped. The last case is an
    // exact half, 1.5625, and must round away from zero to 1.563.
    EXPECT_EQ(TestoValoreOBD(123456789, QStringLiteral("#0")), QStringLiteral("########"));
    EXPECT_EQ(TestoValoreOBD(-1048849, QStringLiteral("#0.0")), QStringLiteral("-1048849"));
    EXPECT_EQ(TestoValoreOBD(1.5625, QStringLiteral("#0.000")), QStringLiteral("   1.563"));
}

TEST_F(ConversioniPID, FondoScalaDaiPIDSpeciali)
{
    // The first byte sets the largest ratio and the fourth the largest MAP pressure. A zero keeps
    // the value in force: the second call below leaves the ratio at 2.0 from this one, not at its
    // default of 1.999.
    LeggoParametriSpecialiOBD(0x4F, {2, 0, 0, 0});
    EXPECT_EQ(RapportoMassimo, 2.0);
    EXPECT_EQ(PressioneMAPMassima, 25.5);
    TabellaPID[0x24].Supportato = -1;
    // 0x8000 is half of the 16-bit range, so a full scale of 2 gives 1.000.
    ConvertoValorePID(0x24, {0x80, 0x00, 0, 0}); // channel 13 by the fixed map
    EXPECT_EQ(TabellaCanaliOBD[13].Valore, QStringLiteral("   1.000"));

    LeggoParametriSpecialiOBD(0x4F, {0, 0, 0, 50});
    EXPECT_EQ(RapportoMassimo, 2.0);
    EXPECT_EQ(PressioneMAPMassima, 50.0);
    // With the full scale at 50.0 instead of 25.5, a byte of 51 reads 51 * 50 / 25.5 = 100 kPa; by
    // default it would read 51.
    ConvertoValorePID(0x0B, {51});
    EXPECT_EQ(TabellaCanaliOBD[8].Valore, QStringLiteral("     100"));

    // The byte counts tens of g/s, so 10 puts the largest raw value, 0xFFFF, at 100.00.
    LeggoParametriSpecialiOBD(0x50, {10});
    ConvertoValorePID(0x10, {0xFF, 0xFF});
    EXPECT_EQ(TabellaCanaliOBD[12].Valore, QStringLiteral("  100.00"));
    EXPECT_THROW(LeggoParametriSpecialiOBD(0x4F, {2, 0, 0}), RispostaCorta);

    AzzeroCanaliOBD();
    EXPECT_EQ(RapportoMassimo, 1.999);
    EXPECT_EQ(PressioneMAPMassima, 25.5);
    EXPECT_EQ(PortataMAFMassima, 65.535);
}

// One bit of a sensor-position reply, with the PIDs the vehicle supports and the one that should
// win the channel.
struct LayoutO2 {
    int pidPosizioni;
    std::uint8_t bit;
    std::vector<int> supportati;
    int canale;
    int pidAtteso; // 0: the channel stays without a sensor
};

TEST_F(ConversioniPID, PosizioniDeiSensoriO2)
{
    // A bit offers three PIDs, one in each of the ranges from 0x14, 0x24 and 0x34; bit 2 stands
    // for 0x16, 0x26 and 0x36. The highest supported one wins, as 0x3B does over 0x2B and 0x1B.
    // The same bit 2 lands on channel 15 through 0x13 but on 17 through 0x1D.
    const LayoutO2 casi[] = {
        {0x13, 0x01, {0x14, 0x35}, 13, 0x14},
        {0x13, 0x02, {0x14, 0x35}, 14, 0x35},
        {0x13, 0x04, {0x16, 0x26}, 15, 0x26}, // wide band before narrow band
        {0x13, 0x80, {0x1B, 0x2B, 0x3B}, 20, 0x3B},
        {0x1D, 0x04, {0x16}, 17, 0x16},      // four banks of two: sensor 3 is bank 2
        {0x1D, 0x10, {0x28}, 21, 0x28},
        {0x1D, 0x80, {0x3B}, 24, 0x3B},
        {0x1D, 0x04, {}, 17, 0},
    };
    for (const auto& c : casi) {
        // Support flags are global and would carry over from the previous row, letting a sensor of
        // that row win this one.
        for (auto& p : TabellaPID)
            p.Supportato = 0;
        for (int p : c.supportati)
            TabellaPID[std::size_t(p)].Supportato = -1;
        AzzeroCanaliOBD();
        LeggoParametriSpecialiOBD(c.pidPosizioni, {c.bit});
        const auto& k = TabellaCanaliOBD[std::size_t(c.canale)];
        EXPECT_EQ(k.PID, c.pidAtteso) << "bits " << int(c.bit) << " of " << c.pidPosizioni;
        EXPECT_EQ(k.Presente, c.pidAtteso ? -1 : 0);
        EXPECT_EQ(k.Formato, QStringLiteral("#0.000"));
        if (c.pidAtteso) {
            // The link must hold both ways: the channel names its PID, and the PID leads back to
            // the channel, which is what the conversion relies on.
            EXPECT_EQ(CanalePID(c.pidAtteso), c.canale);
            ConvertoValorePID(c.pidAtteso, {0x80, 0x00});
            EXPECT_NE(k.Valore, ValoreVuotoOBD);
        }
    }
}

TEST_F(ConversioniPID, SensoreO2AssenteStaccaITrePIDDalCanale)
{
    // The same position byte is read twice and only the support flag changes in between, so the
    // second call has to undo the first one's assignment, not merely skip it.
    TabellaPID[0x26].Supportato = -1;
    LeggoParametriSpecialiOBD(0x1D, {0x04});
    ASSERT_EQ(CanalePID(0x26), 17);
    TabellaPID[0x26].Supportato = 0;
    LeggoParametriSpecialiOBD(0x1D, {0x04});
    // All three candidates of the bit are checked, as one left attached would still write to a
    // channel that shows no sensor.
    for (int p : {0x16, 0x26, 0x36})
        EXPECT_EQ(CanalePID(p), -1);
    EXPECT_EQ(TabellaCanaliOBD[17].PID, 0);
    // Bits 0 and 1 keep the fixed channels of their PIDs.
    LeggoParametriSpecialiOBD(0x13, {0x03});
    EXPECT_EQ(CanalePID(0x14), 13);
    EXPECT_EQ(CanalePID(0x35), 14);
}
