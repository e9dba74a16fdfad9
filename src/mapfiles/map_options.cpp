#include "mapfiles/map_options.h"

#include "mapfiles/map_image.h"
#include "shell/conversions.h"
#include "shell/file_utils.h"

#include <cmath>

namespace gasecu {

namespace {
// A record past the end of the file reads as 0, as an empty record would.
double Valore(const QByteArray& immagine, int record)
{
    const qsizetype da = qsizetype(record - 1) * LunghezzaRecordMappa;
    if (da + 6 > immagine.size())
        return 0;
    return ValoreTestoRecord(immagine.mid(da, 6));
}
} // namespace

bool LeggoOpzioneFileMappa(const std::filesystem::path& file, int indice, int versioneSoftware,
                           const RequisitiDiagnosi& requisiti)
{
    if (!TrovoFile(file, AttributoNormale))
        return false;
    const auto immagine = LeggoFileImmagineMappa(file);
    if (!immagine)
        return false;
    if (indice == -1) {
        for (int record = 481; record <= 483; ++record)
            if (Valore(*immagine, record) != 0)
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
    const double v = std::round(Valore(*immagine, record));
    if (!std::isfinite(v) || std::fabs(v) > 2147483647.0)
        return false;
    const auto parola = static_cast<std::int32_t>(v);
    return ((parola >> (indice % 16)) & 1) != 0;
}

} // namespace gasecu
