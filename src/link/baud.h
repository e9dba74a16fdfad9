#pragma once
#include <QString>

namespace gasecu {

// Reopens the port at the working rate, P3 from the settings, receive events
// on, send interval Distanza_TP, connection text. Throws when the port cannot
// be opened (the caller's error path).
void ImpostoVelocitaSeriale(double baud);
// "SEGNALAZIONE_6 (rate, P3 ms )".
QString CreoTestoConnessione();

} // namespace gasecu
