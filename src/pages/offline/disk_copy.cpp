/*
 * Copies chosen map files out of one ECU folder, rebuilding that folder's relative path below the
 * destination. CreaDischetto checks the path components and the location before it makes a folder,
 * then copies in list order, using the callbacks to show progress and to ask about replacing. It
 * stops at the first failure; files already written stay and are counted in copiati.
 */
#include "pages/offline/disk_copy.h"

#include "mapfiles/map_tree.h"
#include "pages/offline/offline_files.h"
#include "platform/files.h"
#include "shell/file_utils.h"
#include "shell/program.h"

#include <QFile>

namespace gasecu {

namespace fs = std::filesystem;

QStringList FiltroMappeDisco()
{
    return {QStringLiteral("*.FFG"), QStringLiteral("*.MFG"), QStringLiteral("*.FJX"),
            QStringLiteral("*.MJX"), QStringLiteral("*.F3K"), QStringLiteral("*.M3K")};
}

fs::path DestinazioneDisco(const QString& testo)
{
    QString d = testo.trimmed();
    // "/media/usb//" loses both separators, while "//" stops at "/".
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'))))
        d.chop(1);
    return PercorsoDaTesto(d);
}

RisultatoCopiaDisco CreaDischetto(const CopiaDisco& c)
{
    // Starts as Fallita with 0 copied, so the early returns of r report failure.
    RisultatoCopiaDisco r;
    if (c.destinazione.empty() || c.componenti.isEmpty())
        return r;
    fs::path bersaglio = c.destinazione;
    for (const QString& parte : c.componenti) {
        if (!isSafeFileName(parte))
            return r;
        bersaglio /= PercorsoDaTesto(parte);
    }
    // A destination that is the program folder, or lies in its user maps,
    // would copy each map onto itself or into the tree being copied.
    const fs::path sorgente = resolveNoCase(CartellaProgramma, {CartellaMappeUtente});
    if (DentroAlbero(bersaglio, sorgente) || DentroAlbero(c.destinazione, sorgente)
        || DentroAlbero(bersaglio, c.cartellaEcu))
        return {EsitoCopiaDisco::NellaSorgente, 0};
    if (!createFolders(bersaglio))
        return r;
    for (const QString& f : c.file) {
        if (!isSafeFileName(f))
            return r;
        if (c.copiando)
            c.copiando((c.componenti + QStringList{f}).join(QLatin1Char('/')));
        fs::path a = bersaglio / PercorsoDaTesto(f);
        if (TrovoFile(a, AttributoNormale)) {
            // Without a callback an existing file is kept, and a kept file is not counted.
            if (!c.sostituisco || !c.sostituisco(f))
                continue;
            // The entry may be spelled in another letter case: writing to its own name replaces it
            // instead of adding a second file on a case-sensitive disk.
            a = findEntryNoCase(bersaglio, f).value_or(a);
        }
        if (!CopioFileSicuro(c.cartellaEcu / PercorsoDaTesto(f), a))
            return r;
        ++r.copiati;
    }
    r.esito = EsitoCopiaDisco::Copiati;
    return r;
}

} // namespace gasecu
