/*
 * Turns channel texts and the SoglieGas thresholds into texts, colours and percentages for the
 * pages to paint. Nothing is kept between calls, so a readout shows whatever the last decoded
 * blocks left behind.
 */
#include "live/calibration_readouts.h"

#include "live/acquisition_blocks.h"
#include "live/indicators.h"
#include "live/sample.h"
#include "shell/conversions.h"
#include "shell/language.h"

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

QString Testo(int canale) { return ValoreCanale(canale).value_or(TestoMancante).trimmed(); }

// A missing or non-numeric text gives no value, leaving each caller its own fallback: 0 for
// comparisons, no colours for the feed state.
std::optional<double> Numero(int canale)
{
    const auto t = ValoreCanale(canale);
    if (!t || !TestoNumerico(t->trimmed()))
        return std::nullopt;
    return ConvertoTestoInNumero(*t);
}

LetturaCella SopraSoglia(int canale, double soglia)
{
    // The comparison is strict: against a threshold of 500, a reading of 500 is red and 501 green.
    const bool sopra = Numero(canale).value_or(0) > soglia;
    return {Testo(canale), Colori{sopra ? colore::Verde : colore::Rosso, colore::Nero}};
}

} // namespace

LetturaCella LetturaStatoAutomappatura()
{
    return {TestoStatoAutomappatura(Testo(can::STATOAUTOMAPPA)), Colori{ColoroCellaStato(Numero(can::STATOAUTOMAPPA).value_or(0)), colore::Nero}};
}

LetturaCella LetturaStatoAlimentazione()
{
    LetturaCella c{TestoStatoAlimentazione(Testo(can::STATOALIM)), std::nullopt};
    if (const auto v = Numero(can::STATOALIM))
        c.colori = ColoroCellaValore(*v, {colore::Nero, colore::Verde});
    return c;
}

std::optional<LetturaCella> LetturaCommutatore()
{
    const auto v = Numero(can::STATOCOM);
    if (!v)
        return std::nullopt;
    const bool gas = std::llround(*v) & 1;
    return LetturaCella{LeggoTestoLingua(QStringLiteral("COMMUTATORE"), gas ? QStringLiteral("STATO.1") : QStringLiteral("STATO.0")),
                        Colori{gas ? colore::Verde : colore::Rosso, colore::Nero}};
}

LetturaCella LetturaDeltaPressione() { return SopraSoglia(can::DELTAPRESSIONE, SoglieGas.SogliaDeltaPressione.Valore); }

LetturaCella LetturaTemperaturaGas()
{
    // With a threshold of -10, a missing reading, counted as 0, would come out green; raised to 0,
    // the threshold leaves it red.
    return SopraSoglia(can::TEMPGAS, std::max(0.0, SoglieGas.SogliaTemperaturaGas.Valore));
}

LetturaQuota LetturaQuotaCanale(int canale)
{
    const double v = Numero(canale).value_or(0);
    // The bar value drops its decimals while the full flag tests the unrounded number: 99.9 gives
    // 99 and not full, 130 gives 100 and full.
    return {int(std::clamp(v, 0.0, 100.0)), v >= 100};
}

} // namespace gasecu
