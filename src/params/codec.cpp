#include "params/codec.h"

#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <algorithm>

namespace gasecu::params {

bool ConSegno(Codec c)
{
    switch (c) {
    case Codec::ConSegno16:
    case Codec::Gradi:
    case Codec::Percentuale:
    case Codec::Tick:
    case Codec::Frazione1024:
    case Codec::PressioneBenzina:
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
        return decimi ? x / 10.0 : x;
    case Codec::Cilindri:
        return x < 1 || x > 8 ? 0 : x;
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
    case Codec::Gradi:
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
    }
    return x;
}

double LeggoCampo(const Bytes& r, int pos, int larghezza)
{
    Bytes campo(std::size_t(std::max(larghezza, 0)), 0);
    for (std::size_t i = 0; i < campo.size(); ++i) {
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
    const QByteArray f = formato.isEmpty() ? QByteArray("#0") : formato.toLatin1();
    return FormattoNumero(x, f.constData());
}

} // namespace gasecu::params
