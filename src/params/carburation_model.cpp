/*
 * Computes and adjusts the straight line that gives gas time from petrol time, and converts its
 * two coefficients to and from pairs of 16-bit words. A first line comes from the acceleration
 * peaks; later steps measure its error, limit the correction, bound the offset or turn the line
 * about a point. Results that would need a division by zero come back empty, so callers must test
 * them before use.
 */
#include "params/carburation_model.h"

#include "shell/conversions.h"

#include <cmath>

namespace gasecu::carburazione {

double CalcoloTempoGasObiettivo(double percentuale, double m, double q, double k, double x)
{
    return (1 + percentuale / 100) * (q + m * x) * k;
}

std::optional<double> CalcoloPendenza(double mappaRif, double tempoRif, double p0, double t0)
{
    if (mappaRif == p0)
        return std::nullopt;
    return (tempoRif - t0) / (mappaRif - p0);
}

double CalcoloMiscelaModello(const RiferimentoBenzina& rif, double t0, double a, double e)
{
    // With e at 1 the result is the reference line alone, with e at 0 it is t0.
    return (rif.tempo + rif.pendenza * (a - rif.mappa)) * e + t0 * (1 - e);
}

double CalcoloCorrezionePressione(int parolaModo, int parolaBit)
{
    // Bits 7-6 give 0 to 3, and both 0 and 3 take the default factors; 0x80 gives 2, hence 0.91
    // with the flag bit set.
    const int modo = (parolaModo & 0xC0) / 64;
    const bool bit = (parolaBit & 2) != 0;
    switch (modo) {
    case 1:
        return 1.0;
    case 2:
        return bit ? 0.91 : 0.96;
    default:
        return bit ? 0.955 : 0.98;
    }
}

BandaOffset CalcoloBandaAutomappatura(double q0, double m0, double m, double mediaModello)
{
    // The starting model fixes the gas time and the new slope's share is then removed: q0 1, m0 1,
    // m 1.2 and a mean of 5 give 6, so Q may run from -1.8 to 1.8.
    const double g0 = q0 + m0 * mediaModello;
    return {g0 * (1 + SemibandaOffset) - m * mediaModello, g0 * (1 - SemibandaOffset) - m * mediaModello};
}

std::optional<double> CalcoloInversoModello(const QString& testo, double m, double q)
{
    if (m == 0 || !TestoNumerico(testo))
        return std::nullopt;
    return (ConvertoTestoInNumero(testo) - q) / m;
}

std::optional<double> ZeroModello(double m, double q)
{
    if (m == 0)
        return std::nullopt;
    return -q / m;
}

std::optional<double> ErroreRelativo(double mediaErrore, double mediaModello, double m, double q)
{
    if (m == 0)
        return std::nullopt;
    // This is the distance of the mean time from the model's zero point: with m 2, q -2 and a mean
    // of 5 it is 4, so an error of 0.2 gives 0.05.
    const double divisore = mediaModello + q / m;
    if (divisore == 0 || !std::isfinite(divisore))
        return std::nullopt;
    return mediaErrore / divisore;
}

double ErroreApplicato(double r)
{
    if (std::abs(r * 100) > ErroreApplicatoMassimo * 100)
        return r >= 0 ? ErroreApplicatoMassimo : -ErroreApplicatoMassimo;
    return r;
}

std::optional<PrimaStima> CalcoloPrimaStima(double kd, double f166, double mapPicco, int cilindri, bool dimezzo,
                                            double tempoPicco, double t0)
{
    if (cilindri <= 0 || tempoPicco == t0)
        return std::nullopt;
    double g = kd * f166 * mapPicco / cilindri * 1e-5;
    if (dimezzo)
        g /= 2;
    PrimaStima s;
    s.tempoGasPicco = g;
    s.modello.m = g / (tempoPicco - t0);
    // This offset makes the gas time zero at t0: a G of 6 at peak time 8 with t0 2 gives m 1 and q
    // -2.
    s.modello.q = -t0 * s.modello.m;
    if (s.modello.m == 0)
        return std::nullopt;
    return s;
}

std::optional<Modello> RuotoModello(const Modello& attuale, double t, double x)
{
    if (t == x)
        return std::nullopt;
    Modello n;
    // The gas time at t is divided by the new distance from zero: m 1, q -2, t 8 and x 4 give m
    // 1.5 and q -6, still 6 at t.
    n.m = (attuale.q + attuale.m * t) / (t - x);
    n.q = -x * n.m;
    return n;
}

namespace {

Parole divido(double r)
{
    // Rounding down keeps the low part within 0 to 65535 for negative numbers too: -1 splits into
    // high -1 and low 65535, which is stored as -1.
    const double basso = r - std::floor(r / 65536) * 65536;
    const double alto = (r - basso) / 65536;
    auto segno = [](double w) {
        double v = std::fmod(w, 65536);
        if (v < 0)
            v += 65536;
        return std::int16_t(v > 32767 ? v - 65536 : v);
    };
    return {segno(alto), segno(basso)};
}

double senzaSegno(std::int16_t w) { return w < 0 ? w + 65536.0 : double(w); }

} // namespace

Parole ParoleGuadagno(double m, double durataTickUs)
{
    return divido(ArrotondoPari(m * durataTickUs * 524288.0 / 1000));
}

double GuadagnoDaParole(Parole p, double durataTickUs)
{
    // M is read as an unsigned 32-bit number, so both words lose their sign here, whereas Q keeps
    // the sign of its high word.
    const double u = senzaSegno(p.alta) * 65536 + senzaSegno(p.bassa);
    return u * 1000 / durataTickUs / 524288.0;
}

Parole ParoleOffset(double q) { return divido(ArrotondoPari(q * 1024)); }

// The signed high word carries the sign of Q: -0.5 is stored as -512, words -1 and -512, and
// returns as (-65536 + 65024) / 1024.
double OffsetDaParole(Parole p) { return (double(p.alta) * 65536 + senzaSegno(p.bassa)) / 1024; }

} // namespace gasecu::carburazione
