#pragma once
// The fine-tuning page's records in the map image: the model of block D0, the
// configuration words it depends on, the gas thresholds and the refinement
// chart's pressure range.
#include <QString>

#include <filesystem>
#include <optional>

namespace gasecu {

namespace recordaff {
inline constexpr int SogliaAcqua = 203, SogliaAccensione = 204, SogliaDeltaPressione = 217, SogliaGas = 222,
                     MassimoGrafico = 3157;
}

// The model and its neighbours loaded from the map image; with aggiornoLetti
// (the page keeps no unsaved changes) the values as read follow and both
// corrections go to 0. The X maximum of the refinement chart is returned.
// Nothing changes, and nothing is returned, when the file is missing, corrupt
// or too short for one of the records.
std::optional<double> CaricoModiLightDaFile(const std::filesystem::path& file, bool aggiornoLetti,
                                            QString* errore = nullptr);

enum class EsitoSalvataggioAff { Salvato, FileMancante, Errore };
// Writes the edited model (records 282, 281, 284, 283, 285, 381) into the map
// image, the whole file at once; in file mode the values as read follow, online
// the map is marked as not saved.
EsitoSalvataggioAff SalvoParametriModiLightSuFile(const std::filesystem::path& file, QString* errore = nullptr);

} // namespace gasecu
