/*
 * Turns the errno of a failed file operation into words for the user. Causes are grouped under a
 * text number or a named key, looked up in the language texts, and can be appended to a failure's
 * message.
 */
#include "shell/disk_fault.h"

#include "shell/language.h"

#include <cerrno>
#include <cstring>

namespace gasecu {

int NumeroErroreDisco(int e)
{
    switch (e) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // a file that may grow no more: no room, for the fitter
        return 61;
    case EMFILE:
    case ENFILE:
        return 67;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return 71;
    case EISDIR:
    case ENOTDIR:
    case ENAMETOOLONG:
        return 75;
    case ENOENT:
        return 76;
    default:
        return 0;
    }
}

QString TestoCausaDisco(int e)
{
    const int numero = NumeroErroreDisco(e);
    // These three causes have no number, so they go by name; ENOSPC instead gives 61 and the key
    // "ERRORE.61".
    const char* chiave = e == EROFS                ? "ERRORE.SOLA_LETTURA"
        : e == EACCES || e == EPERM                ? "ERRORE.PERMESSO"
                                                   : nullptr;
    const QString testo = chiave ? LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QString::fromLatin1(chiave))
        : numero                 ? LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QStringLiteral("ERRORE.%1").arg(numero))
                                 : QString();
    // A key without a text falls through to the system's words.
    if (!testo.isEmpty())
        return testo;
    return QString::fromLocal8Bit(std::strerror(e));
}

QString TestoConCausaDisco(const QString& testo, int e)
{
    return e ? testo.trimmed() + QLatin1Char(' ') + TestoCausaDisco(e) : testo;
}

} // namespace gasecu
