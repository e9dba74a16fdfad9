#pragma once
#include <cstdint>

namespace gasecu {

// One initialisation attempt of the send tick while the link is down.
void TentativoAggancio();
// Fast initialisation: wake-up pattern and StartCommunication written.
bool AggancioVeloce();
// 5-baud initialisation: address, sync and key bytes, inverted key, inverted address.
bool AggancioCinqueBaud();
// Closes and reopens the port at a rate, receive events off, input dropped.
// False when no port can be made or opened.
bool AproPortaCollegamento(int baud);

// Rate of each initialisation.
int VelocitaAggancioVeloce();
int VelocitaAggancioCinqueBaud();

// Count of failed attempts that opens the link-lost page.
inline constexpr int TentativiPerCollegamentoPerso = 5;

} // namespace gasecu
