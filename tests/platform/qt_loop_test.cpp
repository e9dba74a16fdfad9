// The real event loop: timers on Qt, busy waits on the monotonic clock.
#include "platform/qt_platform.h"
#include "qt_app.h"

#include <gtest/gtest.h>

using namespace gasecu;

TEST(QtEventLoop, BusyWaitReturnsAtTheDeadlineAndRunsNothing)
{
    qtApp();
    QtEventLoop loop;
    bool posted = false;
    loop.post([&] { posted = true; });
    const std::int64_t start = loop.monotonicMicros();
    loop.waitMillis(3);
    EXPECT_GE(loop.monotonicMicros() - start, 3000);
    EXPECT_FALSE(posted); // nothing else runs during a busy wait
    EXPECT_TRUE(processUntil([&] { return posted; }));
}

TEST(QtEventLoop, TimerRestartGivesAFullIntervalAndZeroNeverFires)
{
    qtApp();
    QtEventLoop loop;
    auto zero = loop.createTimer();
    int zeroFired = 0;
    zero->setHandler([&] { ++zeroFired; });
    zero->setInterval(0);
    zero->setEnabled(true);

    auto t = loop.createTimer();
    std::int64_t firedAt = -1;
    t->setHandler([&] {
        firedAt = loop.monotonicMicros();
        t->setEnabled(false);
    });
    t->restart(40);
    processUntil([] { return false; }, 10);
    const std::int64_t restartedAt = loop.monotonicMicros();
    t->restart(40);
    ASSERT_TRUE(processUntil([&] { return firedAt >= 0; }));
    EXPECT_GE(firedAt - restartedAt, 39'000);
    EXPECT_EQ(zeroFired, 0);
    EXPECT_FALSE(t->isEnabled());
}

TEST(QtEventLoop, HandlerMayDestroyItsOwnTimer)
{
    qtApp();
    QtEventLoop loop;
    auto t = loop.createTimer();
    bool fired = false;
    t->setHandler([&] {
        fired = true;
        t.reset();
    });
    t->restart(1);
    EXPECT_TRUE(processUntil([&] { return fired; }));
    processUntil([] { return false; }, 5);
}
