#pragma once
// Inside the link core: the pause of a chain, a timed step on the loop.
#include "platform/clock.h"

#include <memory>

namespace gasecu {

void CreoTimerPausa(EventLoop& loop);
void DistruggoTimerPausa();
// The chain's pause is dropped with what was to follow it (the link stops or starts again).
void AnnulloPausa();
// The send tick holds during a pause; a tick it held is made up when the pause
// ends, unless what followed the pause set the tick anew (as a busy wait's
// overdue tick goes when its timer is restarted).
bool TickTrattenuto();
// The send tick's timer, counting what sets it anew.
std::unique_ptr<Timer> TimerTickContato(std::unique_ptr<Timer> timer);
// The reply handling holds during a pause; what arrives is taken when it ends.
bool RicezioneTrattenuta();

} // namespace gasecu
