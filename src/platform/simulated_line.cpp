/*
 * Simulates a serial line between a tester's port and a peer, with virtual loop events in place of
 * hardware. A write schedules its bytes at the times the baud rate gives them; when an event
 * fires, the byte goes into the wire record, to the port as echo and to the peer. The peer's bytes
 * come back the same way through peerSend. Noise, drops and corruption are chosen while the bytes
 * are scheduled, from seeded sequences, so a run can be repeated. The line keeps the ids of its
 * byte events to cancel them when it is destroyed.
 */
#include "platform/simulated_line.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include <unistd.h>

namespace gasecu {

namespace {

std::FILE* wireLog()
{
    // Runs once, at the first use: a variable set later has no effect, and a failed fopen leaves
    // the log off for the whole process.
    static std::FILE* f = [] () -> std::FILE* {
        const char* folder = std::getenv("GASECU_WIRE_LOG");
        if (!folder || !*folder)
            return nullptr;
        char exe[256] = {};
        // readlink writes no terminator, so the name is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string name = n > 0 ? std::string(exe, std::size_t(n)) : std::string("test");
        name = name.substr(name.find_last_of('/') + 1);
        // The process id keeps test programs that run side by side in separate files: a program
        // "line_test" with id 42 writes "line_test.42.log".
        const std::string path = std::string(folder) + "/" + name + "." + std::to_string(getpid()) + ".log";
        return std::fopen(path.c_str(), "a");
    }();
    return f;
}

} // namespace

bool wireLogOn() { return wireLog() != nullptr; }

void wireLogLine(const std::string& line)
{
    if (std::FILE* f = wireLog()) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        // Flushed line by line, so what was logged before an abort is still in the file.
        std::fflush(f);
    }
}

// The tester's end of the line. While open it is the line's port_, and closing it calls back into
// the line, so the line must outlive an open port.
class SimulatedPort : public SerialPort {
public:
    explicit SimulatedPort(SimulatedLine& line) : line_(line) {}
    ~SimulatedPort() override { close(); }

    bool open(const std::string& name) override
    {
        if (open_)
            return true;
        if (line_.openFails_ && line_.openFault_ == Fault::NoPermission) {
            error_ = name + ": Permission denied";
            fault_ = Fault::NoPermission;
            return false;
        }
        // The configured name is matched without regard to case: "com1" opens a line named "COM1".
        // Any other name fails as not found.
        if (line_.openFails_ || QString::fromStdString(name).compare(QString::fromStdString(line_.portName_), Qt::CaseInsensitive) != 0) {
            error_ = "cannot open " + name;
            fault_ = Fault::NotFound;
            return false;
        }
        if (line_.port_ && line_.port_ != this) {
            error_ = "port busy";
            fault_ = Fault::Busy;
            return false;
        }
        open_ = true;
        line_.port_ = this;
        input_.clear();
        return true;
    }
    void close() override
    {
        if (!open_)
            return;
        // Must come before the line lets go of the port: it cancels the edge and end events, which
        // hold a bare pointer to this object.
        stopWakeUp();
        open_ = false;
        input_.clear();
        line_.portClosed(this);
    }
    bool isOpen() const override { return open_; }
    bool setBaudRate(int baud) override
    {
        if (baud <= 0)
            return false;
        baud_ = baud;
        return true;
    }
    int baudRate() const override { return baud_; }
    bool setBreak(bool on) override
    {
        if (!open_ || wakeUp_.running)
            return false;
        line_.testerBreak(on);
        return true;
    }
    // The pattern's edges are line events at their exact virtual times; its end
    // runs from the loop as the real port's does.
    bool startWakeUp(std::int64_t lowMicros, std::int64_t highMicros, std::function<void(bool)> done) override
    {
        if (!open_ || wakeUp_.running)
            return false;
        VirtualLoop& loop = line_.loop();
        const std::int64_t start = loop.monotonicMicros();
        wakeUp_.running = true;
        wakeUp_.done = std::move(done);
        line_.testerBreak(true);
        // Both edges are counted from the same start: with 25000 low and 25000 high, the line is
        // released at start + 25000 and the pattern ends at start + 50000.
        wakeUp_.edge = loop.scheduleLine(start + lowMicros, [this] {
            wakeUp_.edge = 0;
            line_.testerBreak(false);
        });
        std::weak_ptr<bool> alive = alive_;
        wakeUp_.end = loop.scheduleLine(start + lowMicros + highMicros, [this, alive] {
            wakeUp_.end = 0;
            // The port may be closed, or even start another pattern, between this event and the
            // posted call. Stopping raises the run number, so a call left over from run 0 finds 1
            // and does nothing.
            const std::uint64_t run = wakeUp_.run;
            line_.loop().post([this, alive, run] {
                if (alive.expired() || !wakeUp_.running || run != wakeUp_.run)
                    return;
                // Cleared before done is called, so that done can already write or start the next
                // pattern.
                wakeUp_.running = false;
                ++wakeUp_.run;
                if (auto d = std::exchange(wakeUp_.done, nullptr))
                    d(true);
            });
        });
        return true;
    }
    bool wakeUpRunning() const override { return wakeUp_.running; }
    bool write(const Bytes& data) override
    {
        if (!open_ || wakeUp_.running)
            return false;
        line_.testerWrite(this, data);
        return true;
    }
    std::size_t bytesAvailable() override { return input_.size(); }
    Bytes readAll() override
    {
        Bytes out(input_.begin(), input_.end());
        input_.clear();
        return out;
    }
    void clearInput() override { input_.clear(); }
    void setReceiveThreshold(int n) override { threshold_ = n; }
    void setReceiveHandler(std::function<void()> h) override { handler_ = std::move(h); }
    std::string errorText() const override { return error_; }
    Fault fault() const override { return error_.empty() ? Fault::None : fault_; }

    void deliver(std::uint8_t b)
    {
        input_.push_back(b);
        // Bytes that arrive while a notice is pending share it, so the handler must read what is
        // there and not count calls.
        if (threshold_ > 0 && handler_ && !notifyPending_) {
            notifyPending_ = true;
            std::weak_ptr<bool> alive = alive_;
            line_.loop().post([this, alive] {
                if (alive.expired())
                    return;
                notifyPending_ = false;
                // Checked again because the input may have been read, or the port closed, since
                // the notice was posted.
                if (open_ && threshold_ > 0 && handler_ && !input_.empty())
                    handler_();
            });
        }
    }

private:
    void stopWakeUp()
    {
        if (!wakeUp_.running)
            return;
        // An id of 0 means the event has already fired or was never scheduled. Both are zeroed
        // here, so nothing is cancelled twice.
        for (std::uint64_t* id : {&wakeUp_.edge, &wakeUp_.end})
            if (*id)
                line_.loop().cancel(std::exchange(*id, 0));
        wakeUp_.running = false;
        ++wakeUp_.run;
        wakeUp_.done = nullptr;
        // Does nothing when the low phase was already over, since testerBreak ignores a state the
        // line is already in.
        line_.testerBreak(false);
    }

    SimulatedLine& line_;
    struct {
        bool running = false;
        std::uint64_t edge = 0, end = 0;
        std::uint64_t run = 0;
        std::function<void(bool)> done;
    } wakeUp_;
    bool open_ = false;
    int baud_ = 9600;
    int threshold_ = 0;
    bool notifyPending_ = false;
    std::function<void()> handler_;
    std::deque<std::uint8_t> input_;
    std::string error_;
    Fault fault_ = Fault::None;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

SimulatedLine::SimulatedLine(VirtualLoop& loop, std::string portName) : loop_(loop), portName_(std::move(portName)) {}

void SimulatedLine::forget(std::uint64_t id)
{
    // each id is in once, and the bytes mostly run in the order they went in:
    // the search stops at the front (a frame's bytes are hundreds)
    if (const auto i = std::find(pending_.begin(), pending_.end(), id); i != pending_.end())
        pending_.erase(i);
}

SimulatedLine::~SimulatedLine()
{
    // The scheduled callbacks hold a bare pointer to the line, so none may fire after this. The
    // loop must still exist here.
    for (auto id : pending_)
        loop_.cancel(id);
}

std::unique_ptr<SerialPort> SimulatedLine::createTesterPort()
{
    return std::make_unique<SimulatedPort>(*this);
}

std::int64_t SimulatedLine::byteMicros(int baud)
{
    if (baud <= 0)
        baud = 9600;
    // Ten bits a byte (start, eight data, stop), rounded to the nearest microsecond: 10400 baud
    // gives 10005200 / 10400 = 962.
    return (10'000'000LL + baud / 2) / baud;
}

void SimulatedLine::portClosed(SimulatedPort* p)
{
    if (port_ == p)
        port_ = nullptr;
}

std::uint32_t SimulatedLine::nextNoise()
{
    noiseSeed_ = noiseSeed_ * 1664525u + 1013904223u;
    return noiseSeed_ >> 8;
}

SimulatedLine::Noise SimulatedLine::noise(std::uint8_t& mask, std::int64_t& delayMicros)
{
    // The first draw, scaled to 0 up to but not including 1, decides whether the byte is hit. At
    // rate 0 nothing is drawn and the sequence stays where it was.
    if (noiseRate_ <= 0 || nextNoise() * (1.0 / 16777216.0) >= noiseRate_)
        return Noise::None;
    ++noisyBytes_;
    // A second draw picks the kind by its remainder and the detail from its higher bits: 13 flips
    // bit 3 (mask 0x08), 14 delays by 4000 microseconds.
    const std::uint32_t r = nextNoise();
    switch (r % 3) {
    case 0:
        return Noise::Drop;
    case 1:
        mask = static_cast<std::uint8_t>(1u << ((r >> 2) % 8));
        return Noise::Corrupt;
    default:
        delayMicros = 1000 + static_cast<std::int64_t>((r >> 2) % 40) * 1000;
        return Noise::Delay;
    }
}

void SimulatedLine::testerWrite(SimulatedPort* p, const Bytes& data)
{
    const int baud = p->baudRate();
    // Bytes written while earlier ones are still going out queue behind them, without a gap.
    std::int64_t t = std::max(loop_.monotonicMicros(), testerBusyUntil_);
    if (wireLogOn()) {
        std::string hex;
        static const char digits[] = "0123456789ABCDEF";
        for (std::uint8_t b : data) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        wireLogLine(std::to_string(loop_.monotonicMicros()) + " " + std::to_string(baud) + " " + hex);
    }
    std::int64_t late = 0; // what the noise has delayed the ECU's copy by
    for (std::uint8_t b : data) {
        t += byteMicros(baud);
        std::uint8_t mask = 0;
        std::int64_t delay = 0;
        const Noise n = noise(mask, delay);
        // Delays add up, so a late byte holds back those after it and their order is kept. At
        // 10400 baud from 0, with the second byte 4000 late, the echoes come at 962, 1924 and
        // 2886, the peer's copies at 962, 5924 and 6886.
        late += delay;
        const bool heard = n != Noise::Drop;
        const std::uint8_t v = static_cast<std::uint8_t>(b ^ mask);
        const std::int64_t tHeard = t + late;
        const bool now = heard && tHeard == t;
        // The callback needs its own id to forget it, but the id is known only once scheduleLine
        // has returned, hence the shared cell.
        auto id = std::make_shared<std::uint64_t>(0);
        *id = loop_.scheduleLine(t, [this, b, v, now, baud, t, id] {
            forget(*id);
            // The record and the echo carry the byte as written; noise touches only what the peer
            // hears.
            wire_.push_back({t, true, b, baud});
            if (port_)
                port_->deliver(b); // the K-line echo
            if (peer_ && now)
                peer_->onTesterByte(v, baud, t);
        });
        if (heard && !now) {
            pending_.push_back(*id);
            // A new cell for the second event: the first callback keeps its own, whose id is
            // already in pending_.
            id = std::make_shared<std::uint64_t>(0);
            *id = loop_.scheduleLine(tHeard, [this, v, baud, tHeard, id] {
                forget(*id);
                if (peer_)
                    peer_->onTesterByte(v, baud, tHeard);
            });
        }
        pending_.push_back(*id);
    }
    testerBusyUntil_ = t;
}

void SimulatedLine::testerBreak(bool on)
{
    // Only real changes pass, so the record and the peer see edges and never a repeated state.
    if (on == breakOn_)
        return;
    breakOn_ = on;
    const std::int64_t t = loop_.monotonicMicros();
    if (wireLogOn())
        wireLogLine(std::to_string(t) + (on ? " break on" : " break off"));
    breaks_.push_back({t, on});
    if (peer_)
        peer_->onTesterBreak(on, t);
}

void SimulatedLine::peerSend(const Bytes& bytes, int baud, double delayMs)
{
    // The delay counts from now and is not added to a running answer: 25 ms asked while the peer
    // is busy for 30 more starts after 30.
    std::int64_t t = std::max(loop_.monotonicMicros() + static_cast<std::int64_t>(delayMs * 1000.0), peerBusyUntil_);
    for (std::uint8_t b : bytes) {
        // Time advances before any drop is decided, so a lost byte leaves a gap of its own length.
        t += byteMicros(baud);
        if (dropCount_ > 0) {
            --dropCount_;
            continue;
        }
        if (dropRate_ > 0) {
            dropSeed_ = dropSeed_ * 1664525u + 1013904223u;
            if ((dropSeed_ >> 8) * (1.0 / 16777216.0) < dropRate_)
                continue;
        }
        std::uint8_t mask = 0;
        std::int64_t delay = 0;
        const Noise n = noise(mask, delay);
        if (n == Noise::Drop)
            continue;
        // Unlike in testerWrite, the delay moves the line's own time, so later bytes and later
        // sends wait for it too.
        t += delay;
        std::uint8_t v = static_cast<std::uint8_t>(b ^ mask);
        // One mask is used up for each byte that was not dropped, on top of any noise; a mask of 0
        // lets its byte through unchanged.
        if (!corruptMasks_.empty()) {
            v ^= corruptMasks_.front();
            corruptMasks_.pop_front();
        }
        auto id = std::make_shared<std::uint64_t>(0);
        *id = loop_.scheduleLine(t, [this, v, baud, t, id] {
            forget(*id);
            wire_.push_back({t, false, v, baud});
            deliverToTester(v, baud);
        });
        pending_.push_back(*id);
    }
    peerBusyUntil_ = t;
}

void SimulatedLine::deliverToTester(std::uint8_t b, int baud)
{
    // With no open port the byte is lost, though the wire record has it. The rates are compared on
    // arrival, so a baud change while bytes are under way counts: 0x55 then reads as 0xF0.
    if (!port_)
        return;
    // A byte sent at another rate reads as garbage.
    port_->deliver(port_->baudRate() == baud ? b : static_cast<std::uint8_t>(b ^ 0xA5));
}

void SimulatedLine::clearRecords()
{
    // Bytes still scheduled are not cancelled and enter the emptied record when they arrive.
    breaks_.clear();
    wire_.clear();
}

} // namespace gasecu
