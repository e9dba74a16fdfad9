#include "mapfiles/map_options.h"

#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "shell/conversions.h"
#include "shell/file_utils.h"

#include <cmath>

namespace gasecu {

bool LeggoOpzioneFileMappa(const std::filesystem::path& file, int indice, int versioneSoftware,
                           const RequisitiDiagnosi& requisiti)
{
    if (!TrovoFile(file, AttributoNormale))
        return false;
    const auto dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    // A record past the end of the file reads as 0, as an empty record would.
    const ImmagineMappaInMemoria immagine(*dati);
    if (indice == -1) {
        for (int record = 481; record <= 483; ++record)
            if (immagine.leggo(record) != 0)
                return true;
        return false;
    }
    // The table has 48 codes: anything else is no code at all.
    if (indice < 0 || indice >= NumeroCodiciDiagnosi || !requisiti)
        return false;
    const auto requisito = requisiti(indice);
    if (!requisito || !requisito->Prevista || versioneSoftware < requisito->VersioneMinima)
        return false;
    const int record = 481 + indice / 16;
    const double v = std::round(immagine.leggo(record));
    if (!std::isfinite(v) || std::fabs(v) > 2147483647.0)
        return false;
    const auto parola = static_cast<std::int32_t>(v);
    return ((parola >> (indice % 16)) & 1) != 0;
}

} // namespace gasecu
