#include "mapfiles/srecord.h"

namespace gasecu {

namespace {
int CifraEsadecimale(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}
} // namespace

QString CalcoloChecksumS19(const QString& coppie)
{
    unsigned somma = 0;
    for (qsizetype i = 0; i + 1 < coppie.size(); i += 2)
        somma += unsigned(CifraEsadecimale(coppie[i]) * 16 + CifraEsadecimale(coppie[i + 1]));
    const unsigned ck = 255u - (somma & 0xFFu);
    return QStringLiteral("%1").arg(ck, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace gasecu
