/*
 * Turns the changeover state and the feed state into a picture index, colours and short texts. The
 * picture functions read the shared samples: AggiornoCommutatore compares sample 0 with sample 1,
 * repaints on a difference, then copies the two state channels across so that the next comparison
 * starts from what was painted. The colour and text functions depend on the value passed in, not
 * on the samples.
 */
#include "live/indicators.h"

#include "live/requested_channels.h"
#include "live/sample.h"
#include "params/changeover_switch.h"
#include "params/ports.h"
#include "shell/conversions.h"
#include "shell/language.h"

#include <cmath>

namespace gasecu {

bool ControlloCambioStato()
{
    bool cambiato = false;
    // A channel without a slot in the requested list is skipped, so it can't count as a change.
    for (int c : {can::STATOCOM, can::STATOALIM})
        if (SlotCanale(c) >= 0 && NumeroCanale(c, 0) != NumeroCanale(c, 1))
            cambiato = true;
    return cambiato;
}

int IndiceStatoCommutatore(bool mantengoIniettori)
{
    const auto com = ValoreCanale(can::STATOCOM);
    // Without a numeric changeover state the index is 0, whatever the feed state says.
    if (!com || !TestoNumerico(*com))
        return 0;
    int indice = int(std::int64_t(std::nearbyint(ConvertoTestoInNumero(*com))) & 1);
    const auto alim = ValoreCanale(can::STATOALIM);
    if (!alim || !TestoNumerico(*alim))
        return indice;
    const double w = ConvertoTestoInNumero(*alim);
    // The branches are tried in order, so 12, which fits two of them, takes the first. Changeover
    // state 1 with feed state 30 gives 1 + 6 = 7; a value outside the ranges, such as 19.5, adds
    // nothing.
    if ((w >= 0 && w <= 12) || (w >= 208 && w <= 255))
        indice += 2;
    else if ((w >= 12 && w <= 19) || (w >= 70 && w <= 207))
        indice += mantengoIniettori ? 6 : 4;
    else if (w >= 20 && w <= 69)
        indice += 6;
    return indice;
}

void VisualizzoStatoCommutatore(VistaCommutatore& immagine)
{
    immagine.mostroImmagine(IndiceStatoCommutatore(IniettoriTrattenuti()));
}

void AggiornoCommutatore(VistaCommutatore& immagine)
{
    if (!ControlloCambioStato())
        return;
    VisualizzoStatoCommutatore(immagine);
    // The copy comes after the painting; without it the same difference would repaint the picture
    // at every call.
    for (int c : {can::STATOCOM, can::STATOALIM})
        if (const int s = SlotCanale(c); s >= 0)
            Campione[1].ValoreCanale[std::size_t(s)] = Campione[0].ValoreCanale[std::size_t(s)];
}

Colori ColoroEtichettaSegno(const QString& didascalia)
{
    const double x = ConvertoTestoInNumero(didascalia);
    if (x > 0)
        return {colore::Rosso, colore::Bianco};
    if (x < 0)
        return {colore::Blu, colore::Bianco};
    return {colore::Bianco, colore::Nero};
}

Colori ColoroCellaValore(double v, Colori altrimenti)
{
    // The ranges leave gaps: 200 lies between 198 and 208 and keeps the caller's colours.
    if (v >= 192 && v <= 198)
        return {colore::Verde, colore::Nero};
    if ((v >= 0 && v <= 21) || (v >= 208 && v <= 214))
        return {colore::Rosso, colore::Nero};
    if (v >= 64 && v <= 77)
        return {colore::Giallo, colore::Nero};
    return altrimenti;
}

std::uint32_t ColoroCellaStato(double v)
{
    if (v == 1)
        return colore::Rosso;
    if (v == 3)
        return colore::Verde;
    return colore::Giallo;
}

namespace {

QString ConParole(const QString& valore, const QString& chiave)
{
    // An empty key means a number with no known meaning, which is shown alone.
    return chiave.isEmpty() ? valore.trimmed()
                            : valore.trimmed() + QStringLiteral(" \u2013 ") + LeggoTestoLingua(QStringLiteral("PAR_CANALI"), chiave);
}

} // namespace

QString TestoStatoAlimentazione(const QString& valore)
{
    if (!TestoNumerico(valore.trimmed()))
        return valore.trimmed();
    const double v = ConvertoTestoInNumero(valore);
    // A fraction is left as it is: cut to an integer, 21.5 would pass as 21 and be labelled
    // petrol.
    if (v != std::floor(v))
        return valore.trimmed();
    const int s = int(v);
    QString chiave;
    // the states of the two changeovers to petrol (at idle, in cut-off) run on petrol too
    if ((s >= 0 && s <= 21) || s == 70 || s == 71 || s == 73)
        chiave = QStringLiteral("STATOALIM.BENZINA");
    else if (s >= 192 && s <= 255)
        chiave = QStringLiteral("STATOALIM.GAS");
    return ConParole(valore, chiave);
}

QString TestoStatoAutomappatura(const QString& valore)
{
    if (!TestoNumerico(valore.trimmed()))
        return valore.trimmed();
    return ConParole(valore, ConvertoTestoInNumero(valore) == 1 ? QStringLiteral("STATOAUTOMAPPA.ATTIVA")
                                                               : QStringLiteral("STATOAUTOMAPPA.NONATTIVA"));
}

} // namespace gasecu
