#pragma once
// ECU raw units <-> engine units, and the consistency of map axes.
#include <QString>
#include <cmath>
#include <cstdint>
#include <span>

namespace gasecu {

double ConvertoTickInMillisecondi(double tick);
// Halves to even; saturates at the 32-bit range (0 for a value that is not a number).
std::int32_t ConvertoMillisecondiInTick(double ms);
double ConvertoGrezzoInGradi(double x);
// Raw temperature; below -273 degrees (no root) the raw 0.
double ConvertoGradiInGrezzo(double gradi);
double ConvertoPercentualeInGrezzo(double x);
double ConvertoGrezzoInPercentuale(double x);
double ConvertoInPercento(double x);
double ConvertoDaPercento(double x);
double ConvertoDatoDiagnosi(double x);
double ConvertoDatoDiagnosiInverso(double x);
double CalcoloValoreScalato(double a, double b, double c);
// Injection duty cycle in %; parola is the injection configuration word
// (bit 3: one injection per revolution).
double CalcoloDutyCycle(double parola, double tempoMs, double giri);
// Engine speed -> injection period in ticks; parolaGiri is the RPM-signal
// configuration parameter's value. 10000 / 3692 when it cannot be computed.
std::int32_t ConvertoGiriInPeriodoLettura(double giri, double parolaGiri);
std::int32_t ConvertoGiriInPeriodoScrittura(double giri, double parolaGiri);
// Bit 3 of a configuration word read as a whole number (halves to even).
bool BitPerGiro(double parola);

constexpr double MarcatoreCentri = 9999;

// Map axes: edges (one entry more than the centres) and centres, records with
// Valore and ValoreLetto (ParametroBreve / ParametroCentralina).
template <class Bordo>
void ControlloCurvaCrescente(std::span<Bordo> bordi)
{
    if (bordi.empty())
        return;
    const std::size_t f = bordi[0].Valore == MarcatoreCentri ? 1 : 0;
    if (bordi.size() <= f)
        return;
    const std::size_t ultimo = bordi.size() - 1;
    bool crescente = ultimo > f && bordi[ultimo].Valore > bordi[f].Valore;
    for (std::size_t i = f + 1; crescente && i <= ultimo; ++i)
        if (bordi[i].Valore < bordi[i - 1].Valore)
            crescente = false;
    if (crescente)
        return;
    for (std::size_t i = f; i <= ultimo; ++i)
        bordi[i].Valore = -1;
}

template <class Bordo, class Centro>
void CalcoloPuntiMedi(std::span<Bordo> bordi, std::span<Centro> centri, bool copio, bool ricostruisco)
{
    if (centri.empty() || bordi.size() != centri.size() + 1)
        return;
    const std::size_t m = centri.size() - 1;
    const bool marcatore = bordi[0].Valore == MarcatoreCentri;
    auto arrotondo = [](double x) { return std::floor(x + 0.5); };
    for (std::size_t i = 1; i <= m + 1; ++i) {
        centri[i - 1].Valore = marcatore ? bordi[i].Valore : arrotondo((bordi[i - 1].Valore + bordi[i].Valore) / 2);
        if (copio)
            centri[i - 1].ValoreLetto = centri[i - 1].Valore;
    }
    if (!(ricostruisco && marcatore))
        return;
    // both ends are mirrored, also on a two-centre axis
    for (std::size_t i = 0; i + 1 <= m; ++i) {
        bordi[i + 1].Valore = arrotondo((centri[i].Valore + centri[i + 1].Valore) / 2);
        if (i == 0) {
            const double b0 = arrotondo(centri[0].Valore - (bordi[1].Valore - centri[0].Valore));
            bordi[0].Valore = b0 < 0 ? 0 : b0;
        }
        if (i + 1 == m)
            bordi[m + 1].Valore = arrotondo(centri[m].Valore + (centri[m].Valore - bordi[m].Valore));
    }
}

// versioneSoftware: VersioneSoftware of the identified ECU.
template <class Bordo, class Centro>
void CalcoloPuntiMediSemplice(std::span<Bordo> bordi, std::span<Centro> centri, int versioneSoftware)
{
    if (centri.empty() || bordi.size() != centri.size() + 1)
        return;
    const std::size_t m = centri.size() - 1;
    if (bordi[0].Valore == MarcatoreCentri || versioneSoftware >= 6) {
        bordi[0].Valore = MarcatoreCentri;
        for (std::size_t i = 0; i <= m; ++i)
            bordi[i + 1].Valore = centri[i].Valore;
        return;
    }
    for (std::size_t i = 1; i <= m; ++i) {
        bordi[i].Valore = std::floor((centri[i - 1].Valore + centri[i].Valore) / 2 + 0.5);
        if (i == 1)
            bordi[0].Valore = centri[0].Valore - (bordi[1].Valore - centri[0].Valore);
        if (i == m)
            bordi[m + 1].Valore = centri[m].Valore + (centri[m].Valore - bordi[m].Valore);
    }
}

} // namespace gasecu
