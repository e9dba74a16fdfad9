#include "shell/disk_fault.h"

#include "shell/language.h"

#include <cerrno>
#include <cstring>

namespace gasecu {

QString TestoCausaDisco(int e)
{
    int numero = 0;
    const char* chiave = nullptr;
    switch (e) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // a file that may grow no more: no room, for the fitter
        numero = 61;
        break;
    case EMFILE:
    case ENFILE:
        numero = 67;
        break;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        numero = 71;
        break;
    case EROFS:
        chiave = "ERRORE.SOLA_LETTURA";
        break;
    case EACCES:
    case EPERM:
        chiave = "ERRORE.PERMESSO";
        break;
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
        numero = 75;
        break;
    case ENOENT:
        numero = 76;
        break;
    default:
        break;
    }
    const QString testo = chiave ? LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QString::fromLatin1(chiave))
        : numero                 ? LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QStringLiteral("ERRORE.%1").arg(numero))
                                 : QString();
    if (!testo.isEmpty())
        return testo;
    return QString::fromLocal8Bit(std::strerror(e));
}

} // namespace gasecu
