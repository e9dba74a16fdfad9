/*
 * Pins the exact results of the number, text, byte and map axis conversions, mostly by running
 * tables of input and expected value through them. Half-way cases matter, since the functions
 * round in different ways: towards plus infinity, to even, or away from zero. The engine unit test
 * first sets the tick length and shift in the global NomiFileEdizione. The axis tests build
 * records with R, let the functions change them in place and read the result with V.
 */
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <gtest/gtest.h>
#include <vector>

namespace gasecu {
namespace {

Bytes B(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(std::uint8_t(x));
    return b;
}

TEST(Conversioni, Arrotondamenti)
{
    // Halves go towards plus infinity: 2.5 gives 3 but -2.5 gives -2. With three decimals 1.5625
    // is 1562.5 thousandths, so 1.563.
    struct { double x; int n; double atteso; } casi[] = {
        {2.5, 0, 3}, {-2.5, 0, -2}, {1.5625, 3, 1.563}, {-0.5, 0, 0}, {2.4999, 0, 2},
    };
    for (auto c : casi)
        EXPECT_DOUBLE_EQ(Arrotondo(c.x, c.n), c.atteso) << c.x;
    // Here a half goes to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2.
    EXPECT_EQ(ArrotondoPari(0.5), 0);
    EXPECT_EQ(ArrotondoPari(1.5), 2);
    EXPECT_EQ(ArrotondoPari(2.5), 2);
    EXPECT_EQ(ArrotondoPari(-1.5), -2);
    EXPECT_EQ(Interpolo(5, 0, 10, 0, 100), 50);
    EXPECT_EQ(Interpolo(20, 0, 10, 0, 100), 200); // extrapolates
    // Equal x ends leave no slope to divide by, and the result is 0.
    EXPECT_EQ(Interpolo(1, 3, 3, 0, 100), 0);
}

TEST(Conversioni, NumeriInByteEIndietro)
{
    // A number too large keeps its low bytes: 70000 is 0x11170, so two bytes hold 0x1170, sent as
    // 70 11. Fractions are rounded first and negatives go out in two's complement.
    struct { double v; int n; bool msb; Bytes atteso; } casi[] = {
        {300, 2, false, B({0x2C, 0x01})}, {300, 2, true, B({0x01, 0x2C})}, {299.5, 2, false, B({0x2C, 0x01})},
        {-1, 4, false, B({0xFF, 0xFF, 0xFF, 0xFF})}, {70000, 2, false, B({0x70, 0x11})}, {5, 0, false, {}},
        {-32768, 2, false, B({0x00, 0x80})}, {0x0E0000, 3, true, B({0x0E, 0x00, 0x00})},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CodificoInByte(c.v, c.n, c.msb), c.atteso) << c.v;

    EXPECT_EQ(ConvertoByteInNumero(B({0x2C, 0x01})), 300);
    EXPECT_EQ(ConvertoByteInNumero({}), 0);
    // From 32768 up, 65536 is taken off: 32769 gives -32767. The way back adds it again.
    struct { double x, segno16; } segni[] = {{300, 300}, {65535, -1}, {32769, -32767}, {32768, -32768}, {32767, 32767}};
    for (auto s : segni) {
        EXPECT_EQ(ConvertoInConSegno16(s.x), s.segno16) << s.x;
        EXPECT_EQ(ConvertoInSenzaSegno16(s.segno16), s.x);
        // what was read goes back as the same bytes
        EXPECT_EQ(CodificoInByte(ConvertoInConSegno16(s.x), 2), CodificoInByte(s.x, 2));
    }
    EXPECT_EQ(ConvertoInConSegno32(2147483648.0), -2147483648.0);
    EXPECT_EQ(ConvertoInConSegno32(4294967295.0), -1);
    EXPECT_EQ(ConvertoInSenzaSegno32(-1), 4294967295.0);

    // The share is held between 0 and 100, a total of 0 gives 0, and halves go to even: 1 of 8 is
    // 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
    struct { int p, t, atteso; } perc[] = {{3, 4, 75}, {5, 4, 100}, {1, 0, 0}, {-1, 4, 0}, {1, 8, 12}, {3, 8, 38}};
    for (auto c : perc)
        EXPECT_EQ(CalcoloPercentuale(c.p, c.t), c.atteso) << c.p << "/" << c.t;
}

// A field of a reply, 1-based, first byte least significant: a short reply's
// bytes are read as far as they go, its last one too, and nothing past it.
TEST(Conversioni, CampoDiUnaRisposta)
{
    const Bytes r = B({0x61, 0xA4, 0x20, 0x03, 0x07});
    // Position 0 counts as an empty low byte, so 0x61 lands in the second place as 0x6100. From 4,
    // two or four bytes give the same 0x0703, as the reply ends at byte 5.
    struct { std::size_t inizio; int n; double atteso; } casi[] = {
        {1, 1, 0x61},     {3, 2, 800},  {5, 1, 7},   // the last byte alone
        {4, 2, 0x0703},   {5, 2, 7},    {6, 1, 0},   // past the end: 0
        {4, 4, 0x0703},   {1, 0, 0},    {0, 2, 0x61 * 256.0}, // position 0 stands before the reply
        {3, 3, 0x070320},
    };
    for (const auto& c : casi)
        EXPECT_EQ(ConvertoByteRisposta(r, c.inizio, c.n), c.atteso) << "from " << c.inizio << ", " << c.n << " bytes";
    EXPECT_EQ(ConvertoByteRisposta({}, 1, 2), 0);
}

TEST(Conversioni, TestoInNumero)
{
    // Comma and point both mark decimals, spaces are skipped and reading stops at the first
    // character that does not fit, so "1,234,5" gives 1.234. D is an exponent letter like E, and
    // an overflow gives 0.
    struct { const char* t; double atteso; } casi[] = {
        {"12,5", 12.5}, {"1,234,5", 1.234}, {"12abc", 12}, {"  -3.5 V", -3.5}, {"1 2 3", 123}, {"abc", 0},
        {"", 0}, {"+7", 7}, {"2.5E2", 250}, {"1e", 1}, {"1D-1", 0.1}, {".5", 0.5}, {"-", 0}, {"1e999", 0},
    };
    for (auto c : casi)
        EXPECT_DOUBLE_EQ(ConvertoTestoInNumero(c.t), c.atteso) << c.t;

    // A single minus moves to the front wherever it stands, so "12-3" becomes "-123". Nothing or a
    // lone minus counts as "0", while a space, point, plus or second minus gives an empty text.
    struct { const char* t; const char* atteso; } interi[] = {
        {"-00012", "-12"}, {"000123", "123"}, {"12-3", "-123"}, {"", "0"}, {"-", "0"}, {"1 2", ""},
        {"1.0", ""}, {"+1", ""}, {"--1", ""}, {"000000", "0"},
    };
    for (auto c : interi)
        EXPECT_EQ(PuliscoTestoIntero(c.t), c.atteso) << c.t;
}

TEST(Conversioni, FormatiNumerici)
{
    // Halves go away from zero here, unlike Arrotondo: -2.5 gives -3. 2.675 gives 2.68 though its
    // double lies just below, and a result of zero carries no minus sign.
    struct { double x; const char* f; const char* atteso; } casi[] = {
        {1.5625, "#0.000", "1.563"}, {-1.5625, "#0.000", "-1.563"}, {2.675, "#0.00", "2.68"}, {2.5, "#0", "3"},
        {-2.5, "#0", "-3"}, {0.4, "#0", "0"}, {-0.4, "#0", "0"}, {7, "#00", "07"}, {123, "000000", "000123"},
        {45296.125, "#0.000", "45296.125"}, {0.0005, "#0.000", "0.001"}, {9.9996, "#0.000", "10.000"},
        {1234567, "#0", "1234567"}, {3, "0.0", "3.0"}, {2011, "#0000", "2011"},
    };
    for (auto c : casi)
        EXPECT_EQ(FormattoNumero(c.x, c.f), c.atteso) << c.x << " " << c.f;
    EXPECT_EQ(FormattoNumero(1.25, "#0.0", ','), "1,3");
}

// Every fixed-width place of the program (live and OBD slots and the
// recording: 8; the diagnosis boxes: 8; the minimum gas time: 5; the
// refinement file: 10) drops decimals before digits and shows a mark where a
// whole number does not fit: never a number cut at the front.
TEST(Conversioni, UnNumeroInLarghezzaFissaNonSiTaglia)
{
    // In five places both 1234.500 and 1234.5 are too long, so the number is rounded to 1235 and
    // padded on the left. 99999999.5 rounds up to nine digits and shows the mark in eight places.
    const struct {
        double x;
        const char* formato;
        int larghezza;
        const char* testo;
    } casi[] = {
        {-1048849.0, "#0.0", 8, "-1048849"},   {1048239.0, "#0.0", 8, " 1048239"},
        {-450597.9, "#0.0", 8, " -450598"},   {-1048785.0, "#0.0", 8, "-1048785"},
        {-273.0, "#0.0", 8, "  -273.0"},       {65535.0, "#0.000", 8, "65535.00"},
        {123456789, "#0", 8, "########"},      {-12345678, "#0", 8, "########"},
        {12345678, "#0", 8, "12345678"},       {1048239.96, "#0.0", 8, " 1048240"},
        {10000.25, "#0.000", 8, "10000.25"},   {99999999.5, "#0", 8, "########"},
        {10.5, "#0.000", 5, "10.50"},          {1234.5, "#0.000", 5, " 1235"},
        {123456, "#0.000", 5, "#####"},        {1234567.0, "#0.000", 10, "1234567.00"},
        {-32768, "#0", 8, "  -32768"},         {0, "#0.00", 8, "    0.00"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(FormattoInLarghezza(c.x, c.formato, c.larghezza), QString::fromLatin1(c.testo)) << c.x << " in " << c.larghezza;
    EXPECT_FALSE(TestoNumerico(QString(8, SegnoFuoriLarghezza)));
    EXPECT_EQ(FormattoInLarghezza(-1048849.04, "#0.00", 8, QLatin1Char(',')), QStringLiteral("-1048849"));
    EXPECT_EQ(FormattoInLarghezza(-10484.25, "#0.00", 8, QLatin1Char(',')), QStringLiteral("-10484,3"));
}

TEST(Conversioni, RecordDellaMappa)
{
    // A record has six characters and a minus takes one of them, so the range is -99999 to 999999.
    // The rounded value counts: 999999.5 becomes 1000000 and is refused below.
    struct { double x; const char* testo; double letto; } casi[] = {
        {123, "000123", 123}, {0, "000000", 0}, {65535, "065535", 65535}, {-12, "-00012", -12},
        {-32768, "-32768", -32768}, {-5, "-00005", -5}, {40000, "040000", 40000}, {2.5, "000003", 3},
        {-99999, "-99999", -99999}, {999999, "999999", 999999},
    };
    for (auto c : casi) {
        auto t = FormattoValoreMappa(c.x);
        ASSERT_TRUE(t) << c.x;
        EXPECT_EQ(*t, c.testo);
        EXPECT_EQ(LeggoValoreMappa(*t), c.letto);
    }
    for (double fuori : {1000001.0, -123456.0, 999999.5, -100000.0, std::nan("")})
        EXPECT_FALSE(FormattoValoreMappa(fuori)) << fuori;
    // Spaces are not skipped here, so the padded 12 reads as 0, while a minus behind a zero still
    // counts.
    EXPECT_EQ(LeggoValoreMappa("  12  "), 0);
    EXPECT_EQ(LeggoValoreMappa("0-0012"), -12);
}

TEST(Conversioni, TestiDallaCentralina)
{
    EXPECT_EQ(FormattoDataCentralina(B({0x07, 0xDB, 0x0B, 0x1C})), "28/11/2011");
    EXPECT_EQ(FormattoDataCentralina(B({0x07, 0xDB, 0x01, 0x05})), "05/01/2011");
    EXPECT_EQ(FormattoDataCentralina(B({0xFF, 0xFF, 0xFF, 0xFF})), "");
    EXPECT_EQ(FormattoDataCentralina(B({0x07})), "");
    EXPECT_EQ(FormattoMinuti(1500), "1-01:00");
    EXPECT_EQ(FormattoMinuti(59), "0-00:59");
    EXPECT_EQ(*EstraggoTestoRisposta(B({0x5A, 'A', 0xE8, 'C'}), 2, 3), QString::fromUtf8("AèC"));
    EXPECT_EQ(*EstraggoTestoRisposta(B({1}), 5, 0), "");
    // Positions count from 1, so two bytes from position 2 run past this reply and give no value;
    // a length of 0 gives an empty text even beyond the end.
    EXPECT_FALSE(EstraggoTestoRisposta(B({1, 2}), 2, 2));
    EXPECT_EQ(SostituiscoSegnaposto("File *.fxx", "Fxx", ".FFG"), "File *.FFG");
    EXPECT_EQ(SostituiscoSegnaposto("File", "Fxx", ".FFG"), "File");

    // True needs the same letters before a three-digit number, and a first number not above the
    // second. Case and a trailing space do not count.
    struct { const char* a; const char* b; bool atteso; } nomi[] = {
        {"ABCDE105XYZ", "ABCDE106XYZ", true}, {"ABCDE106XYZ", "ABCDE105XYZ", false}, {"abcde105xyz ", "ABCDE105XYZ", true},
        {"ABCDE10XYZ", "ABCDE10XYZ", false}, {"ABCDE1A5XYZ", "ABCDE105XYZ", false}, {"ABCDF105XYZ", "ABCDE106XYZ", false},
    };
    for (auto c : nomi)
        EXPECT_EQ(ConfrontoNomeSoftware(c.a, c.b), c.atteso) << c.a << " " << c.b;

    // The four digits are read as hex and a capital C, B or U adds 0x4000, 0x8000 or 0xC000: U0100
    // is 49152 + 256 = 49408. A small u adds nothing.
    struct { const char* c; int atteso; } codici[] = {
        {"P0420", 1056}, {"U0100", 49408}, {"C1234", 21044}, {"B0001", 32769}, {"p0420", 1056}, {"u0100", 256}, {"PZZ00", -1},
    };
    for (auto c : codici)
        EXPECT_EQ(CodificoCodiceErrore(c.c), c.atteso) << c.c;
}

TEST(UnitaMotore, Conversioni)
{
    NomiFileEdizione.DurataTick = 8.0;
    NomiFileEdizione.ShiftModello = 9;
    EXPECT_EQ(ConvertoTickInMillisecondi(1000), 8);
    EXPECT_EQ(ConvertoMillisecondiInTick(8), 1000);
    EXPECT_EQ(ConvertoMillisecondiInTick(0.004), 0);
    // At 8 microseconds a tick this is 1.5 ticks, and the 0.004 ms above is half a tick; both go
    // to the even number.
    EXPECT_EQ(ConvertoMillisecondiInTick(0.012), 2);
    EXPECT_EQ(ConvertoMillisecondiInTick(1e20), 2147483647);
    EXPECT_EQ(ConvertoMillisecondiInTick(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(ConvertoGrezzoInGradi(560), 33.25);
    EXPECT_DOUBLE_EQ(ConvertoGradiInGrezzo(33.25), 560);
    EXPECT_EQ(ConvertoGradiInGrezzo(-300), 0);
    EXPECT_EQ(ConvertoPercentualeInGrezzo(0), 1024);
    EXPECT_DOUBLE_EQ(ConvertoPercentualeInGrezzo(10), 1126.4);
    EXPECT_EQ(ConvertoGrezzoInPercentuale(1024), 0);
    EXPECT_EQ(ConvertoInPercento(64), 50);
    EXPECT_EQ(ConvertoDaPercento(50), 64);
    EXPECT_EQ(ConvertoDatoDiagnosi(4500), 100);
    EXPECT_EQ(ConvertoDatoDiagnosi(700), 0);
    EXPECT_EQ(ConvertoDatoDiagnosiInverso(100), 4500);
    EXPECT_DOUBLE_EQ(CalcoloValoreScalato(2, 3, 1), 2 * 3 * 8.192 + 1024);
    // At 3000 rpm a turn lasts 20 ms. Without bit 8 in the first argument, 10 ms are measured
    // against two turns, giving 25 percent; with it against one turn, giving 50.
    EXPECT_EQ(CalcoloDutyCycle(0, 10, 3000), 25);
    EXPECT_EQ(CalcoloDutyCycle(8, 10, 3000), 50);
    EXPECT_EQ(CalcoloDutyCycle(8.5, 10, 3000), 50); // 8.5 reads as 8
    EXPECT_EQ(CalcoloDutyCycle(7.4, 10, 3000), 25); // 7.4 reads as 7

    // 1500 rpm is 40 ms a turn, so two turns are 10000 ticks of 8 microseconds, and with bit 8 one
    // turn is 5000. At or near zero rpm fixed periods take over, whatever the word, and reading
    // and writing use different ones.
    struct { double giri, parola; int lettura, scrittura; } giri[] = {
        {1500, 0, 10000, 10000}, {1500, 8, 5000, 5000}, {3000, 0, 5000, 5000}, {3000, 8, 2500, 2500},
        {0, 0, 10000, 3692}, {0, 8, 10000, 3692}, {1e-9, 0, 10000, 3692},
    };
    for (auto g : giri) {
        EXPECT_EQ(ConvertoGiriInPeriodoLettura(g.giri, g.parola), g.lettura) << g.giri;
        EXPECT_EQ(ConvertoGiriInPeriodoScrittura(g.giri, g.parola), g.scrittura) << g.giri;
    }
}

// The axis functions must be templates to take this local type, which offers them just these two
// fields.
struct Rec {
    double Valore = 0;
    double ValoreLetto = 0;
};
std::vector<Rec> R(std::initializer_list<double> v)
{
    std::vector<Rec> r;
    for (double x : v)
        r.push_back({x, x});
    return r;
}
std::vector<double> V(const std::vector<Rec>& r)
{
    std::vector<double> v;
    for (const auto& x : r)
        v.push_back(x.Valore);
    return v;
}

TEST(AssiMappa, CurvaCrescente)
{
    // A first value of 9999 is a marker, kept and left out of the check. Equal neighbours pass,
    // but one fall, or no rise at all, sets the checked values to -1.
    struct { std::vector<Rec> in; std::vector<double> out; } casi[] = {
        {R({9999, 500, 500, 800}), {9999, 500, 500, 800}},
        {R({0, 500, 400, 800}), {-1, -1, -1, -1}},
        {R({700, 700, 700}), {-1, -1, -1}},
        {R({9999, 800, 500}), {9999, -1, -1}},
        {R({0, 100, 200}), {0, 100, 200}},
    };
    for (auto& c : casi) {
        ControlloCurvaCrescente(std::span<Rec>(c.in));
        EXPECT_EQ(V(c.in), c.out);
    }
}

TEST(AssiMappa, CentriEBordi)
{
    auto bordi = R({0, 1000, 2000, 3000});
    auto centri = R({0, 0, 0});
    CalcoloPuntiMedi(std::span<Rec>(bordi), std::span<Rec>(centri), true, false);
    EXPECT_EQ(V(centri), (std::vector<double>{500, 1500, 2500}));
    EXPECT_EQ(centri[1].ValoreLetto, 1500);

    // With 9999 in front, the rest of bordi holds centres: they go to centri and the edges are
    // rebuilt. Inner edges are midpoints, 1000 and 2000; the ends lie as far out on the other
    // side, 500 - 500 = 0 and 2500 + 500 = 3000.
    bordi = R({9999, 500, 1500, 2500});
    centri = R({0, 0, 0});
    CalcoloPuntiMedi(std::span<Rec>(bordi), std::span<Rec>(centri), false, true);
    EXPECT_EQ(V(centri), (std::vector<double>{500, 1500, 2500}));
    EXPECT_EQ(centri[0].ValoreLetto, 0); // not copied
    EXPECT_EQ(V(bordi), (std::vector<double>{0, 1000, 2000, 3000}));

    bordi = R({9999, 300, 1500, 2500});
    CalcoloPuntiMedi(std::span<Rec>(bordi), std::span<Rec>(centri), false, true);
    EXPECT_EQ(bordi[0].Valore, 0); // 300 - 600 below zero
    EXPECT_EQ(bordi[3].Valore, 3000);

    bordi = R({9999, 500, 1500}); // two centres: both ends mirrored
    centri = R({0, 0});
    CalcoloPuntiMedi(std::span<Rec>(bordi), std::span<Rec>(centri), false, true);
    EXPECT_EQ(V(bordi), (std::vector<double>{0, 1000, 2000}));

    centri = R({500, 1500, 2500});
    bordi = R({0, 0, 0, 0});
    // The last argument picks the layout: 5 gives edges, 6 gives 9999 followed by the centres as
    // they are.
    CalcoloPuntiMediSemplice(std::span<Rec>(bordi), std::span<Rec>(centri), 5);
    EXPECT_EQ(V(bordi), (std::vector<double>{0, 1000, 2000, 3000}));
    CalcoloPuntiMediSemplice(std::span<Rec>(bordi), std::span<Rec>(centri), 6);
    EXPECT_EQ(V(bordi), (std::vector<double>{9999, 500, 1500, 2500}));
    centri = R({300, 1500, 2500});
    bordi = R({0, 0, 0, 0});
    CalcoloPuntiMediSemplice(std::span<Rec>(bordi), std::span<Rec>(centri), 5);
    EXPECT_EQ(bordi[0].Valore, -300); // not limited here
}

} // namespace
} // namespace gasecu
