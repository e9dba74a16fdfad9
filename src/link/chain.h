#pragma once
// Inside the link core: the pause of a chain, a timed step on the loop.
#include "platform/clock.h"

namespace gasecu {

void CreoTimerPausa(EventLoop& loop);
void DistruggoTimerPausa();
// The chain's pause is dropped with what was to follow it (the link stops or starts again).
void AnnulloPausa();
// The send tick holds during a pause; a tick it held is made up when the pause ends.
bool TickTrattenuto();
// The reply handling holds during a pause; what arrives is taken when it ends.
bool RicezioneTrattenuta();

} // namespace gasecu
