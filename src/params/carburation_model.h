#pragma once
// The gas model G = M x t + Q and the calculations the automatic mapping and
// the fine-tuning page's idle calibration share. Pure functions: every input
// is an argument, so both engines pass their own records.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace gasecu::carburazione {

// Tolerance and target correction (percent) the calibration engines start with.
inline constexpr double ErroreMassimoPercIniziale = 5;
inline constexpr double CorrezioneObiettivoPercIniziale = 0;
// Band of a window's applied error, fraction: larger errors are applied as this.
inline constexpr double ErroreApplicatoMassimo = 0.05;
// Half width of the offset band, fraction of the starting model's gas time.
inline constexpr double SemibandaOffset = 0.30;

// The live channel groups of the automatic mapping and of the idle block: the
// group code (itself a channel, taking the code's position) and its channels
// in block order.
inline constexpr std::int16_t GruppoAutomappatura = 24;
inline constexpr std::array<std::int16_t, 22> CanaliAutomappatura{21,  22,  6,   1,   7,   8,   4,   5,
                                                                   27,  31,  39,  38,  40,  46,  104, 103,
                                                                   106, 105, 200, 14,  28,  29};
inline constexpr std::int16_t GruppoMinimo = 23;
inline constexpr std::array<std::int16_t, 5> CanaliMinimo{42, 43, 44, 45, 2};

// Writes the group code at `posizione`, its channels after it and -1 to the end
// of the list; only the ids change (the recorded flags stay). Entries past the
// list's end are not written. `Lista` is an array of records with IdCanale.
template <class Lista>
void ImpostoGruppoCanali(Lista& lista, int posizione, std::int16_t codice, std::span<const std::int16_t> canali)
{
    const int n = int(std::size(lista));
    if (posizione < 0 || posizione >= n)
        return;
    lista[std::size_t(posizione)].IdCanale = codice;
    int k = posizione + 1;
    for (std::int16_t c : canali) {
        if (k >= n)
            return;
        lista[std::size_t(k++)].IdCanale = c;
    }
    for (; k < n; ++k)
        lista[std::size_t(k)].IdCanale = -1;
}
template <class Lista>
void ImpostoCanaliAutomappatura(Lista& lista, int posizione)
{
    ImpostoGruppoCanali(lista, posizione, GruppoAutomappatura, CanaliAutomappatura);
}
template <class Lista>
void ImpostoCanaliMinimo(Lista& lista, int posizione)
{
    ImpostoGruppoCanali(lista, posizione, GruppoMinimo, CanaliMinimo);
}

// Offset correction: (1 + percentuale / 100) x (q + m x x) x k, with k the
// fraction to apply and x a petrol time in ms.
double CalcoloTempoGasObiettivo(double percentuale, double m, double q, double k, double x);

// A petrol reference: mean MAP and mean petrol time of an idle window and the
// slope of the petrol line through it.
struct RiferimentoBenzina {
    double mappa = 0;    // MAP
    double tempo = 0;    // ms
    double pendenza = 0; // ms per MAP unit
};
// Slope of the line from the base point (p0, t0) to the reference; none when
// the reference MAP equals p0.
std::optional<double> CalcoloPendenza(double mappaRif, double tempoRif, double p0, double t0);
// Modelled petrol time at MAP a: the reference line weighted by e, t0 for the rest.
double CalcoloMiscelaModello(const RiferimentoBenzina& rif, double t0, double a, double e);

// Petrol-pressure factor from bits 7-6 of the mode word and bit 1 of the flag word.
double CalcoloCorrezionePressione(int parolaModo, int parolaBit);

// The values of Q that keep the gas time at the window's petrol time within
// +-30 % of the starting model's (q0, m0).
struct BandaOffset {
    double alta = 0;
    double bassa = 0;
};
BandaOffset CalcoloBandaAutomappatura(double q0, double m0, double m, double mediaModello);

// Petrol-equivalent time of a gas value; none when the text is no number or m is 0.
std::optional<double> CalcoloInversoModello(const QString& testo, double m, double q);
// The model's zero point -q / m; none when m is 0.
std::optional<double> ZeroModello(double m, double q);

// A window's relative error: mean error over the mean modelled time plus q / m;
// none when the divisor is 0 (m = 0 included).
std::optional<double> ErroreRelativo(double mediaErrore, double mediaModello, double m, double q);
// The error applied to Q: the real one, or +-5 % beyond that.
double ErroreApplicato(double r);

struct Modello {
    double m = 0;
    double q = 0;
};
// First estimate from the mean peaks of the accelerations: gas time at the MAP
// peak G = kd x f166 x MAP peak / cylinders x 1e-5 (halved when dimezzo), then
// the line through (t0, 0) and (peak time, G). None when a divisor is 0.
struct PrimaStima {
    double tempoGasPicco = 0;
    Modello modello;
};
std::optional<PrimaStima> CalcoloPrimaStima(double kd, double f166, double mapPicco, int cilindri, bool dimezzo,
                                            double tempoPicco, double t0);
// The line turned about the petrol time t so that its zero point becomes x:
// the gas time at t stays. None when t equals x.
std::optional<Modello> RuotoModello(const Modello& attuale, double t, double x);

// The 32-bit M and Q as the map image keeps them: two signed 16-bit words, high first.
struct Parole {
    std::int16_t alta = 0;
    std::int16_t bassa = 0;
};
Parole ParoleGuadagno(double m, double durataTickUs);
double GuadagnoDaParole(Parole p, double durataTickUs);
Parole ParoleOffset(double q);
double OffsetDaParole(Parole p);

} // namespace gasecu::carburazione
