// The simulated ECU against the dialogue a real ECU holds: it stands in for the
// car in every link test, so its own answers are checked byte by byte here.
#include "sim/ecu_models.h"
#include "sim/sim_ecu.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace gasecu;
using namespace gasecu::sim;

namespace {

struct Sent {
    Bytes bytes;
    int baud;
};

// Feeds whole request frames to the ECU at a chosen time and rate and keeps
// what it sends back; no pseudo-terminal or loop in between.
class Dialogue : public ::testing::Test {
protected:
    Dialogue() : ecu(CreateEcuModel("QKS"))
    {
        ecu->requireWakeup = false; // as on a pseudo-terminal
        ecu->setSender([this](const Bytes& b, int baud, double) { sent.push_back({b, baud}); });
    }

    // The reply's data (service id first) to one request, or nothing.
    std::optional<Bytes> ask(const Bytes& data, int baud)
    {
        sent.clear();
        const Bytes frame = makeFrame(0x91, 0xF1, data);
        for (std::uint8_t b : frame) {
            ecu->onByte(b, baud, nowMicros);
            nowMicros += 1000;
        }
        if (sent.empty())
            return std::nullopt;
        const Bytes& r = sent.front().bytes;
        replyBaud = sent.front().baud;
        EXPECT_GE(r.size(), 4u);
        EXPECT_EQ(r.back(), sum8(r, r.size() - 1));
        return Bytes(r.begin() + 3, r.end() - 1);
    }
    void idle(double ms) { nowMicros += static_cast<std::int64_t>(ms * 1000.0); }
    // StartCommunication, then a session at 19200.
    void startSessionAt19200()
    {
        ASSERT_EQ(ask({0x81}, 10400), (Bytes{0xC1, 0xEF, 0x8F}));
        ASSERT_EQ(ask({0x10, 0x86, 0x02}, 10400), (Bytes{0x50, 0x86}));
        ASSERT_EQ(ecu->baud, 19200);
    }

    std::unique_ptr<SimEcu> ecu;
    std::vector<Sent> sent;
    std::int64_t nowMicros = 1'000'000;
    int replyBaud = 0;
};

} // namespace

TEST_F(Dialogue, NegativeReplyNamesTheRefusedRequestsService)
{
    struct Case {
        const char* what;
        Bytes request;
        bool injected; // a Negative fault instead of the ECU's own refusal
        Bytes want;
    };
    const std::vector<Case> cases = {
        {"refused identification", {0x1A, 0x80}, true, {0x7F, 0x1A, 0x12}},
        {"busy identification", {0x1A, 0x80}, true, {0x7F, 0x1A, 0x78}},
        {"refused tester present", {0x3E}, true, {0x7F, 0x3E, 0x12}},
        {"refused session", {0x10, 0x86, 0x02}, true, {0x7F, 0x10, 0x12}},
        {"unknown identification option", {0x1A, 0x82}, false, {0x7F, 0x1A, 0x12}},
        {"unknown session mode", {0x10, 0x99}, false, {0x7F, 0x10, 0x12}},
        {"unsupported service", {0x99}, false, {0x7F, 0x99, 0x11}},
    };
    ASSERT_EQ(ask({0x81}, 10400), (Bytes{0xC1, 0xEF, 0x8F}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.injected)
            ecu->queueFault(Fault{Fault::Negative, c.want[2]});
        EXPECT_EQ(ask(c.request, 10400), c.want);
        EXPECT_EQ(ecu->baud, 0); // a refused session keeps the rate
    }
}

// The idle time counts from the ECU's answer (25 ms after the request here).
TEST_F(Dialogue, SessionEndsAfterFiveSecondsWithoutARequest)
{
    struct Case {
        const char* what;
        double idleMs;
        Bytes request;
        int baud;
        std::optional<Bytes> want;
    };
    const std::vector<Case> cases = {
        {"still in session: working rate answered", 4900, {0x3E}, 19200, Bytes{0x7E, 0x00}},
        {"still in session: initialisation rate is garbage", 4900, {0x81}, 10400, std::nullopt},
        {"session over: initialisation answered", 5100, {0x81}, 10400, Bytes{0xC1, 0xEF, 0x8F}},
        {"session over: tester present needs a new initialisation", 5100, {0x3E}, 19200, std::nullopt},
        {"session over: identification needs a new initialisation", 6000, {0x1A, 0x80}, 19200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ecu = CreateEcuModel("QKS");
        ecu->requireWakeup = false;
        ecu->setSender([this](const Bytes& b, int baud, double) { sent.push_back({b, baud}); });
        startSessionAt19200();
        idle(c.idleMs);
        const auto got = ask(c.request, c.baud);
        EXPECT_EQ(got, c.want);
        if (got) {
            EXPECT_EQ(replyBaud, c.baud);
        }
    }
}

TEST_F(Dialogue, RequestsKeepTheSessionAndANewInitialisationFollowsItsEnd)
{
    startSessionAt19200();
    // Tester present every 2 s holds the session far beyond 5 s.
    for (int i = 0; i < 5; ++i) {
        idle(2000);
        ASSERT_EQ(ask({0x3E}, 19200), (Bytes{0x7E, 0x00})) << i;
    }
    // A muted ECU hears nothing: the session runs out as on a cut cable.
    ecu->setMute(true);
    idle(3000);
    EXPECT_FALSE(ask({0x3E}, 19200));
    idle(3000);
    ecu->setMute(false);
    EXPECT_FALSE(ask({0x3E}, 19200));
    ASSERT_EQ(ask({0x81}, 10400), (Bytes{0xC1, 0xEF, 0x8F}));
    EXPECT_EQ(ask({0x10, 0x86, 0x02}, 10400), (Bytes{0x50, 0x86}));
    EXPECT_EQ(ask({0x3E}, 19200), (Bytes{0x7E, 0x00}));
}

TEST_F(Dialogue, AfterItsSessionEndsAWakeupECUWantsANewWakeup)
{
    ecu->requireWakeup = true;
    ecu->onBreak(true, nowMicros);
    idle(25);
    ecu->onBreak(false, nowMicros);
    idle(25);
    startSessionAt19200();
    idle(5100);
    EXPECT_FALSE(ask({0x3E}, 19200)); // the session is over
    EXPECT_FALSE(ask({0x81}, 10400)); // and a new one needs a wake-up first
    ecu->onBreak(true, nowMicros);
    idle(25);
    ecu->onBreak(false, nowMicros);
    idle(25);
    EXPECT_EQ(ask({0x81}, 10400), (Bytes{0xC1, 0xEF, 0x8F}));
}
