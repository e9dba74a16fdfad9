// The real event loop: timers on Qt, busy waits on the monotonic clock.
#include "platform/qt_platform.h"
#include "qt_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// Work handed aside runs on a thread of its own while the loop goes on, and
// what follows it runs on the loop's thread once it has ended; the program's
// end waits for work still under way.
TEST(QtEventLoop, WorkAsideRunsBesideTheLoopAndEndsOnIt)
{
    qtApp();
    QtEventLoop loop;
    const std::thread::id ciclo = std::this_thread::get_id();
    std::atomic<bool> libero{false};
    std::atomic<bool> finito{false};
    std::thread::id lavoro, fine;
    bool giro = false;
    loop.aside(
        [&] {
            lavoro = std::this_thread::get_id();
            // held until the loop has turned (for 3 s at most): the work does not stop it
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!libero && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finito = true;
        },
        [&] { fine = std::this_thread::get_id(); });
    loop.post([&] {
        giro = true;
        libero = true;
    });
    EXPECT_TRUE(processUntil([&] { return fine != std::thread::id(); }));
    EXPECT_TRUE(giro);
    EXPECT_NE(lavoro, ciclo);
    EXPECT_EQ(fine, ciclo) << "what follows the work ran off the loop";

    // the end waits for the work under way
    std::atomic<bool> lento{false};
    loop.aside(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lento = true;
        },
        [] {});
    loop.finishAside();
    EXPECT_TRUE(lento);
    EXPECT_TRUE(finito);
}
