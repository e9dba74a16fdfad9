// Stored <-> shown forms of the diagnostic calibration.
#include "diagnostics/calibration_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace gasecu::test {
namespace {

// The calculation is kept as a callable, so functions with different numbers of arguments fit in
// one table and run inside the loop.
struct CasoConversione {
    const char* nome;
    std::function<double()> calcolo;
    double atteso;
};

TEST(ConversioniDiagnosi, Vettori)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 5000 mV are 8192 counts, so 610 mV give 610 * 1.6384 = 999.424: the conversion does not
    // round. One second is five steps. In the full scale case 33/43 brings the input back to 5000
    // mV, and a base of 80 adds 80 / 8 = 10. Zero divisors, infinity and NaN come out as 0.
    const CasoConversione casi[] = {
        {"mV 5000 -> counts", [] { return ConvertoMillivoltInPunti(5000); }, 8192},
        {"mV 610 -> counts", [] { return ConvertoMillivoltInPunti(610); }, 999.424},
        {"counts 8192 -> mV", [] { return ConvertoPuntiInMillivolt(8192); }, 5000},
        {"counts 1000 -> mV", [] { return ConvertoPuntiInMillivolt(1000); }, 610.3515625},
        {"3 s -> steps", [] { return ConvertoSecondiInPassi(3); }, 15},
        {"15 steps -> s", [] { return ConvertoPassiInSecondi(15); }, 3},
        {"full scale", [] { return CalcoloFisicoDaMillivolt(5000.0 * 43 / 33, 0, 0, 1); }, 1},
        {"base only", [] { return CalcoloFisicoDaMillivolt(0, 0, 80, 1); }, 10},
        {"gain 0", [] { return CalcoloMillivoltDaFisico(123, 400, 80, 0); }, 0},
        {"scaling", [] { return ScaloValoreDiagnosi(250, 4, 1000); }, 1},
        {"divisor 0", [] { return ScaloValoreDiagnosi(250, 4, 0); }, 0},
        {"overflow to 0", [inf] { return ConvertoMillivoltInPunti(inf); }, 0},
        {"no number to 0", [] { return ConvertoPuntiInMillivolt(std::nan("")); }, 0},
    };
    for (const auto& c : casi)
        EXPECT_NEAR(c.calcolo(), c.atteso, 1e-9) << c.nome;
}

TEST(ConversioniDiagnosi, IlFisicoTornaAiMillivolt)
{
    // Covers fractional, large and negative gains. Gain 0 is left out because the inverse then
    // returns 0 and the millivolts cannot be recovered. The tolerance is wider than above, as
    // rounding adds up over both directions.
    const double caratteristiche[][3] = {{0, 0, 1}, {420, 96, 1.5}, {8191, -40, 250}, {100, 8000, -3}};
    for (const auto& c : caratteristiche)
        for (double m : {0.0, 610.0, 2500.0, 4999.0})
            EXPECT_NEAR(CalcoloMillivoltDaFisico(CalcoloFisicoDaMillivolt(m, c[0], c[1], c[2]), c[0], c[1], c[2]), m, 1e-6);
}

} // namespace
} // namespace gasecu::test
