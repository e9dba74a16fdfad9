#pragma once
// What the programming pages decide from the files: the software proposed for
// a map, the default id written into a map without one, the newest loader
// kernel for the ECU type and the checks a map passes before it is sent.
#include "reprogram/download_files.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace gasecu {

// Folders below the program folder.
inline const QString CartellaCaricatori = QStringLiteral("CARICATORE");
inline const QString CartellaMappeAvvio = QStringLiteral("START_MAPS");
// Id given to a map that records none (eleven zero characters).
inline const QString IdSoftwarePredefinito = QStringLiteral("C62AA001002");

// The edition's product list, resolved in the program folder.
std::filesystem::path FileElencoProdotti();
// The program folder's software folder (created when missing).
std::filesystem::path CartellaFileSoftware();

// Why a software file cannot be sent: not read whole as records, or its
// header holds no software id (random bytes, a file of another kind). Nothing
// when the file is sound.
std::optional<EsitoFileScarico> SoftwareGuasto(const std::filesystem::path& file);
// The file's header holds a software id (eleven printable characters).
bool IdSoftwareLeggibile(const std::filesystem::path& file);

// The software files the product list names for the ECU code (section: the
// whole code, else its first 8 characters) that exist in the software folder
// and whose id the map's id fits (ConfrontoNomeSoftware), and those whose id
// cannot be read (empty, unreadable, of another kind), kept in their place so
// that they are refused by name rather than replaced unseen by another version. A map recording
// eleven zero characters is first given the default id. The list is empty on
// any error.
QStringList SoftwareCompatibili(const std::filesystem::path& mappa, const QString& codiceCentralina,
                                const QString& estensioneCopia);

// Writes the id into the map's S2 record at 0xE0000 (data bytes 5 to 16, with
// its checksum) and into records 3 to 8 of the raw copy beside it. Both files
// are put in place as one set (FileSet), so a failure or a stop leaves the
// user's pair as it was, or the new pair. False on failure.
bool CorreggoBLNMPN(const std::filesystem::path& mappa, const QString& nome, const QString& estensioneCopia);

// The 11-character id split as the version labels show it: 1-5 and a blank,
// 6-8 and a blank, 9-11; three empty texts without an id.
struct PartiVersione {
    QString famiglia, versione, suffisso;
};
PartiVersione DividoVersione(const QString& id);

// Loader kernels: the header name of a "*.S19" file in the loader folder whose
// first 7 characters are the ECU type's kernel id; the newest version wins,
// the first of equal versions in list order.
QString IdKernel(const QString& tipoCentralina);
struct KernelCaricatore {
    QString nome; // file name without its extension, upper case
    int versione = -1;
};
std::optional<KernelCaricatore> CercoKernel(const std::filesystem::path& cartella, const QString& tipoCentralina);
// A file of the loader folder named as a kernel of the type, at least as new
// as the one found (or with none found), whose header or records cannot be
// read: refused by its name rather than passed over for an older kernel.
struct KernelGuasto {
    std::filesystem::path file;
    EsitoFileScarico esito;
};
std::optional<KernelGuasto> CercoKernelGuasto(const std::filesystem::path& cartella, const QString& tipoCentralina,
                                              const std::optional<KernelCaricatore>& trovato);
// The ECU's loader version: the last 4 characters of its loader code, as a number.
int VersioneCaricatoreCentralina(const QString& codiceCaricatore);
// Texts of the loader box's comparison (section TaraturaA): "XXX" in the
// newer and older texts stands for the kernel's version.
QString TestoConfrontoCaricatore(int versioneCentralina, int versioneKernel);

// The maps folder of the edition: a path whose first component is its name, in any case.
bool NellaCartellaMappe(const QString& percorso);
// The map's origin word (characters 5-8 of its first 4 bytes at 0xE0000):
// zero for a map read from an ECU, non-zero for the maps folder's own.
bool OrigineMappaValida(const QString& indirizzi, bool cartellaMappe);

// While a programming page is idle it polls the ECU's status block (21 CE on
// an "MY" software, else 21 A7) at the link's TesterPresent interval.
void CicloStatoCentralina();

} // namespace gasecu
