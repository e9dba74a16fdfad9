#pragma once
// The 5-baud initialisation: the address clocked out bit by bit on the loop,
// the sync and key bytes awaited.
#include <QString>

namespace gasecu {

// Reopens the port at the working rate, P3 from the settings, receive events
// on, send interval Distanza_TP, connection text. Throws when the port cannot
// be opened (the caller's error path).
void ImpostoVelocitaSeriale(double baud);
// "Connected (38400 baud)", with the pause P3 when there is one.
QString CreoTestoConnessione();
// The link is up and its session started (or the ECU is polled without one).
bool SessioneInCorso();
// The connection text in the status line, in blue, only while a session is up.
void MostroConnessione();

} // namespace gasecu
