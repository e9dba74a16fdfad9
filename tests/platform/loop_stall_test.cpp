// The recorder every test program links (tests/support/loop_stall.cpp): a
// handler that holds the loop for more than a frame fails the test it runs in,
// and a frame's worth or less does not.
#include "platform/virtual_loop.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using gasecu::VirtualLoop;

namespace {
// A posted call that busy-waits ms of virtual time, run by the loop.
void Trattengo(VirtualLoop& loop, double ms)
{
    loop.post([&loop, ms] { loop.waitMillis(ms); });
    loop.advance(1);
}
} // namespace

TEST(LoopStallRecorder, AHandlerHoldingTheLoopPastAFrameFailsTheTest)
{
    for (double ms : {51.0, 60.0, 400.0}) {
        SCOPED_TRACE(ms);
        VirtualLoop loop;
        EXPECT_NONFATAL_FAILURE(Trattengo(loop, ms), "a handler held the loop for");
    }
}

TEST(LoopStallRecorder, AFrameOrLessAndWaitsOutsideAHandlerPass)
{
    VirtualLoop loop;
    Trattengo(loop, 20);
    Trattengo(loop, 50);
    loop.waitMillis(500); // the test's own wait, not a handler's
}
