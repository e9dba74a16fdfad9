#pragma once
// The copy of chosen user maps to another folder or disk (CreaDisco), under
// the same relative folders (USER_MAPS/fuel/brand/model/ECU).
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

namespace gasecu {

enum class EsitoCopiaDisco {
    Copiati,      // every chosen file copied or skipped by the user (see copiati)
    Fallita,      // the folders could not be made or a copy failed
    NellaSorgente // the destination lies in the program's own user maps
};

struct CopiaDisco {
    std::filesystem::path destinazione;  // as typed, trailing separator removed
    std::filesystem::path cartellaEcu;   // the chosen ECU folder on disk
    QStringList componenti;              // its path below the program folder, USER_MAPS first
    QStringList file;                    // the chosen file names, in list order
    std::function<void(const QString&)> copiando;   // the file being copied, shown
    std::function<bool(const QString&)> sostituisco; // the file is at the destination already: copy over it?
};
struct RisultatoCopiaDisco {
    EsitoCopiaDisco esito = EsitoCopiaDisco::Fallita;
    int copiati = 0; // files written, those the user kept on the destination not counted
};
RisultatoCopiaDisco CreaDischetto(const CopiaDisco& copia);

// The destination as typed: trimmed, without a trailing separator (the root stays the root).
std::filesystem::path DestinazioneDisco(const QString& testo);

// The filter of the file list: both files of a user map pair of every ECU type.
QStringList FiltroMappeDisco();

} // namespace gasecu
