#include "params/codec.h"

#include "shell/conversions.h"

#include <algorithm>

namespace gasecu::params {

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
