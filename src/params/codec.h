#pragma once
#include "platform/serial_port.h"

#include <QString>

#include <stdexcept>

namespace gasecu {
struct Parametro;
}

namespace gasecu::params {

// A reply the decoder cannot use (an index, probe or count out of range):
// the handler's error path restores the request code and re-arms the time-out.
struct RispostaNonValida : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Unsigned number of `larghezza` bytes at 1-based position `pos`, least
// significant first; bytes past the end of the reply are absent.
double LeggoCampo(const Bytes& r, int pos, int larghezza);
// Two's complement readings: 0x8000 is -32768, 2^31 is -2^31.
double ConSegno16(double v);
double ConSegno32(double v);
double SenzaSegno16(double v);
double SenzaSegno32(double v);
// floor(x * 10^n + 0.5) / 10^n.
double Arrotondo(double x, int decimali);
// The value as a picture format shows it ("#0.00": two decimals, halves away from zero).
double ArrotondoFormato(double x, const QString& formato);
int DecimaliFormato(const QString& formato);
// n bytes of the value rounded half up; two's complement for negatives.
Bytes CodificoInByte(double valore, int n, bool piuSignificativoPrima = false);
double TickInMillisecondi(double tick);
double MillisecondiInTick(double ms); // rounded, halves to even
double GrezzoInPercentuale(double v);
double GrezzoInGradi(double x);
double InPercento(double x);
double DaPercento(double x);
// Period in ticks <-> engine speed (symmetric); halved with bit 3 of C8 field 1.
double GiriInPeriodoLettura(double x, bool semiPeriodo);
double CalcoloValoreScalato(double a, double b, double c);
// Mid-points of 17 breakpoints into 16 targets (9999 in element 0 marks a shifted axis).
void CalcoloPuntiMedi(Parametro* breakpoint, Parametro* target, bool comeLetti, bool ricostruisco);
void ControlloCurvaCrescente(Parametro* breakpoint);
// Number of a whole-number picture: "#0" formatting of an integer.
QString FormattoIntero(double v);

} // namespace gasecu::params
