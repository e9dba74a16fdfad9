#pragma once
#include <filesystem>
#include <functional>
#include <optional>

namespace gasecu {

// Codes of the diagnostic calibration table, 0 to 47; their enable bits are in
// records 481 (codes 0-15), 482 (16-31) and 483 (32-47) of the map image.
inline constexpr int NumeroCodiciDiagnosi = 48;

// What the diagnostic table says of one code: the lowest ECU software version
// that has it and whether the connected ECU type foresees it.
struct RequisitoDiagnosi {
    int VersioneMinima = 0;
    bool Prevista = false;
};
// Answered by the owner of the diagnostic table; nullopt when it has no entry.
using RequisitiDiagnosi = std::function<std::optional<RequisitoDiagnosi>(int indice)>;

// indice -1: does any of records 481 to 483 hold an enabled option.
// indice 0 to 47: is the diagnosis of that code enabled in the map, for a code
// the ECU has (software version at least the code's minimum, foreseen for the
// type). False for a missing or refused file and for any other index.
bool LeggoOpzioneFileMappa(const std::filesystem::path& file, int indice, int versioneSoftware,
                           const RequisitiDiagnosi& requisiti);

} // namespace gasecu
