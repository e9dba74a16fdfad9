#pragma once
#include <cstdint>
#include <functional>

namespace gasecu {

// One initialisation attempt of the send tick while the link is down.
void TentativoAggancio();
// Fast initialisation: the port opened at its rate, the wake-up pattern timed
// by the port off the loop (the loop goes on, the link holds), then
// StartCommunication written; fine gets true once it is, false when the port
// cannot be used (at once when it cannot be opened).
void AggancioVeloce(std::function<void(bool)> fine);
bool AggancioVeloceInCorso();
// Stops a running fast initialisation without telling its end; the window's
// input it held comes back, unless finestra is false (the window is going).
void AnnulloAggancioVeloce(bool finestra = true);
// 5-baud initialisation: address, sync and key bytes, inverted key, inverted
// address, as timed steps on the loop; fine gets the outcome (at once when the
// port cannot be opened).
void AvvioAggancioCinqueBaud(std::function<void(bool)> fine);
bool AggancioCinqueBaudInCorso();
// Stops a running 5-baud initialisation without telling its end.
void AnnulloAggancioCinqueBaud();
// With the link's timers: its own timer goes too.
void DistruggoAggancioCinqueBaud();
// Closes and reopens the port at a rate, receive events off, input dropped.
// False when no port can be made or opened.
bool AproPortaCollegamento(int baud);

// Rate of each initialisation.
int VelocitaAggancioVeloce();
int VelocitaAggancioCinqueBaud();

// Count of failed attempts that opens the link-lost page.
inline constexpr int TentativiPerCollegamentoPerso = 5;

} // namespace gasecu
