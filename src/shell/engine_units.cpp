/*
 * Converts between raw ECU numbers and engine units. Tick and scaling constants come from the
 * shared NomiFileEdizione, and the period and duty cycle formulas both depend on BitPerGiro.
 */
#include "shell/engine_units.h"

#include "shell/conversions.h"
#include "shell/editions.h"

#include <limits>

namespace gasecu {

namespace {
// Limits come before the cast, because casting a double outside the 32-bit range is undefined.
std::int32_t a32(double x)
{
    if (!std::isfinite(x))
        return 0;
    if (x >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (x <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

std::optional<std::int32_t> periodo(double giri, double parolaGiri)
{
    if (!std::isfinite(giri) || giri == 0)
        return std::nullopt;
    double t = 120.0 / giri;
    // At 3000 rpm with 8 microsecond ticks, 120 / 3000 = 0.04 s gives 5000 ticks, or 2500 with bit
    // 3 set.
    t = t * 1e6 / NomiFileEdizione.DurataTick;
    t = t / (1 + (BitPerGiro(parolaGiri) ? 1 : 0));
    const double r = Arrotondo(t, 0);
    if (!std::isfinite(r) || r > 2147483647.0 || r < -2147483648.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}
} // namespace

double ConvertoTickInMillisecondi(double tick) { return tick * NomiFileEdizione.DurataTick / 1000.0; }
std::int32_t ConvertoMillisecondiInTick(double ms) { return a32(ArrotondoPari(ms * 1000.0 / NomiFileEdizione.DurataTick)); }
// Raw 512 gives 256 - 273 = -17 degrees, and the inverse returns 512.
double ConvertoGrezzoInGradi(double x) { return x * x / 1024.0 - 273.0; }
double ConvertoGradiInGrezzo(double gradi)
{
    const double q = (gradi + 273.0) * 1024.0;
    return q > 0 ? std::sqrt(q) : 0.0;
}
// Raw 1024 is 0 %; 50 % is 1536.
double ConvertoPercentualeInGrezzo(double x) { return x * 1024.0 / 100.0 + 1024.0; }
double ConvertoGrezzoInPercentuale(double x) { return (x - 1024.0) / 1024.0 * 100.0; }
double ConvertoInPercento(double x) { return x * 100.0 / 128.0; }
double ConvertoDaPercento(double x) { return x * 128.0 / 100.0; }
double ConvertoDatoDiagnosi(double x) { return (x - 700.0) * 100.0 / 3800.0; }
double ConvertoDatoDiagnosiInverso(double x) { return x * 3800.0 / 100.0 + 700.0; }

double CalcoloValoreScalato(double a, double b, double c)
{
    // With shift 9, a = b = 1 and c = 0 give 8.192.
    return a * b * 4194304.0 / 1000.0 / std::pow(2.0, NomiFileEdizione.ShiftModello) + 1024.0 * c;
}

bool BitPerGiro(double parola)
{
    if (!std::isfinite(parola))
        return false;
    return (static_cast<long long>(ArrotondoPari(parola)) & 8) != 0;
}

double CalcoloDutyCycle(double parola, double tempoMs, double giri)
{
    // 10 ms at 3000 rpm is 25 %, or 50 % with bit 3 set.
    return tempoMs * giri / (1200.0 / (1 + (BitPerGiro(parola) ? 1 : 0)));
}

// Reading and writing differ only in the fallback, used for example at 0 rpm.
std::int32_t ConvertoGiriInPeriodoLettura(double giri, double parolaGiri) { return periodo(giri, parolaGiri).value_or(10000); }
std::int32_t ConvertoGiriInPeriodoScrittura(double giri, double parolaGiri) { return periodo(giri, parolaGiri).value_or(3692); }

} // namespace gasecu
