/*
 * Tracks which live channels are shown in value boxes, as one mark per channel and a running
 * count. LeggoImpostazioniVisualizzazione fills both from the settings; showing or hiding a
 * channel then changes its mark, the count and the stored key together.
 */
#include "pages/live/displayed_channels.h"

#include "platform/ini_profile.h"
#include "shell/conversions.h"
#include "shell/settings.h"

#include <cmath>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("VISUALIZZAZIONE");

QString chiave(int c) { return QStringLiteral("CanaleV%1").arg(c + 1); }

} // namespace

// The rounded value must fall in 0..52, and djx decides which of two ids is ruled out. The test
// looks at the stored mark, not at the channel whose key held it.
bool SegnoVisualizzazione(const QString& valore, bool djx)
{
    if (!TestoNumerico(valore))
        return false;
    const double v = std::nearbyint(ConvertoTestoInNumero(valore));
    return v > -1 && v <= 52 && !(djx && v == can::LIBERO2BYTES) && !(!djx && v == can::PRESSBENZSTIMATA);
}

void LeggoImpostazioniVisualizzazione(bool djx)
{
    Visualizzati = {};
    for (int c = 0; c < NumeroCanali; ++c) {
        const QString t = LeggoProfilo(FileImpostazioni(), Sezione, chiave(c), QStringLiteral("-1"));
        if (SegnoVisualizzazione(t, djx)) {
            Visualizzati.CanaliVisualizzati[std::size_t(c)] = std::int16_t(std::nearbyint(ConvertoTestoInNumero(t)));
            ++Visualizzati.NumeroVisualizzati;
        } else {
            // The reset above leaves zeros, which mostrato takes as shown, so -1 has to be written
            // for each channel without a valid mark.
            Visualizzati.CanaliVisualizzati[std::size_t(c)] = -1;
        }
    }
}

bool MostroCanaleVisualizzato(int c)
{
    if (c < 0 || c >= NumeroCanali || Visualizzati.mostrato(c) || Visualizzati.NumeroVisualizzati >= MassimoVisualizzati)
        return false;
    Visualizzati.CanaliVisualizzati[std::size_t(c)] = std::int16_t(c);
    ++Visualizzati.NumeroVisualizzati;
    ScrivoImpostazione(FileImpostazioni(), Sezione, chiave(c), QString::number(c));
    return true;
}

bool NascondoCanaleVisualizzato(int c)
{
    if (!Visualizzati.mostrato(c) || Visualizzati.NumeroVisualizzati <= 0)
        return false;
    Visualizzati.CanaliVisualizzati[std::size_t(c)] = -1;
    --Visualizzati.NumeroVisualizzati;
    ScrivoImpostazione(FileImpostazioni(), Sezione, chiave(c), QStringLiteral("-1"));
    return true;
}

} // namespace gasecu
