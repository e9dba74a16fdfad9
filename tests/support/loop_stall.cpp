// Linked into every test executable: a handler that blocks the loop where it
// stands (a busy wait inside an event the virtual loop runs) for longer than
// a frame's worth of time fails the test that ran it. The window would stop
// painting and take no key for that long on the real machine.
#include "platform/virtual_loop.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t LongestStallMicros = 50'000;

const bool stallWatcherInstalled = [] {
    gasecu::VirtualLoop::setHandlerWaitWatcher([](std::int64_t micros) {
        if (micros > LongestStallMicros)
            ADD_FAILURE() << "a handler held the loop for " << micros / 1000.0 << " ms of virtual time";
    });
    return true;
}();

} // namespace
