/*
 * Converts between raw ECU words and the values shown or stored. Decodifico and Codifico are
 * paired switches over the codec: a scale changed in one must change in the other, or a value read
 * and written back shifts. LeggoCampo joins reply bytes into the unsigned number Decodifico
 * expects, and ConSegno tells it when to reinterpret that number as 16-bit two's complement. The
 * format helpers turn values into text and back.
 */
#include "params/codec.h"

#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <algorithm>
#include <cmath>

namespace gasecu::params {

namespace {
// A conversion that gives no finite number gives 0.
double finito(double x) { return std::isfinite(x) ? x : 0.0; }
} // namespace

// A signed 16-bit codec missing from this list would read negatives as large positives: 0xFFFF in
// thousandths would give 65.535 instead of -0.001. The signed 32-bit codecs stay out because their
// own cases in Decodifico convert the sign.
bool ConSegno(Codec c)
{
    switch (c) {
    case Codec::ConSegno16:
    case Codec::Gradi:
    case Codec::Percentuale:
    case Codec::Tick:
    case Codec::Frazione1024:
    case Codec::PressioneBenzina:
    case Codec::Quinti:
    case Codec::Frazione740:
    case Codec::Percento1024:
    case Codec::Millesimi:
    case Codec::Percento128ConSegno:
        return true;
    default:
        return false;
    }
}

double Decodifico(Codec c, double x, bool decimi)
{
    if (ConSegno(c))
        x = ConvertoInConSegno16(x);
    switch (c) {
    case Codec::Grezzo:
    case Codec::ConSegno16:
        return x;
    case Codec::Gradi:
        // x^2 alone would fold a negative raw onto a positive one (FDA3 -> 84)
        return x < 0 ? -x * x / 1024.0 - 273.0 : ConvertoGrezzoInGradi(x);
    case Codec::GradiSenzaSegno:
        return ConvertoGrezzoInGradi(x);
    case Codec::Percentuale:
        return ConvertoGrezzoInPercentuale(x);
    case Codec::Tick:
        return ConvertoTickInMillisecondi(x);
    case Codec::Frazione1024:
        return x / 1024;
    case Codec::Alimentazione:
        return x * 5000 / 1024;
    case Codec::Quanti:
        return x / 32;
    case Codec::Percento128:
        return ConvertoInPercento(x);
    case Codec::PressioneBenzina:
        // Raw 35 gives 3.5 with decimi and 35 without; Codifico needs the same flag to get the raw
        // back.
        return decimi ? x / 10.0 : x;
    case Codec::Cilindri:
        return x < 1 || x > 8 ? 0 : x;
    case Codec::Quinti:
    case Codec::QuintiSenzaSegno:
        return x / 5;
    case Codec::Frazione740:
        return x / 740;
    // Adding 1024 cancels the offset the shared conversion subtracts: raw 512 gives (1536 - 1024)
    // / 1024 x 100 = 50.
    case Codec::Percento1024:
        return ConvertoGrezzoInPercentuale(x + 1024);
    case Codec::Millesimi:
        return x / 1000;
    case Codec::Percento128ConSegno:
        return x / 1.28;
    case Codec::Guadagno: {
        double m = ConvertoInConSegno32(x);
        // A raw 0 does not survive a round trip: it reads as the gain of raw 1, which Codifico
        // turns back into 1.
        if (m == 0)
            m = 1; // the ECU divides by it
        return m * 1000 / NomiFileEdizione.DurataTick / 524288.0;
    }
    case Codec::Frazione1024Lunga:
        return ConvertoInConSegno32(x) / 1024;
    case Codec::PuntiMillivolt:
        return finito(x * 5000.0 / 8192.0);
    case Codec::PassiSecondi:
        return finito(x * 200.0 / 1000.0);
    }
    return x;
}

double Codifico(Codec c, double v, bool decimi)
{
    double x = v;
    // A negative value stays negative: CodificoInByte writes it as two's complement.
    switch (c) {
    case Codec::Grezzo:
    case Codec::ConSegno16:
    case Codec::Cilindri:
        break;
    // For -273.25 the raw is -sqrt(0.25 x 1024) = -16, which Decodifico reads back as -256 / 1024
    // - 273.
    case Codec::Gradi:
        // below -273 only a negative raw reads: it goes back as that raw
        x = v < -273.0 ? -std::sqrt((-273.0 - v) * 1024.0) : ConvertoGradiInGrezzo(v);
        break;
    case Codec::GradiSenzaSegno:
        x = ConvertoGradiInGrezzo(v);
        break;
    case Codec::Percentuale:
        x = ConvertoPercentualeInGrezzo(v);
        break;
    case Codec::Tick:
        x = ConvertoMillisecondiInTick(v);
        break;
    case Codec::Frazione1024:
        x = v * 1024;
        break;
    case Codec::Alimentazione:
        x = v * 1024 / 5000;
        break;
    case Codec::Quanti:
        x = v * 32;
        break;
    case Codec::Percento128:
        x = ConvertoDaPercento(v);
        break;
    case Codec::PressioneBenzina:
        x = decimi ? v * 10 : v;
        break;
    case Codec::Quinti:
    case Codec::QuintiSenzaSegno:
        x = v * 5;
        break;
    case Codec::Frazione740:
        x = v * 740;
        break;
    case Codec::Percento1024:
        x = ConvertoPercentualeInGrezzo(v) - 1024;
        break;
    case Codec::Millesimi:
        x = v * 1000;
        break;
    case Codec::Percento128ConSegno:
        x = v * 1.28;
        break;
    // whole words, halves to even
    case Codec::Guadagno:
        x = ArrotondoPari(v * NomiFileEdizione.DurataTick * 524288.0 / 1000);
        break;
    case Codec::Frazione1024Lunga:
        x = ArrotondoPari(v * 1024);
        break;
    case Codec::PuntiMillivolt:
        x = finito(v * 8192.0 / 5000.0);
        break;
    case Codec::PassiSecondi:
        x = finito(v * 1000.0 / 200.0);
        break;
    }
    return x;
}

// Bytes outside the reply stay 0, so a two-byte field at position 4 of a four-byte reply gives
// just its low byte. A negative width counts as an empty field.
double LeggoCampo(const Bytes& r, int pos, int larghezza)
{
    Bytes campo(std::size_t(std::max(larghezza, 0)), 0);
    for (std::size_t i = 0; i < campo.size(); ++i) {
        // Signed arithmetic, so a position below 1 gives a negative index that the next test
        // rejects instead of wrapping.
        const long idx = long(pos) - 1 + long(i);
        if (idx >= 0 && std::size_t(idx) < r.size())
            campo[i] = r[std::size_t(idx)];
    }
    return ConvertoByteInNumero(campo);
}

int DecimaliFormato(const QString& formato)
{
    const int punto = formato.indexOf(QLatin1Char('.'));
    return punto < 0 ? 0 : int(formato.size()) - punto - 1;
}

double ArrotondoFormato(double x, const QString& formato)
{
    return ConvertoTestoInNumero(TestoFormato(x, formato));
}

QString TestoFormato(double x, const QString& formato)
{
    // The named array must outlive the call, since constData points into it.
    const QByteArray f = formato.isEmpty() ? QByteArray("#0") : formato.toLatin1();
    return FormattoNumero(x, f.constData());
}

} // namespace gasecu::params
