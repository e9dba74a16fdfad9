#pragma once
#include "platform/serial_port.h"

#include <QString>

#include <stdexcept>

namespace gasecu::params {

// A reply the decoder cannot use (an index, probe or count out of range):
// the handler's error path restores the request code and re-arms the time-out.
struct RispostaNonValida : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Unsigned number of `larghezza` bytes at 1-based position `pos`, least
// significant first; bytes past the end of the reply are absent.
double LeggoCampo(const Bytes& r, int pos, int larghezza);
// Characters after the point of a picture format ("#0.00": 2; "#0": 0).
int DecimaliFormato(const QString& formato);
// The value exactly as its picture format shows it: formatted, then read back,
// so a stored value equals what the page shows ("#0.000": 1.5625 -> 1.563).
double ArrotondoFormato(double x, const QString& formato);
// The value as text in its picture format; an empty format shows a whole number.
QString TestoFormato(double x, const QString& formato);

} // namespace gasecu::params
