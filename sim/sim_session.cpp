#include "sim/sim_ecu.h"

#include <algorithm>

namespace gasecu::sim {

// A real ECU drops a session the tester has stopped talking to. Over a
// pseudo-terminal no wake-up break can reach it, so without this it would stay
// at the working rate after a lost link and never hear a new initialisation.
void SimEcu::endIdleSession(std::int64_t atMicros)
{
    if (lastRequestMicros_ < 0 || atMicros - lastRequestMicros_ < static_cast<std::int64_t>(sessionTimeoutMs * 1000.0))
        return;
    lastRequestMicros_ = -1;
    awake = false;
    wakeupSeen_ = false;
    awaitingInvertedKey_ = false;
    baud = 0;
    rx_.clear();
}

// The session idles from the ECU's last word, not from the request: a slow
// answer (an erase) does not end the session it answers in.
void SimEcu::noteAnswerAfter(double delayMs)
{
    if (lastRequestMicros_ >= 0)
        lastRequestMicros_ = std::max(lastRequestMicros_, requestMicros + static_cast<std::int64_t>(delayMs * 1000.0));
}

} // namespace gasecu::sim
