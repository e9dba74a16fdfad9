#pragma once
#include "platform/serial_port.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace gasecu::params {

// How a wire value becomes the value a page shows or a record holds, and back.
// Every live channel and every parameter field that converts names one of these;
// the sign is the codec's, the width the channel's or the record's.
enum class Codec : std::uint8_t {
    Grezzo,           // the number as read, unsigned
    ConSegno16,       // 16-bit two's complement
    // A temperature, an offset-coded percentage and a time read their 16-bit
    // raw value as signed: 0xFFFF, which no sensor gives, shows -273.0, -100
    // and -0.01 instead of a value far above every range. The temperature's
    // square keeps the raw's sign, so a negative raw reads below -273 and
    // never as a temperature some range holds.
    Gradi,            // raw temperature -> degrees Celsius
    GradiSenzaSegno,  // the same, its raw read unsigned
    Percentuale,      // (raw - 1024) / 1024 x 100
    Tick,             // ECU ticks -> ms
    Frazione1024,     // signed, in 1024ths
    Alimentazione,    // sensor supply: raw x 5000 / 1024
    Quanti,           // petrol quantity: raw / 32
    Percento128,      // a share in 128ths, as a percentage: raw x 100 / 128
    PressioneBenzina, // signed, in tenths when the ECU sends tenths
    Cilindri,         // a count from 1 to 8, anything else 0
    Quinti,           // signed, in fifths
    QuintiSenzaSegno, // the same, unsigned
    Frazione740,      // signed, in 740ths
    Percento1024,     // signed, a share in 1024ths as a percentage: raw x 100 / 1024
    Millesimi,        // signed, in thousandths
    Percento128ConSegno, // signed, a share in 128ths as a percentage
    // 32-bit words, their sign their own
    Guadagno,         // the gas model's gain: signed, 0 read as 1, x 1000 / tick / 2^19
    Frazione1024Lunga, // signed, in 1024ths
    // a calibration's raw units
    PuntiMillivolt,   // converter points -> mV
    PassiSecondi,     // timer steps -> s
};

// True for the codecs that read their raw value as two's complement.
bool ConSegno(Codec c);
// Raw (as joined from the wire, unsigned) -> value. `decimi`: the ECU sends
// its pressures in tenths.
double Decodifico(Codec c, double grezzo, bool decimi = false);
// Value -> raw for CodificoInByte (a signed codec's negative value stays
// negative and goes out as two's complement); whole ticks for the tick codecs.
double Codifico(Codec c, double valore, bool decimi = false);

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
