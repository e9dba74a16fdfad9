#include "params/codec.h"

#include "params/records.h"
#include "shell/editions.h"

#include <cmath>

namespace gasecu::params {

double LeggoCampo(const Bytes& r, int pos, int larghezza)
{
    double v = 0;
    double peso = 1;
    for (int i = 0; i < larghezza; ++i) {
        const long idx = long(pos) - 1 + i;
        if (idx >= 0 && std::size_t(idx) < r.size())
            v += r[std::size_t(idx)] * peso;
        peso *= 256;
    }
    return v;
}

double ConSegno16(double v) { return v >= 32768 ? v - 65536 : v; }
double ConSegno32(double v) { return v >= 2147483648.0 ? v - 4294967296.0 : v; }
double SenzaSegno16(double v) { return v < 0 ? v + 65536 : v; }
double SenzaSegno32(double v) { return v < 0 ? v + 4294967296.0 : v; }

double Arrotondo(double x, int decimali)
{
    const double s = std::pow(10.0, decimali);
    return std::floor(x * s + 0.5) / s;
}

int DecimaliFormato(const QString& formato)
{
    const int punto = formato.indexOf(QLatin1Char('.'));
    return punto < 0 ? 0 : int(formato.size()) - punto - 1;
}

double ArrotondoFormato(double x, const QString& formato)
{
    const double s = std::pow(10.0, DecimaliFormato(formato));
    // Through the decimal text: 1.5625 at three decimals shows 1.563.
    const double scalato = std::round(x * s * 1e6) / 1e6;
    const double r = std::round(scalato) / s;
    return r == 0 ? 0.0 : r;
}

Bytes CodificoInByte(double valore, int n, bool piuSignificativoPrima)
{
    double v = Arrotondo(valore, 0);
    Bytes out;
    for (int i = 0; i < n; ++i) {
        const double basso = v - 256 * std::floor(v / 256);
        const auto b = std::uint8_t(int(basso));
        if (piuSignificativoPrima)
            out.insert(out.begin(), b);
        else
            out.push_back(b);
        v = std::floor(v / 256);
    }
    return out;
}

double TickInMillisecondi(double tick) { return tick * NomiFileEdizione.DurataTick / 1000.0; }
double MillisecondiInTick(double ms) { return std::nearbyint(ms * 1000.0 / NomiFileEdizione.DurataTick); }
double GrezzoInPercentuale(double v) { return (v - 1024) / 1024 * 100; }
double GrezzoInGradi(double x) { return x * x / 1024 - 273; }
double InPercento(double x) { return x * 100 / 128; }
double DaPercento(double x) { return x * 128 / 100; }

double GiriInPeriodoLettura(double x, bool semiPeriodo)
{
    if (x == 0)
        return 10000;
    const double r = 120.0 / x * 1e6 / NomiFileEdizione.DurataTick / (semiPeriodo ? 2 : 1);
    return Arrotondo(r, 0);
}

double CalcoloValoreScalato(double a, double b, double c)
{
    return std::pow(2.0, 22) * a * b / 1000 / std::pow(2.0, NomiFileEdizione.ShiftModello) + 1024 * c;
}

void CalcoloPuntiMedi(Parametro* bp, Parametro* t, bool comeLetti, bool ricostruisco)
{
    const bool spostato = bp[0].Valore == 9999;
    for (int k = 1; k <= 16; ++k) {
        t[k - 1].Valore = spostato ? bp[k].Valore : Arrotondo((bp[k - 1].Valore + bp[k].Valore) / 2, 0);
        if (comeLetti)
            t[k - 1].ValoreLetto = t[k - 1].Valore;
    }
    if (ricostruisco && spostato) {
        for (int k = 0; k <= 14; ++k)
            bp[k + 1].Valore = Arrotondo((t[k].Valore + t[k + 1].Valore) / 2, 0);
        double primo = Arrotondo(t[0].Valore - (bp[1].Valore - t[0].Valore), 0);
        bp[0].Valore = primo < 0 ? 0 : primo;
        bp[16].Valore = Arrotondo(t[15].Valore + (t[15].Valore - bp[15].Valore), 0);
    }
}

void ControlloCurvaCrescente(Parametro* bp)
{
    const int inizio = bp[0].Valore == 9999 ? 1 : 0;
    bool ok = true;
    for (int k = inizio + 1; k < 17; ++k)
        if (bp[k].Valore < bp[k - 1].Valore)
            ok = false;
    if (ok && bp[16].Valore > bp[inizio].Valore)
        return;
    for (int k = inizio; k < 17; ++k)
        bp[k].Valore = -1;
}

QString FormattoIntero(double v) { return QString::number(static_cast<long long>(std::llround(v))); }

} // namespace gasecu::params
