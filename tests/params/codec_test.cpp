#include "params/codec.h"
#include "params/records.h"

#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gasecu;
using namespace gasecu::params;

// A value rounded to its picture is stored exactly as the page shows it.
TEST(PictureRounding, StoredValueIsTheShownText)
{
    struct Caso {
        double x;
        const char* formato;
        double valore;
        const char* testo;
    };
    const Caso casi[] = {
        {1.5625, "#0.000", 1.563, "1.563"},   // ms of a tick count, half away from zero
        {1.0049999, "#0.00", 1.0, "1.00"},    // just below a half stays down
        {2.675, "#0.00", 2.68, "2.68"},       // rounds the decimal it shows, not its binary neighbour
        {-0.004, "#0.00", 0.0, "0.00"},       // no negative zero on the page
        {-2.5, "#0", -3, "-3"},
        {1234.5, "", 1235, "1235"},           // a record without descriptor: a whole number
        {7, "0", 7, "7"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TestoFormato(c.x, QString::fromLatin1(c.formato)), QString::fromLatin1(c.testo));
        const double v = ArrotondoFormato(c.x, QString::fromLatin1(c.formato));
        EXPECT_DOUBLE_EQ(v, c.valore);
        EXPECT_FALSE(std::signbit(v) && v == 0);
        EXPECT_EQ(TestoFormato(v, QString::fromLatin1(c.formato)), QString::fromLatin1(c.testo));
    }
}

TEST(ReplyField, BytesPastTheEndAreAbsent)
{
    const Bytes r{0x61, 0xC8, 0x2C, 0x01, 0xFF};
    EXPECT_EQ(LeggoCampo(r, 3, 2), 300);
    EXPECT_EQ(LeggoCampo(r, 5, 2), 255);   // high byte cut off
    EXPECT_EQ(LeggoCampo(r, 6, 2), 0);     // wholly past the end
    EXPECT_EQ(LeggoCampo(r, 3, 0), 0);
}

// What a codec reads from the wire it writes back byte for byte, 0x8000 included
// (a signed field read as -32768 goes back as 00 80, not as 0).
TEST(Codecs, WhatIsReadGoesBackAsTheSameBytes)
{
    struct Caso {
        Codec codec;
        bool decimi;
        const char* nome;
    };
    const Caso casi[] = {
        {Codec::Grezzo, false, "raw"},           {Codec::ConSegno16, false, "signed"},
        {Codec::Gradi, false, "temperature"},    {Codec::GradiSenzaSegno, false, "unsigned temperature"},
        {Codec::Percentuale, false, "percentage"},
        {Codec::Tick, false, "ticks"},
        {Codec::Frazione1024, false, "1024ths"}, {Codec::Alimentazione, false, "sensor supply"},
        {Codec::Quanti, false, "petrol quantity"}, {Codec::PressioneBenzina, false, "pressure"},
        {Codec::PressioneBenzina, true, "pressure in tenths"},
    };
    for (const Caso& c : casi)
        for (int grezzo : {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF}) {
            SCOPED_TRACE(::testing::Message() << c.nome << ", raw " << grezzo);
            const double valore = Decodifico(c.codec, grezzo, c.decimi);
            if (grezzo == 0x8000) {
                EXPECT_EQ(ConSegno(c.codec), valore < 0);
            }
            EXPECT_EQ(CodificoInByte(Codifico(c.codec, valore, c.decimi), 2),
                      (Bytes{std::uint8_t(grezzo & 0xFF), std::uint8_t(grezzo >> 8)}));
        }
}

// Each codec reads its raw value as its kind: the cylinder count is 1 to 8
// and nothing else.
TEST(Codecs, EachReadsItsRawValueAsItsKind)
{
    const struct {
        Codec codec;
        bool decimi;
        double grezzo, valore;
    } casi[] = {
        {Codec::Grezzo, false, 0xFFFF, 65535},
        {Codec::ConSegno16, false, 0xFFFF, -1},
        {Codec::ConSegno16, false, 0x7FFF, 32767},
        {Codec::Percentuale, false, 2048, 100},
        {Codec::Percentuale, false, 0, -100},
        {Codec::Frazione1024, false, 512, 0.5},
        {Codec::Frazione1024, false, 0x8000, -32},
        {Codec::Alimentazione, false, 512, 2500},
        {Codec::Quanti, false, 64, 2},
        {Codec::Percento128, false, 64, 50},
        {Codec::PressioneBenzina, false, 35, 35},
        {Codec::PressioneBenzina, true, 35, 3.5},
        {Codec::PressioneBenzina, false, 0xFFFF, -1},
        {Codec::Cilindri, false, 0, 0},
        {Codec::Cilindri, false, 1, 1},
        {Codec::Cilindri, false, 8, 8},
        {Codec::Cilindri, false, 9, 0},
        {Codec::Cilindri, false, 0xFFFF, 0},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(::testing::Message() << "codec " << int(c.codec) << (c.decimi ? " in tenths" : "") << ", raw " << c.grezzo);
        EXPECT_EQ(Decodifico(c.codec, c.grezzo, c.decimi), c.valore);
    }
}

// Raw 0xFFFF, which no sensor sends, reads inside reach of every range of its
// kind, alike for a parameter and for each live channel of that kind.
TEST(Codecs, AllOnesReadAsTheSignedValueOfTheirKind)
{
    struct Caso {
        Codec codec;
        const char* formato;
        const char* testo;
    };
    const Caso casi[] = {
        {Codec::Percentuale, "#0", "-100"},
        {Codec::Tick, "#0.00", "-0.01"},
        {Codec::Gradi, "#0.0", "-273.0"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(TestoFormato(Decodifico(c.codec, 0xFFFF), QString::fromLatin1(c.formato)), QString::fromLatin1(c.testo));
    }
}

// A temperature is a square of its raw: a reading that threw the raw's sign
// away would show a raw no temperature gives (FDA3) as one inside the range.
// Inside -40..125 reads exactly the raws the encoder gives for that range.
TEST(Codecs, OnlyATemperaturesOwnRawReadsInsideItsRange)
{
    const double basso = ConvertoGradiInGrezzo(-40.0), alto = ConvertoGradiInGrezzo(125.0);
    for (Codec c : {Codec::Gradi, Codec::GradiSenzaSegno})
        for (int grezzo = 0; grezzo <= 0xFFFF; ++grezzo) {
            const double v = Decodifico(c, grezzo);
            const double suo = c == Codec::Gradi ? ConvertoInConSegno16(grezzo) : grezzo;
            ASSERT_EQ(v >= -40.0 && v <= 125.0, suo >= basso && suo <= alto)
                << "codec " << int(c) << ", raw " << grezzo << " reads " << v;
        }
    const struct {
        Codec codec;
        double grezzo;
        const char* testo;
    } casi[] = {
        {Codec::GradiSenzaSegno, 0, "-273"},       {Codec::GradiSenzaSegno, 488, "-40"},
        {Codec::GradiSenzaSegno, 638, "125"},      {Codec::GradiSenzaSegno, 0x8000, "1048303"},
        {Codec::GradiSenzaSegno, 0xFDA3, "4116948"}, {Codec::GradiSenzaSegno, 0xFFFF, "4193903"},
        {Codec::Gradi, 0xFDA3, "-630"},            {Codec::Gradi, 0x8000, "-1048849"},
        {Codec::Gradi, 0xFFFF, "-273"},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(::testing::Message() << "codec " << int(k.codec) << ", raw " << k.grezzo);
        EXPECT_EQ(TestoFormato(Decodifico(k.codec, k.grezzo), QStringLiteral("#0")), QString::fromLatin1(k.testo));
    }
}

// Every codec past its edges: a signed one reads 0x7FFF as its top and 0x8000
// and 0xFFFF as negatives, an unsigned one as large values; each unit's scale
// exact at a point where one unit off shows, and the value written back as the
// bytes it came from.
TEST(Decodifico, OgniCodificaAiBordiDelSegno)
{
    const struct {
        Codec codec;
        double grezzo, valore;
    } casi[] = {
        {Codec::Quinti, 5, 1},
        {Codec::Quinti, 0x7FFF, 6553.4},
        {Codec::Quinti, 0x8000, -6553.6},
        {Codec::Quinti, 0xFFFF, -0.2},
        {Codec::Frazione740, 740, 1},
        {Codec::Frazione740, 0xFFFF, -1.0 / 740},
        {Codec::Frazione740, 0x8000, -32768.0 / 740},
        {Codec::Percento1024, 1024, 100},
        {Codec::Percento1024, 512, 50},
        {Codec::Percento1024, 0, 0},
        {Codec::Percento1024, 0xFFFF, -100.0 / 1024},
        {Codec::Percento1024, 0x8000, -3200},
        {Codec::Millesimi, 1000, 1},
        {Codec::Millesimi, 0x7FFF, 32.767},
        {Codec::Millesimi, 0xFF9C, -0.1},
        {Codec::Millesimi, 0xFFFF, -0.001},
        {Codec::Millesimi, 0x8000, -32.768},
        {Codec::Percento128ConSegno, 128, 100},
        {Codec::Percento128ConSegno, 0xFF80, -100},
        {Codec::Percento128, 0xFFFF, 65535 * 100.0 / 128},
        {Codec::Frazione1024Lunga, 1024, 1},
        {Codec::Frazione1024Lunga, 0xFFFFFC00, -1},
        {Codec::Frazione1024Lunga, 0x80000000, -2097152},
        {Codec::Frazione1024Lunga, 0x8000, 32},
        {Codec::PuntiMillivolt, 8192, 5000},
        {Codec::PuntiMillivolt, 4096, 2500},
        {Codec::PuntiMillivolt, 1, 5000.0 / 8192},
        {Codec::PuntiMillivolt, 0xFFFF, 65535 * 5000.0 / 8192},
        {Codec::PassiSecondi, 5, 1},
        {Codec::PassiSecondi, 0xFFFF, 13107},
        {Codec::Tick, 125, 1},
        {Codec::Tick, 0xFFFF, -0.008},
        {Codec::Frazione1024, 0xFC00, -1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(::testing::Message() << "codec " << int(c.codec) << ", raw 0x" << std::hex << std::uint32_t(c.grezzo));
        const double v = Decodifico(c.codec, c.grezzo);
        EXPECT_NEAR(v, c.valore, std::abs(c.valore) * 1e-12 + 1e-12);
        const int larghezza = c.grezzo > 0xFFFF || c.codec == Codec::Frazione1024Lunga ? 4 : 2;
        Bytes atteso;
        for (int i = 0; i < larghezza; ++i)
            atteso.push_back(std::uint8_t(std::uint32_t(c.grezzo) >> (8 * i)));
        EXPECT_EQ(CodificoInByte(Codifico(c.codec, v), larghezza), atteso) << "written back";
    }
}

// D0's field 9 (Kd, in thousandths) is signed: a negative Kd reads negative,
// not as some 65 that the set-up's computations would take.
TEST(DecodificoCampo, IlKdNegativoDiD0SiLeggeNegativo)
{
    ImpostoDescrittori();
    const Parametro& kd = ImmagineParametri.D0[9];
    EXPECT_TRUE(ConSegno(kd.Codifica));
    EXPECT_DOUBLE_EQ(DecodificoCampo(kd, 0xFF9C), -0.1);
    EXPECT_DOUBLE_EQ(DecodificoCampo(kd, 0x0064), 0.1);
    EXPECT_EQ(CodificoInByte(params::Codifico(kd.Codifica, -0.1), kd.Larghezza), (Bytes{0x9C, 0xFF}));
}
