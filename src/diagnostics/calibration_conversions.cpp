/*
 * Converts diagnostic values between stored and displayed units; the step and count conversions
 * defer to the params codecs, the rest is computed here and passed through finito.
 */
#include "diagnostics/calibration_conversions.h"

#include "params/codec.h"

#include <cmath>

namespace gasecu {

namespace {
// Left to right, one operation at a time, as the ECU's tools always computed them.
double finito(double x) { return std::isfinite(x) ? x : 0.0; }
} // namespace

double ConvertoSecondiInPassi(double x) { return params::Codifico(params::Codec::PassiSecondi, x); }
double ConvertoPassiInSecondi(double x) { return params::Decodifico(params::Codec::PassiSecondi, x); }
double ConvertoMillivoltInPunti(double x) { return params::Codifico(params::Codec::PuntiMillivolt, x); }
double ConvertoPuntiInMillivolt(double x) { return params::Decodifico(params::Codec::PuntiMillivolt, x); }

// With m = 4300, o = 0, b = 8, g = 100: 4300 x 33 / 43 / 5000 = 0.66, times 100 is 66, plus 8 / 8
// gives 67.
double CalcoloFisicoDaMillivolt(double m, double o, double b, double g)
{
    double x = m * 33.0;
    x = x / 43.0;
    x = x / 5000.0;
    x = x - o / 8192.0;
    x = x * g;
    return finito(x + b / 8.0);
}

double CalcoloMillivoltDaFisico(double v, double o, double b, double g)
{
    // A zero gain cannot be inverted.
    if (g == 0)
        return 0;
    double x = v - b / 8.0;
    x = x / g;
    x = x + o / 8192.0;
    x = x * 43.0;
    x = x * 5000.0;
    return finito(x / 33.0);
}

double ScaloValoreDiagnosi(double p, double q, double r)
{
    if (r == 0)
        return 0;
    return finito(p * q / r);
}

} // namespace gasecu
