#pragma once
#include <cstdint>
#include <functional>

namespace gasecu {

// One initialisation attempt of the send tick while the link is down.
void TentativoAggancio();
// Fast initialisation: wake-up pattern and StartCommunication written.
bool AggancioVeloce();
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
