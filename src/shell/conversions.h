#pragma once
// Number, byte and text conversions shared by every subsystem.
#include "platform/serial_port.h" // Bytes

#include <QString>
#include <cstdint>
#include <optional>

namespace gasecu {

// Rounds to n decimals, halves up (towards +infinity): 2.5 -> 3, -2.5 -> -2.
double Arrotondo(double x, int n = 0);
// Halves to even, as the ECU-unit conversions round: 0.5 -> 0, 1.5 -> 2.
double ArrotondoPari(double x);
// Halves away from zero: 2.5 -> 3, -2.5 -> -3.
double ArrotondoLontanoDaZero(double x);
// Straight line through (x0, y0) and (x1, y1), extrapolating; 0 when x1 == x0
// or the result is not a finite number.
double Interpolo(double x, double x0, double x1, double y0, double y1);

// value rounded (halves up) into count bytes, least significant first unless
// piuSignificativoPrima; negative values in two's complement, higher bytes
// dropped. A value that is not a finite number encodes as 0.
Bytes CodificoInByte(double valore, int numeroByte, bool piuSignificativoPrima = false);
// Unsigned, first byte least significant; empty -> 0.
double ConvertoByteInNumero(const Bytes& byte);
// The numero bytes from position inizio (1-based) of a reply, unsigned, first
// byte least significant; bytes past the end of a short reply are absent, so a
// field wholly beyond it reads 0.
double ConvertoByteRisposta(const Bytes& risposta, std::size_t inizio, int numero);
// Two's complement of a 16/32-bit unsigned value: 65535 -> -1, 32768 -> -32768.
double ConvertoInConSegno16(double x);
double ConvertoInSenzaSegno16(double x);
double ConvertoInConSegno32(double x);
double ConvertoInSenzaSegno32(double x);
// part / whole * 100 limited to 0..100, halves to even; 0 on a zero whole.
int CalcoloPercentuale(std::int32_t parte, std::int32_t totale);

// The leading number of a text, as the program has always read typed numbers:
// the first ',' counts as '.', blanks are skipped, optional sign, digits, one
// point, optional exponent (E or D); stops at the first character that cannot
// continue the number; 0 when there is none (or it overflows).
double ConvertoTestoInNumero(const QString& testo);
// A text that is one whole number: blanks around, optional sign, digits with
// at most one '.' or ',' (the box texts a fitter types or the program shows).
bool TestoNumerico(const QString& testo);
// Keeps the digits of a whole-number text, one '-' moved to the front; "" when
// it holds anything else or a second '-'; "" -> "0", "-00012" -> "-12".
QString PuliscoTestoIntero(const QString& testo);

// Picture formats: '0' a digit always written, '#' a digit written only when
// needed, one '.' for the decimals ("#0", "#00", "#0.000", "000000", "0.0").
// Rounding halves away from zero on the decimal value (1.5625 "#0.000" ->
// "1.563"). separatore replaces the point in the result.
QString FormattoNumero(double x, const char* formato, QChar separatore = QLatin1Char('.'));
// The number in a box or field of `larghezza` characters, right-aligned. One
// too long for it drops decimals, the last first ("-1048849.0" in 8: "-1048849");
// one that still does not fit fills the width with '#', which reads as no
// number. A number is never cut: a cut one would read as another number.
QString FormattoInLarghezza(double x, const char* formato, int larghezza, QChar separatore = QLatin1Char('.'));
inline constexpr QChar SegnoFuoriLarghezza = QLatin1Char('#');

// Six-character value text of a map-image record: 123 -> "000123",
// -12 -> "-00012", -32768 -> "-32768". Refused (nullopt) when the whole number
// falls outside -99999..999999, where the text would lose digits.
std::optional<QString> FormattoValoreMappa(double x);
// Value of the six value characters of a record; 0 when they are not a number.
double LeggoValoreMappa(const QString& seiCaratteri);

// Bytes start .. start + count - 1 (1-based) as Windows-1252 text; nullopt when
// the reply is too short for them.
std::optional<QString> EstraggoTestoRisposta(const Bytes& byte, int inizio, int numero);
// Year high, year low, month, day -> "DD/MM/YYYY"; "" for FF FF FF FF (and for
// fewer than four bytes).
QString FormattoDataCentralina(const Bytes& byte);
// Minutes -> "d-hh:mm".
QString FormattoMinuti(double minuti);
// Overwrites the first placeholder (any case) with the extension's characters 2-4.
QString SostituiscoSegnaposto(const QString& testo, const QString& segnaposto, const QString& estensione);
// Same family (11 characters, first 5 and last 3 equal) and a's version
// (characters 6-8) not above b's.
bool ConfrontoNomeSoftware(const QString& a, const QString& b);
// SAE J2012 two-byte code of a fault text: P0420 -> 1056, U0100 -> 49408.
// -1 when the text is not a letter and four hexadecimal digits.
int CodificoCodiceErrore(const QString& codice);

} // namespace gasecu
