/*
 * Turns numbers into bytes, text and back, for values read from and written to a control unit and
 * shown on screen. The functions keep no state between calls and pass values as double, so raw
 * bytes, signed readings and rounded figures go through the same arithmetic. Printing rests on
 * FormattoNumero, which the width, map, date and minute formatters call with a picture such as
 * "#0.00". Bad input gives a neutral result (0, an empty text, nullopt or -1) that callers have to
 * tell from a real value.
 */
#include "shell/conversions.h"

#include "platform/text_codec.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace gasecu {

// Halves go up, towards plus infinity: with n = 0, 2.5 gives 3 but -2.5 gives -2. A negative n
// rounds to tens, hundreds and so on.
double Arrotondo(double x, int n)
{
    const double s = std::pow(10.0, n);
    return std::floor(x * s + 0.5) / s;
}

double ArrotondoPari(double x)
{
    const double r = std::round(x); // halves away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return r;
}

double ArrotondoLontanoDaZero(double x) { return std::round(x); }

// The line through (x0, y0) and (x1, y1) is not clamped, so an x outside the two points is
// extrapolated. Coinciding abscissas and a result that is not finite both give 0.
double Interpolo(double x, double x0, double x1, double y0, double y1)
{
    if (x1 == x0)
        return 0.0;
    const double y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    return std::isfinite(y) ? y : 0.0;
}

// Takes the base 256 digits of the rounded value, lowest first. Floor instead of truncation makes
// negatives come out in two's complement: -2 in two bytes gives 254, leaves -1, then gives 255.
// What does not fit is dropped, so 300 in one byte is 44.
Bytes CodificoInByte(double valore, int numeroByte, bool piuSignificativoPrima)
{
    Bytes out;
    if (numeroByte <= 0)
        return out;
    double v = std::isfinite(valore) ? Arrotondo(valore, 0) : 0.0;
    out.reserve(numeroByte);
    for (int i = 0; i < numeroByte; ++i) {
        const double basso = v - 256.0 * std::floor(v / 256.0);
        const auto b = static_cast<std::uint8_t>(std::clamp(basso, 0.0, 255.0));
        if (piuSignificativoPrima)
            out.insert(out.begin(), b);
        else
            out.push_back(b);
        v = std::floor(v / 256.0);
    }
    return out;
}

// Lowest byte first and unsigned, the reverse of CodificoInByte with piuSignificativoPrima false;
// a signed value needs ConvertoInConSegno16 or 32 afterwards. A double holds the sum exactly up to
// six bytes.
double ConvertoByteInNumero(const Bytes& byte)
{
    double v = 0, peso = 1;
    for (std::uint8_t b : byte) {
        v += peso * b;
        peso *= 256.0;
    }
    return v;
}

// inizio counts from 1, so 34 12 (hex) read from 1 for two bytes is 4660. Bytes past the end of
// the answer count as zero, hence a short answer gives a smaller number and no error.
double ConvertoByteRisposta(const Bytes& risposta, std::size_t inizio, int numero)
{
    double v = 0, peso = 1;
    for (std::size_t i = 0; i < std::size_t(std::max(numero, 0)) && inizio + i <= risposta.size(); ++i) {
        // Position 0 has no byte, but its weight still advances below.
        if (inizio + i >= 1)
            v += peso * risposta[inizio + i - 1];
        peso *= 256.0;
    }
    return v;
}

// Each of these four shifts by one full turn at most, so the input must already lie within the 16
// or 32 bit range: 65534 becomes -2, and -2 becomes 65534.
double ConvertoInConSegno16(double x) { return x >= 32768.0 ? x - 65536.0 : x; }
double ConvertoInSenzaSegno16(double x) { return x < 0 ? x + 65536.0 : x; }
double ConvertoInConSegno32(double x) { return x >= 2147483648.0 ? x - 4294967296.0 : x; }
double ConvertoInSenzaSegno32(double x) { return x < 0 ? x + 4294967296.0 : x; }

// Kept within 0 to 100, with 0 for an empty total. Halves go to even: 1 of 8 is 12.5 and gives 12.
int CalcoloPercentuale(std::int32_t parte, std::int32_t totale)
{
    if (totale == 0)
        return 0;
    double p = double(parte) / double(totale) * 100.0;
    if (!(p >= 0))
        p = 0;
    if (p > 100)
        p = 100;
    return static_cast<int>(ArrotondoPari(p));
}

// The whole text must be one number, with comma or point and blanks only at the ends. Stricter
// than ConvertoTestoInNumero: "1e3" and "12 mm" fail here, yet that one reads 1000 and 12.
bool TestoNumerico(const QString& testo)
{
    static const QRegularExpression numero(QStringLiteral(R"(^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)\s*$)"));
    return numero.match(testo).hasMatch();
}

// Reads the number the text begins with and ignores the rest; no digits gives 0. Blanks between
// digits are skipped, so "1 234,5" is 1234.5.
double ConvertoTestoInNumero(const QString& testo)
{
    QString t = testo;
    // Only the first comma becomes a point; a second separator ends the number, so "1.234,5" reads
    // as 1.234.
    const int virgola = t.indexOf(QLatin1Char(','));
    if (virgola >= 0)
        t[virgola] = QLatin1Char('.');
    std::string n;
    bool cifre = false, punto = false, esponente = false, cifreEsp = false;
    int i = 0;
    auto salto = [&] {
        while (i < t.size() && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t') || t[i] == QLatin1Char('\r')
                                || t[i] == QLatin1Char('\n')))
            ++i;
    };
    salto();
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (t[i] == QLatin1Char('-'))
            n += '-';
        ++i;
    }
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            n += char(c.unicode());
            (esponente ? cifreEsp : cifre) = true;
            continue;
        }
        if (c == QLatin1Char('.') && !punto && !esponente) {
            punto = true;
            n += '.';
            continue;
        }
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('E') || u == QLatin1Char('D')) && cifre && !esponente) {
            // an exponent only counts when digits follow it
            int j = i + 1;
            while (j < t.size() && t[j] == QLatin1Char(' '))
                ++j;
            std::string segno;
            if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) {
                segno = char(t[j].unicode());
                ++j;
                while (j < t.size() && t[j] == QLatin1Char(' '))
                    ++j;
            }
            // Without a digit here the letter ends the number, and "12E" reads as 12. D marks an
            // exponent just as E does.
            if (j < t.size() && t[j].isDigit() && t[j].unicode() < 128) {
                esponente = true;
                n += 'e';
                n += segno;
                // The loop's own increment then lands on the first exponent digit.
                i = j - 1;
                continue;
            }
        }
        break;
    }
    if (!cifre)
        return 0.0;
    (void)cifreEsp;
    const double v = std::strtod(n.c_str(), nullptr);
    // An exponent too large, as in "1e999", overflows to infinity and becomes 0.
    return std::isfinite(v) ? v : 0.0;
}

// An empty result means the text was refused (a second minus, a blank, any other character),
// whereas an empty text gives "0". The minus counts wherever it stands, and zero loses it:
// "-00042" gives "-42", "-000" gives "0".
QString PuliscoTestoIntero(const QString& testo)
{
    QString cifre;
    bool meno = false;
    for (QChar c : testo) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            cifre += c;
        } else if (c == QLatin1Char('-')) {
            if (meno)
                return {};
            meno = true;
        } else {
            return {};
        }
    }
    while (cifre.size() > 1 && cifre[0] == QLatin1Char('0'))
        cifre.remove(0, 1);
    if (cifre.isEmpty() || cifre == QLatin1String("0"))
        return QStringLiteral("0");
    return meno ? QLatin1Char('-') + cifre : cifre;
}

namespace {

// |x| rounded to decimali places, halves away from zero, on the shortest
// decimal text that reads back as x, so 2.675 rounds as the 2.675 it shows.
// Returns the digits (no point) and how many of them are decimals.
std::string arrotondoDecimale(double x, int decimali)
{
    // x must be finite, since "inf" has no exponent to split off; FormattoNumero checks this
    // before calling.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    std::string mant = s.substr(0, e);
    const int esp = std::stoi(s.substr(e + 1));
    std::string cifre;
    for (char c : mant)
        if (c != '.')
            cifre += c;
    // value = 0.cifre * 10^(esp + 1); integer digits = esp + 1
    int intere = esp + 1;
    // Values below 1 get leading zeros so that one integer digit exists: 0.05 arrives as "5" with
    // exponent -2 and becomes "005".
    if (intere <= 0) {
        cifre.insert(0, std::string(-intere + 1, '0'));
        intere = 1;
    }
    const int tenute = intere + decimali;
    if (int(cifre.size()) < tenute)
        cifre.append(tenute - cifre.size(), '0');
    // The first dropped digit alone decides: 2.675 to two places keeps "267", sees the 5 and
    // becomes "268".
    bool su = int(cifre.size()) > tenute && cifre[tenute] >= '5';
    cifre.resize(tenute);
    if (su) {
        int k = tenute - 1;
        for (; k >= 0; --k) {
            if (cifre[k] == '9') {
                cifre[k] = '0';
            } else {
                ++cifre[k];
                break;
            }
        }
        // The carry ran through every digit: 9.96 to one place goes from "99" to "00" to "100".
        // The caller counts decimals from the end, so the extra digit falls to the integer part.
        if (k < 0)
            cifre.insert(cifre.begin(), '1');
    }
    return cifre;
}

} // namespace

// In the picture, zeros before the point set the least integer digits, zeros after it the decimals
// always shown, and # after it decimals shown only when needed. 0.5 in "#0.0#" yields "050",
// trimmed to 0 and 5. A value that is not finite gives an empty text.
QString FormattoNumero(double x, const char* formato, QChar separatore)
{
    if (!std::isfinite(x))
        return {};
    const char* p = std::strchr(formato, '.');
    int minimeIntere = 0;
    for (const char* c = formato; *c && c != p; ++c)
        if (*c == '0')
            ++minimeIntere;
    int decimaliFissi = 0, decimaliMassimi = 0;
    if (p) {
        for (const char* c = p + 1; *c; ++c) {
            if (*c == '0') {
                ++decimaliFissi;
                ++decimaliMassimi;
            } else if (*c == '#') {
                ++decimaliMassimi;
            }
        }
    }
    std::string cifre = arrotondoDecimale(x, decimaliMassimi);
    std::string intere = cifre.substr(0, cifre.size() - decimaliMassimi);
    std::string dec = cifre.substr(cifre.size() - decimaliMassimi);
    while (int(dec.size()) > decimaliFissi && dec.back() == '0')
        dec.pop_back();
    // Zeros are stripped first and padded back to the picture's minimum, so 0.5 has no integer
    // digit under "#.##".
    while (!intere.empty() && intere[0] == '0')
        intere.erase(0, 1);
    if (int(intere.size()) < minimeIntere)
        intere.insert(0, std::string(minimeIntere - intere.size(), '0'));
    // Tested on the rounded digits, so that -0.004 in "0.00" prints without a minus.
    const bool zero = intere.find_first_not_of('0') == std::string::npos && dec.find_first_not_of('0') == std::string::npos;
    QString out = QString::fromStdString(intere);
    if (p && (!dec.empty() || decimaliFissi > 0))
        out += separatore + QString::fromStdString(dec);
    else if (p && decimaliMassimi > 0 && dec.empty())
        out += separatore; // "#.##" of a whole number keeps its point, as the picture does
    if (x < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// Gives up decimals one at a time until the text fits: 123.456 in "#0.00" at width 5 is first
// "123.46", then "123.5". Each try rounds x afresh, so errors do not add up.
QString FormattoInLarghezza(double x, const char* formato, int larghezza, QChar separatore)
{
    std::string f = formato;
    for (;;) {
        const QString t = FormattoNumero(x, f.c_str(), separatore);
        if (t.size() <= larghezza)
            return t.rightJustified(larghezza, QLatin1Char(' '));
        const std::size_t punto = f.find('.');
        // No decimals left to give up: the field is filled with a mark, since cut digits would
        // read as another number.
        if (punto == std::string::npos)
            return QString(larghezza, SegnoFuoriLarghezza);
        f.pop_back();
        // A bare point left at the end goes too, as it would take up a column.
        if (f.size() == punto + 1)
            f.pop_back();
    }
}

// Six characters exactly, the minus taking one, hence the uneven limits: 42 gives "000042" and -42
// gives "-00042". The limits apply after rounding, so 999999.5 is refused.
std::optional<QString> FormattoValoreMappa(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double v = ArrotondoLontanoDaZero(x);
    if (v < -99999.0 || v > 999999.0)
        return std::nullopt;
    const QString t = FormattoNumero(v, "#0");
    if (t.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + (QStringLiteral("00000") + t.mid(1)).right(5);
    return (QStringLiteral("000000") + t).right(6);
}

// Reverses FormattoValoreMappa; text that PuliscoTestoIntero refuses reads as 0, the same as a
// true zero.
double LeggoValoreMappa(const QString& seiCaratteri)
{
    return ConvertoTestoInNumero(PuliscoTestoIntero(seiCaratteri.left(6)));
}

// inizio counts from 1. Asking for no characters gives an empty text, while a stretch that runs
// outside the answer gives nullopt.
std::optional<QString> EstraggoTestoRisposta(const Bytes& byte, int inizio, int numero)
{
    if (numero <= 0)
        return QString();
    if (inizio < 1 || std::size_t(inizio - 1 + numero) > byte.size())
        return std::nullopt;
    QByteArray b(reinterpret_cast<const char*>(byte.data()) + inizio - 1, numero);
    return fromWindows1252(b);
}

// Bytes 0 and 1 hold the year, high byte first (07 D0 is 2000), then month and day, printed in
// reverse order. Fewer than four bytes, or four FF, give an empty text.
QString FormattoDataCentralina(const Bytes& byte)
{
    if (byte.size() < 4)
        return {};
    if (byte[0] == 0xFF && byte[1] == 0xFF && byte[2] == 0xFF && byte[3] == 0xFF)
        return {};
    return FormattoNumero(byte[3], "#00") + QLatin1Char('/') + FormattoNumero(byte[2], "#00") + QLatin1Char('/')
        + FormattoNumero(256.0 * byte[0] + byte[1], "#0000");
}

// Days, hours and minutes: 1565 is one day of 1440 with 125 left, printed "1-02:05".
QString FormattoMinuti(double minuti)
{
    const double d = std::floor(minuti / 1440.0);
    const double h = std::floor((minuti - 1440.0 * d) / 60.0);
    const double m = minuti - 1440.0 * d - 60.0 * h;
    return FormattoNumero(d, "#0") + QLatin1Char('-') + FormattoNumero(h, "#00") + QLatin1Char(':')
        + FormattoNumero(m, "#00");
}

// Overwrites at most three characters at the first match, case ignored, so the text keeps its
// length. The extension's first character is skipped: ".BIN" puts BIN over the placeholder.
QString SostituiscoSegnaposto(const QString& testo, const QString& segnaposto, const QString& estensione)
{
    const int i = testo.indexOf(segnaposto, 0, Qt::CaseInsensitive);
    if (i < 0 || segnaposto.isEmpty())
        return testo;
    QString t = testo;
    const QString nuovo = estensione.mid(1, 3);
    for (int k = 0; k < 3 && k < nuovo.size() && i + k < t.size(); ++k)
        t[i + k] = nuovo[k];
    return t;
}

// Not symmetric: true when the names agree but for characters 6 to 8, and that number in a is not
// above the one in b. 012 against 015 passes, the reverse does not.
bool ConfrontoNomeSoftware(const QString& a, const QString& b)
{
    const QString x = a.trimmed().toUpper(), y = b.trimmed().toUpper();
    if (x.size() != 11 || y.size() != 11)
        return false;
    if (x.left(5) != y.left(5) || x.right(3) != y.right(3))
        return false;
    bool okX = false, okY = false;
    const QString vx = x.mid(5, 3), vy = y.mid(5, 3);
    // Digits are checked one by one because toInt would also take a sign, as in "+12".
    for (QChar c : vx + vy)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    const int nx = vx.toInt(&okX), ny = vy.toInt(&okY);
    return okX && okY && nx <= ny;
}

// The letter goes into the top two bits of the high byte: "P0123" is 256 * 1 + 35 = 291, "U0123"
// is 256 * 193 + 35 = 49443. Other first characters, small letters included, count like P; -1
// means too short or not hexadecimal.
int CodificoCodiceErrore(const QString& codice)
{
    if (codice.size() < 5)
        return -1;
    bool ok1 = false, ok2 = false;
    const int alto = codice.mid(1, 2).toInt(&ok1, 16);
    const int basso = codice.mid(3, 2).toInt(&ok2, 16);
    if (!ok1 || !ok2)
        return -1;
    int bit = 0;
    switch (codice[0].unicode()) {
    case 'U': bit = 0xC0; break;
    case 'C': bit = 0x40; break;
    case 'B': bit = 0x80; break;
    default: break;
    }
    return 256 * (alto | bit) + basso;
}

} // namespace gasecu
