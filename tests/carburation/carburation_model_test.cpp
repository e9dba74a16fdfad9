/*
 * Checks the arithmetic of the fuel model against values worked out by hand. The model is a
 * straight line: gas time = q + m x petrol time. The tests follow it from the first estimate,
 * through error limits and rotation about a point, to the signed 16-bit word pairs that hold it.
 * The functions work on their arguments alone, so the tests share no state and can run in any
 * order. Inputs that would lead to a division by zero or a zero gain give an empty result, so a
 * dereferenced call also states that its inputs are valid.
 */
#include "params/carburation_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace gasecu::carburazione;

namespace {

// The defaults differ from what the group functions write, so an entry or a field they leave alone
// can be told from one they set.
struct Voce {
    std::int16_t IdCanale = 7;
    std::int16_t Registrato = 1;
};

// The percentage p scales the whole line, q included. In the third row, scaling only m would leave
// -0.5 x 0.1 = -0.05 instead of 0.
TEST(ModelloCarburazione, TempoGasObiettivo)
{
    struct Caso {
        double p, m, q, k, x, atteso;
    };
    const Caso casi[] = {
        {10, 1.0, 0, -0.05, 4, -0.22},   // 1.1 x 4 x -0.05
        {0, 1.2, -0.5, 0.1, 3.0, 0.31},  // the initial correction of 10 %
        {-100, 1.2, -0.5, 0.1, 3.0, 0},  // a -100 % gain cancels the correction
        {0, 2, 1, 0, 5, 0},
    };
    for (const auto& c : casi)
        EXPECT_NEAR(CalcoloTempoGasObiettivo(c.p, c.m, c.q, c.k, c.x), c.atteso, 1e-12) << c.p << " " << c.k;
}

// The last two rows set extra bits: 0xC3 with 0xFD gives the result of 0xC0 with 0, and 0x7F with
// 0x02 that of 0x40 with 2. So the low bits of modo must not count, and 0xFD, whose bit 1 is
// clear, must act as 0.
TEST(ModelloCarburazione, CorrezionePressionePerModoEBit)
{
    struct Caso {
        int modo, bit;
        double atteso;
    };
    const Caso casi[] = {
        {0x40, 2, 1.0},   {0x40, 0, 1.0},  {0x80, 2, 0.91},  {0x80, 0, 0.96}, {0x00, 2, 0.955},
        {0xC0, 0, 0.98},  {0xC3, 0xFD, 0.98}, {0x7F, 0x02, 1.0},
    };
    for (const auto& c : casi)
        EXPECT_DOUBLE_EQ(CalcoloCorrezionePressione(c.modo, c.bit), c.atteso) << c.modo << " " << c.bit;
}

TEST(ModelloCarburazione, MiscelaModelloTraRettaEBase)
{
    const double t0 = 1.0, p0 = 300;
    // The slope is (3.0 - 1.0) / (400 - 300) = 0.02 ms per mbar, which at 500 gives 3.0 + 0.02 x
    // 100 = 5.0.
    const RiferimentoBenzina rif{400, 3.0, *CalcoloPendenza(400, 3.0, p0, t0)};
    EXPECT_DOUBLE_EQ(rif.pendenza, 0.02);
    EXPECT_DOUBLE_EQ(CalcoloMiscelaModello(rif, t0, 500, 1), 5.0);   // the plain line
    EXPECT_DOUBLE_EQ(CalcoloMiscelaModello(rif, t0, 500, 0), t0);    // only the base time
    EXPECT_DOUBLE_EQ(CalcoloMiscelaModello(rif, t0, 300, 0.9), t0);  // the line meets t0 at p0
    // Halfway between the line's 5.0 and the base time 1.0.
    EXPECT_DOUBLE_EQ(CalcoloMiscelaModello(rif, t0, 500, 0.5), 3.0);
    // A reference pressure equal to p0 leaves no run to divide by.
    EXPECT_FALSE(CalcoloPendenza(300, 3.0, p0, t0).has_value());
}

// With these numbers g0 is 3.1 ms, so the limits are 4.03 and 2.17 ms. Less 1.1 x 3.0 = 3.3, the
// offsets become 0.73 and -1.13: the band belongs to the new gain m, not to m0.
TEST(ModelloCarburazione, BandaOffsetTieneIlTempoGasEntroTrentaPerCento)
{
    const double q0 = -0.5, m0 = 1.2, m = 1.1, media = 3.0;
    const BandaOffset b = CalcoloBandaAutomappatura(q0, m0, m, media);
    const double g0 = q0 + m0 * media;
    EXPECT_NEAR(b.alta + m * media, g0 * 1.3, 1e-12);
    EXPECT_NEAR(b.bassa + m * media, g0 * 0.7, 1e-12);
}

TEST(ModelloCarburazione, InversoEZeroDelModello)
{
    // (2.5 + 0.5) / 1.25 = 2.4. The text comes as displayed, so leading blanks and a decimal comma
    // must be accepted, while a row of dashes gives no value.
    EXPECT_DOUBLE_EQ(*CalcoloInversoModello(QStringLiteral("  2.5000"), 1.25, -0.5), 2.4);
    EXPECT_DOUBLE_EQ(*CalcoloInversoModello(QStringLiteral("2,5"), 1.25, -0.5), 2.4);
    EXPECT_FALSE(CalcoloInversoModello(QStringLiteral("--------"), 1.25, -0.5));
    EXPECT_FALSE(CalcoloInversoModello(QStringLiteral("2.5"), 0, -0.5));
    EXPECT_DOUBLE_EQ(*ZeroModello(1.25, -0.5), 0.4);
    EXPECT_FALSE(ZeroModello(0, -0.5));
}

TEST(ModelloCarburazione, ErroreDellaFinestraEApplicato)
{
    // mean error 0.24 ms over 3.0 ms of model (q / m = 0): +8 %, applied as +5 %
    const double r = *ErroreRelativo(0.24, 3.0, 1.0, 0);
    EXPECT_NEAR(r, 0.08, 1e-12);
    // The applied error is limited to 0.05 either way; smaller errors, and the limit itself, pass
    // unchanged.
    EXPECT_DOUBLE_EQ(ErroreApplicato(r), 0.05);
    EXPECT_DOUBLE_EQ(ErroreApplicato(-0.2), -0.05);
    EXPECT_DOUBLE_EQ(ErroreApplicato(0.03), 0.03);
    EXPECT_DOUBLE_EQ(ErroreApplicato(-0.05), -0.05);
    EXPECT_FALSE(ErroreRelativo(0.2, 3.0, 0, 1));     // no gain
    EXPECT_FALSE(ErroreRelativo(0.2, 0.5, 2, -1));    // 0.5 + -0.5 = 0
}

TEST(ModelloCarburazione, PrimaStimaERotazione)
{
    // kd 8, f166 100, MAP peak 1000 mbar, 4 cylinders: G = 2 ms; peak time 6, t0 1
    auto s = CalcoloPrimaStima(8, 100, 1000, 4, false, 6, 1);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->tempoGasPicco, 2.0);
    // 2.0 ms over 6 - 1 ms gives 0.4, and q = -0.4 x 1 puts the zero of the line at t0.
    EXPECT_DOUBLE_EQ(s->modello.m, 0.4);
    EXPECT_DOUBLE_EQ(s->modello.q, -0.4);
    EXPECT_DOUBLE_EQ(CalcoloPrimaStima(8, 100, 1000, 4, true, 6, 1)->tempoGasPicco, 1.0);
    EXPECT_FALSE(CalcoloPrimaStima(8, 100, 1000, 0, false, 6, 1));
    EXPECT_FALSE(CalcoloPrimaStima(0, 100, 1000, 4, false, 6, 1)); // M = 0 would go to the ECU

    // intercept 0.2 moved to 0.35 with the gas time at T = 2 ms unchanged
    const Modello prima{1.0, -0.2};
    const auto dopo = RuotoModello(prima, 2.0, 0.35);
    ASSERT_TRUE(dopo);
    EXPECT_NEAR(dopo->q + dopo->m * 2.0, prima.q + prima.m * 2.0, 1e-12);
    EXPECT_NEAR(-dopo->q / dopo->m, 0.35, 1e-12);
    // Turning about the new intercept itself would divide by 2.0 - 2.0 in the same way: here T - x
    // is 0.35 - 0.35 = 0.
    EXPECT_FALSE(RuotoModello(prima, 0.35, 0.35));
}

TEST(ModelloCarburazione, ParoleDellaMappa)
{
    const double tick = 8;
    const Parole m12 = ParoleGuadagno(1.2, tick);
    EXPECT_EQ(m12.alta, 0);
    // 1.2 x 8 x 524288 / 1000 = 5033.16, stored as 5033; this rounding is why the way back gives
    // 1.19996.
    EXPECT_EQ(m12.bassa, 5033);
    EXPECT_NEAR(GuadagnoDaParole({0, 5033}, tick), 1.19996, 1e-5);
    // a low word above 32767 is kept as a negative word
    const double m40000 = 40000 * 1000 / tick / 524288.0;
    const Parole w = ParoleGuadagno(m40000, tick);
    EXPECT_EQ(w.alta, 0);
    EXPECT_EQ(w.bassa, -25536);
    EXPECT_DOUBLE_EQ(GuadagnoDaParole(w, tick), m40000);

    struct Caso {
        double q;
        std::int16_t alta, bassa;
    };
    // An offset is stored in 1/1024 ms. 100 gives 102400 = 65536 + 36864, so the high word is 1
    // and the low word 36864 - 65536 = -28672.
    const Caso casi[] = {{-0.5, -1, -512}, {40, 0, -24576}, {0, 0, 0}, {100, 1, -28672}};
    for (const auto& c : casi) {
        const Parole p = ParoleOffset(c.q);
        EXPECT_EQ(p.alta, c.alta) << c.q;
        EXPECT_EQ(p.bassa, c.bassa) << c.q;
        EXPECT_DOUBLE_EQ(OffsetDaParole(p), c.q);
    }
}

TEST(ModelloCarburazione, GruppiDiCanali)
{
    std::array<Voce, 53> lista{};
    // The last argument is the first position to fill. The first group ends at 22, so the second
    // starts at 23 without overwriting it.
    ImpostoCanaliAutomappatura(lista, 0);
    ImpostoCanaliMinimo(lista, 23);
    EXPECT_EQ(lista[0].IdCanale, 24);
    EXPECT_EQ(lista[1].IdCanale, 21);
    EXPECT_EQ(lista[22].IdCanale, 29);
    EXPECT_EQ(lista[23].IdCanale, 23);
    EXPECT_EQ(lista[28].IdCanale, 2);
    EXPECT_EQ(lista[29].IdCanale, -1);
    EXPECT_EQ(lista[52].IdCanale, -1);
    EXPECT_EQ(lista[52].Registrato, 1); // ids only
    // near the end only what fits is written
    std::array<Voce, 4> corta{};
    ImpostoCanaliMinimo(corta, 1);
    EXPECT_EQ(corta[1].IdCanale, 23);
    EXPECT_EQ(corta[3].IdCanale, 43);
    // A start past the end of the list must write nothing; entry 0 still holds its default.
    ImpostoCanaliMinimo(corta, 9);
    EXPECT_EQ(corta[0].IdCanale, 7);
}

} // namespace
