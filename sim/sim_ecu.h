#pragma once
#include "platform/serial_port.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace gasecu::sim {

// K-line frame: 0x80+n, target, source, n data bytes (n <= 127), 8-bit sum.
Bytes makeFrame(std::uint8_t target, std::uint8_t source, const Bytes& data);
std::uint8_t sum8(const Bytes& bytes, std::size_t count);

// What the simulated ECU does with its next replies, queued by tests.
struct Fault {
    enum Kind {
        Silence,     // no reply at all
        Negative,    // 7F sid code instead of the reply
        Noise,       // bytes before the reply
        BadChecksum, // reply with a wrong sum
        Split,       // reply in two parts, the second after delayMs
        Late,        // reply after delayMs
        Short,       // reply with its last `count` data bytes cut
        Replace,     // this data instead of the reply
        Pending,     // 7F sid 78 ("response pending") count times (once at least), delayMs apart, then the reply
    };
    Fault(Kind k = Silence, std::uint8_t c = 0, double d = 0, Bytes b = {}, int n = 0)
        : kind(k), code(c), delayMs(d), bytes(std::move(b)), count(n)
    {
    }
    Kind kind;
    std::uint8_t code = 0;
    double delayMs = 0;
    Bytes bytes;
    int count = 0;
};

// A model gas ECU speaking the K-line dialogue. Transport-neutral: bytes and
// breaks come in through onByte/onBreak, replies go out through the sender.
class SimEcu {
public:
    // Returns the reply data (service id first), or nothing for silence.
    using Service = std::function<std::optional<Bytes>(SimEcu&, const Bytes& request)>;
    // Sends bytes at a baud rate after a delay (ms).
    using Sender = std::function<void(const Bytes& bytes, int baud, double delayMs)>;
    // Runs fn after delayMs on the transport's clock (needed to read a 5-baud address).
    using Scheduler = std::function<void(double delayMs, std::function<void()> fn)>;

    SimEcu();
    virtual ~SimEcu() = default;

    void setSender(Sender s) { sender_ = std::move(s); }
    void setScheduler(Scheduler s) { scheduler_ = std::move(s); }
    void setService(std::uint8_t sid, Service s) { services_[sid] = std::move(s); }
    // Asked before the services (the live engine); no answer passes the request on to them.
    Service primaDeiServizi;
    // When the last request frame ended, on the transport's clock.
    std::int64_t requestMicros = 0;
    void removeService(std::uint8_t sid) { services_.erase(sid); }
    // A service for one local identifier (the request's second byte); it takes
    // precedence over the service's general handler.
    void setService(std::uint8_t sid, std::uint8_t lid, Service s) { localServices_[{sid, lid}] = std::move(s); }
    // The service set for one local identifier; empty when none is.
    Service localService(std::uint8_t sid, std::uint8_t lid) const
    {
        const auto l = localServices_.find({sid, lid});
        return l == localServices_.end() ? Service{} : l->second;
    }

    // Wire events. baud is the rate the byte was sent at; a byte at another
    // rate than the ECU listens at is garbage to it.
    void onByte(std::uint8_t b, int baud, std::int64_t atMicros);
    void onBreak(bool on, std::int64_t atMicros);

    // Faults apply to the next replies, in order, one each.
    void queueFault(Fault f) { faults_.push_back(std::move(f)); }
    void clearFaults() { faults_.clear(); }
    // Stops answering anything until set false.
    void setMute(bool mute) { mute_ = mute; }

    // Sends bytes outside the request/reply flow (5-baud sync bytes, say).
    void sendRaw(const Bytes& bytes, double delayMs);

    // State visible to services and tests.
    std::uint8_t address = 0x91;
    std::uint8_t tester = 0xF1;
    int baud = 0;           // rate it listens and answers at; 0 = adopts the tester's rate
    bool requireWakeup = true; // StartCommunication only after a fast-init break
    bool awake = false;
    double responseDelayMs = 25; // P2
    std::vector<Bytes> requests; // every valid request frame's data, in order
    // Told of each valid request frame's data as it arrives (tests watch the tester through it).
    std::function<void(const Bytes&)> requestWatcher;
    std::int64_t lastBreakOnMicros = -1;
    std::int64_t lastBreakMicros = 0; // length of the last break

    // TesterPresent answers 7E with this fault count.
    std::uint8_t faultCount = 0;
    // Set by a service: the rate the ECU moves to once its reply is sent.
    int pendingBaud = 0;
    // 5-baud initialisation: the rate it answers at, its sync and key bytes.
    int fiveBaudRate = 19200;
    std::uint8_t syncByte = 0x55, keyByte1 = 0xE9, keyByte2 = 0x8F;
    double fiveBaudW1Ms = 40;  // address end to sync byte
    double fiveBaudW4Ms = 30;  // inverted key to inverted address
    // What the ECU read at 5 baud (-1 none yet); the number of 5-baud and fast wake-ups seen.
    int lastFiveBaudAddress = -1;
    int fiveBaudWakeups = 0;
    int fastWakeups = 0;
    bool answerFiveBaud = true; // false: a silent ECU at 5 baud
    // No request for this long ends the session: the ECU listens at the
    // initialisation rate again and wants a new initialisation.
    double sessionTimeoutMs = 5000;

    // The rate replies go out at: the ECU's own, or the last request's.
    int answerBaud() const { return baud != 0 ? baud : lastRxBaud_; }
    // Unreal: a request's pendings and answer go on after the ECU answered a
    // later request (to try the link on stray answers).
    bool pendingsOutliveAnswer = false;

protected:
    virtual void onRequest(const Bytes& data);
    void reply(const Bytes& data);

private:
    void readFiveBaudAddress();
    // Ends a session left without requests (sim_session.cpp).
    void endIdleSession(std::int64_t atMicros);
    bool levelAt(std::int64_t atMicros) const; // line high?

    std::map<std::uint8_t, Service> services_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, Service> localServices_;
    Scheduler scheduler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::pair<std::int64_t, bool>> breakEdges_; // (time, break on)
    std::int64_t fiveBaudStart_ = -1;
    bool awaitingInvertedKey_ = false;
    std::deque<Fault> faults_;
    Sender sender_;
    Bytes rx_;
    std::int64_t lastByteMicros_ = -1;
    bool mute_ = false;
    int lastRxBaud_ = 10400;
    bool wakeupSeen_ = false;
    std::int64_t lastRequestMicros_ = -1;
    void noteAnswerAfter(double delayMs);
    std::uint8_t requestSid_ = 0; // service id of the request being answered
    int pendingRun_ = 0;          // the pending answer under way; a later reply ends it
};

} // namespace gasecu::sim
