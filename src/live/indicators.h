#pragma once
// Indicators the pages with live values share: the changeover picture and
// colours by sign, feed state and mapping state.
#include "live/views.h"

#include <QString>

namespace gasecu {

// STATOCOM or STATOALIM of the current sample differs in number from the previous one.
bool ControlloCambioStato();
// The changeover picture 0..7 for the current sample: bit 0 of STATOCOM, then
// the top lamp by the feed state (red, green, amber; amber for the range that
// keeps the injectors when the actuator test keeps its setting).
int IndiceStatoCommutatore(bool mantengoIniettori);
void VisualizzoStatoCommutatore(VistaCommutatore& immagine);
// Once per decoded sample: a changed state repaints the picture and becomes
// the previous state.
void AggiornoCommutatore(VistaCommutatore& immagine);

// A caption's colours by the sign of its number: red, blue, or white for zero.
Colori ColoroEtichettaSegno(const QString& didascalia);
// Feed-state colours; any other value keeps the colours given.
Colori ColoroCellaValore(double valore, Colori altrimenti);
// Mapping-state background: 1 red, 3 green, any other yellow.
std::uint32_t ColoroCellaStato(double valore);

// The feed state's number with what it means beside it ("5 – petrol"): petrol
// up to 21 and in the strategies' changeovers to petrol, gas from 192; a
// number of no known meaning, or a text that is no number, stays as it is.
QString TestoStatoAlimentazione(const QString& valore);
// The mapping state's number with whether the ECU is in the automatic mapping (1).
QString TestoStatoAutomappatura(const QString& valore);

} // namespace gasecu
