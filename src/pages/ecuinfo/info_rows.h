#pragma once
// What the identification page shows, row by row, from the identification and
// the ECU family configuration: the texts of the boxes and which are red.
#include "ident/configuration.h"
#include "ident/identification.h"

#include <QString>
#include <array>
#include <filesystem>

namespace gasecu {

inline constexpr int RigheInfo = 19;
inline constexpr int CaselleNumeri = 7;

struct CasellaInfo {
    QString testo;
    bool rossa = false; // the value is missing
};

struct VideataInfo {
    std::array<CasellaInfo, RigheInfo> InfVis;
    std::array<CasellaInfo, CaselleNumeri> NumVis; // rows 3, 4, 4, 17, 18, 17, 18
    QString VerBeta, lblBetaCarTap, lblBetaSWTap;
    QString LblMicro; // the microprocessor code, shown after its caption
};

VideataInfo CalcoloVideataInfo(const IdentificazioneCentralinaT& id, const ConfigurazioneCentralinaT& cfg);

// The calibration mark of a map image file: the last two characters of the
// whole number of record 16; "" when the file, the record or a whole number is
// not there.
QString LeggoTipoDaFileMappa(const std::filesystem::path& file);

} // namespace gasecu
