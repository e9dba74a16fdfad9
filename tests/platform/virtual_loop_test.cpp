#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "sim/sim_line.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace gasecu;

TEST(VirtualLoop, TimersFireInTimeOrderAndRestartGivesFullInterval)
{
    VirtualLoop loop;
    std::vector<std::pair<char, std::int64_t>> fired;
    auto a = loop.createTimer();
    auto b = loop.createTimer();
    a->setHandler([&] { fired.push_back({'a', loop.monotonicMicros() / 1000}); });
    b->setHandler([&] { fired.push_back({'b', loop.monotonicMicros() / 1000}); });
    a->setInterval(300);
    b->setInterval(200);
    a->setEnabled(true);
    b->setEnabled(true);
    loop.advance(100);
    b->restart(200); // full new interval from t=100
    loop.advance(550);
    std::vector<std::pair<char, std::int64_t>> want{{'a', 300}, {'b', 300}, {'b', 500}, {'a', 600}};
    EXPECT_EQ(fired, want);
}

TEST(VirtualLoop, BusyWaitRunsLineEventsButNoTimer)
{
    VirtualLoop loop;
    int timerFired = 0;
    auto t = loop.createTimer();
    t->setHandler([&] { ++timerFired; });
    t->restart(10);
    SimulatedLine line(loop);
    auto port = line.createTesterPort();
    ASSERT_TRUE(port->open("COM1"));
    port->setBaudRate(10400);
    port->write({0x81, 0x91});
    loop.waitMillis(50);
    EXPECT_EQ(timerFired, 0);
    EXPECT_EQ(port->bytesAvailable(), 2u); // the echo arrived during the wait
    loop.advance(1);
    EXPECT_EQ(timerFired, 1); // one tick for all those missed during the wait
    loop.advance(8);
    EXPECT_EQ(timerFired, 1);
    loop.advance(2);
    EXPECT_EQ(timerFired, 2); // back on its rhythm at t=60
}

TEST(SimulatedLine, EchoesPacesAndRecordsBreaks)
{
    VirtualLoop loop;
    SimulatedLine line(loop);
    auto port = line.createTesterPort();
    ASSERT_TRUE(port->open("com1"));
    port->setBaudRate(10000);
    port->setBreak(true);
    loop.waitMillis(25);
    port->setBreak(false);
    port->write({1, 2, 3});
    loop.advance(10);
    ASSERT_EQ(line.breakEvents().size(), 2u);
    EXPECT_EQ(line.breakEvents()[1].atMicros - line.breakEvents()[0].atMicros, 25000);
    ASSERT_EQ(line.wire().size(), 3u);
    EXPECT_EQ(line.wire()[0].atMicros, 25000 + 1000); // 10 bits at 10000 baud
    EXPECT_EQ(line.wire()[2].atMicros, 25000 + 3000);
    EXPECT_EQ(port->readAll(), (Bytes{1, 2, 3}));
}

TEST(SimEcu, AnswersStartCommunicationAfterWakeupAndTesterPresent)
{
    VirtualLoop loop;
    SimulatedLine line(loop);
    sim::SimEcu ecu;
    sim::EcuOnLine link(ecu, line);
    auto port = line.createTesterPort();
    ASSERT_TRUE(port->open("COM1"));
    port->setBaudRate(10400);
    Bytes got;
    port->setReceiveThreshold(1);
    port->setReceiveHandler([&] {
        auto b = port->readAll();
        got.insert(got.end(), b.begin(), b.end());
    });

    port->write(sim::makeFrame(0x91, 0xF1, {0x81})); // no wake-up: ignored
    loop.advance(200);
    EXPECT_EQ(got, sim::makeFrame(0x91, 0xF1, {0x81})); // only the echo
    got.clear();

    port->setBreak(true);
    loop.waitMillis(25);
    port->setBreak(false);
    loop.waitMillis(25);
    port->write(sim::makeFrame(0x91, 0xF1, {0x81}));
    loop.advance(200);
    Bytes want = sim::makeFrame(0x91, 0xF1, {0x81});
    Bytes reply = sim::makeFrame(0xF1, 0x91, {0xC1, 0xEF, 0x8F});
    want.insert(want.end(), reply.begin(), reply.end());
    EXPECT_EQ(got, want);

    got.clear();
    ecu.queueFault(sim::Fault{sim::Fault::BadChecksum});
    port->write(sim::makeFrame(0x91, 0xF1, {0x3E}));
    loop.advance(200);
    ASSERT_EQ(got.size(), 5u + 6u); // echo, then 82 F1 91 7E 00 and a wrong sum
    const Bytes replyFrame(got.begin() + 5, got.end());
    EXPECT_EQ(replyFrame[3], 0x7E);
    EXPECT_NE(replyFrame.back(), sim::sum8(replyFrame, 5));
}

TEST(VirtualLoop, IntervalChangeStopAndZeroFollowTheWindowTimerRules)
{
    VirtualLoop loop;
    std::vector<std::int64_t> at;
    auto t = loop.createTimer();
    t->setHandler([&] { at.push_back(loop.monotonicMicros() / 1000); });
    t->setInterval(100);
    t->setEnabled(true);
    loop.advance(150);       // fires at 100
    t->setInterval(100);     // same value, still a full new interval from 150
    loop.advance(90);        // nothing at 200
    t->setEnabled(true);     // already on: no restart
    loop.advance(20);        // 250
    t->setEnabled(false);
    loop.advance(500);
    t->setEnabled(true);     // from 760
    loop.advance(100);
    t->setInterval(0);       // never fires
    loop.advance(1000);
    EXPECT_EQ(at, (std::vector<std::int64_t>{100, 250, 860}));
    EXPECT_TRUE(t->isEnabled());
}

TEST(VirtualLoop, HandlerMayRestartStopOrDestroyItsTimer)
{
    VirtualLoop loop;
    std::vector<std::int64_t> at;
    auto t = loop.createTimer();
    int n = 0;
    t->setHandler([&] {
        at.push_back(loop.monotonicMicros() / 1000);
        if (++n == 1)
            t->restart(30); // its own choice stands
        else if (n == 2)
            t.reset();
    });
    t->restart(10);
    loop.advance(200);
    EXPECT_EQ(at, (std::vector<std::int64_t>{10, 40}));
    EXPECT_EQ(t, nullptr);
}

TEST(VirtualLoop, PostedCallsRunAfterTheBusyWaitInOrder)
{
    VirtualLoop loop;
    std::string order;
    loop.post([&] { order += 'a'; });
    loop.waitMillis(5);
    loop.post([&] { order += 'b'; });
    EXPECT_EQ(order, "");
    EXPECT_EQ(loop.monotonicMicros(), 5000);
    loop.runPending();
    EXPECT_EQ(order, "ab");
    EXPECT_TRUE(loop.runUntil([&] { return order.size() == 2; }, 100));
    EXPECT_FALSE(loop.runUntil([] { return false; }, 100));
    EXPECT_EQ(loop.monotonicMicros(), 105000);
}

TEST(SimulatedLine, PeerBytesArePacedAndFaultsApplyToTheNextOnes)
{
    VirtualLoop loop;
    SimulatedLine line(loop);
    auto port = line.createTesterPort();
    ASSERT_TRUE(port->open("COM1"));
    port->setBaudRate(10000);
    line.dropPeerBytes(1);
    line.corruptNextPeerByte(0x0F);
    line.peerSend({0x10, 0x20, 0x30, 0x40}, 10000, 5);
    loop.waitMillis(7.5); // 5 ms delay, then 1 ms a byte: two bytes have crossed
    EXPECT_EQ(port->readAll(), (Bytes{0x2F})); // the first dropped, the second corrupted
    loop.advance(10);
    EXPECT_EQ(port->readAll(), (Bytes{0x30, 0x40}));
    // At another rate than the port's, the bytes arrive as garbage.
    line.peerSend({0x55}, 9600);
    loop.advance(10);
    EXPECT_NE(port->readAll(), (Bytes{0x55}));
    port->clearInput();
    EXPECT_EQ(port->bytesAvailable(), 0u);
}

// A busy wait inside an event the loop runs is a stall of the loop and is
// told; the test's own waits from outside any event are not.
TEST(VirtualLoop, WaitsInsideItsEventsAreRecorded)
{
    VirtualLoop loop;
    std::vector<std::int64_t> told;
    auto before = VirtualLoop::setHandlerWaitWatcher([&](std::int64_t us) { told.push_back(us); });
    auto t = loop.createTimer();
    t->setHandler([&] {
        t->setEnabled(false);
        loop.waitMillis(30);
        loop.post([&] { loop.waitMillis(12); });
    });
    t->restart(10);
    loop.waitMillis(40); // outside: not a handler's
    loop.advance(100);
    std::vector<std::int64_t> want{30'000, 12'000};
    EXPECT_EQ(told, want);
    EXPECT_EQ(loop.longestHandlerWaitMicros(), 30'000);
    VirtualLoop::setHandlerWaitWatcher(std::move(before));
}

// Work handed aside runs on a thread of its own, as in the program, and is
// over when the call returns (no virtual time passes over it); what follows it
// runs only from the loop, in its turn among what was posted before.
TEST(VirtualLoop, WorkAsideRunsOffTheLoopAndItsEndComesFromTheLoop)
{
    VirtualLoop loop;
    const std::thread::id ciclo = std::this_thread::get_id();
    std::thread::id lavoro;
    std::string order;
    loop.post([&] { order += 'a'; });
    loop.aside([&] { lavoro = std::this_thread::get_id(); }, [&] { order += 'b'; });
    EXPECT_NE(lavoro, std::thread::id());
    EXPECT_NE(lavoro, ciclo) << "the work ran on the loop's thread";
    EXPECT_EQ(order, "") << "what follows the work ran before the loop did";
    EXPECT_EQ(loop.monotonicMicros(), 0);
    loop.runPending();
    EXPECT_EQ(order, "ab");
}
