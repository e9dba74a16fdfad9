/*
 * Plays the ECU's end of the K-line: it turns timed breaks and bytes into wake-ups and request
 * frames, and service results into reply frames. onBreak recognises a fast-init pulse or starts
 * the reading of a 5-baud address; onByte assembles and checks frames, then hands their data to
 * onRequest, which picks a service and passes its result to reply. reply applies at most one
 * queued fault before sending. The listening rate, the awake flag and the pending-run number are
 * shared by these steps, so their order matters.
 */
#include "sim/sim_ecu.h"

namespace gasecu::sim {

// The sum wraps at 256 and stops at the end of bytes if count is larger.
std::uint8_t sum8(const Bytes& bytes, std::size_t count)
{
    unsigned s = 0;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i)
        s += bytes[i];
    return static_cast<std::uint8_t>(s & 0xFF);
}

Bytes makeFrame(std::uint8_t target, std::uint8_t source, const Bytes& data)
{
    Bytes f;
    f.reserve(data.size() + 4);
    // The sum covers the header too: data 7E 00 from 91 to F1 gives 82 F1 91 7E 00 and the sum 82.
    f.push_back(static_cast<std::uint8_t>(0x80 + (data.size() & 0x7F)));
    f.push_back(target);
    f.push_back(source);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(sum8(f, f.size()));
    return f;
}

SimEcu::SimEcu()
{
    // The one request heard out of a session. With requireWakeup set, it stays unanswered until a
    // fast-init pulse has been seen.
    setService(0x81, [](SimEcu& ecu, const Bytes&) -> std::optional<Bytes> {
        if (ecu.requireWakeup && !ecu.wakeupSeen_)
            return std::nullopt;
        ecu.awake = true;
        return Bytes{0xC1, 0xEF, 0x8F};
    });
    setService(0x3E, [](SimEcu& ecu, const Bytes&) -> std::optional<Bytes> {
        if (!ecu.awake)
            return std::nullopt;
        return Bytes{0x7E, ecu.faultCount};
    });
    // StartDiagnosticSession: mode echoed, then the rate of the baud code.
    setService(0x10, [](SimEcu& ecu, const Bytes& req) -> std::optional<Bytes> {
        if (!ecu.awake || req.size() < 2)
            return std::nullopt;
        const std::uint8_t mode = req[1];
        if (mode != 0x81 && mode != 0x85 && mode != 0x86)
            return Bytes{0x7F, 0x10, 0x12};
        // The rate is only noted here; onRequest moves to it after the reply has gone out at the
        // old one. A request without a third byte leaves the rate alone.
        if (req.size() >= 3)
            ecu.pendingBaud = req[2] == 0x01 ? 10400 : req[2] == 0x02 ? 19200 : 38400;
        return Bytes{0x50, mode};
    });
}

bool SimEcu::levelAt(std::int64_t at) const
{
    bool high = true;
    // Edges are stored in order of arrival, so the last one not later than the asked time decides.
    // The line idles high and a break pulls it low.
    for (const auto& [t, on] : breakEdges_) {
        if (t > at)
            break;
        high = !on;
    }
    return high;
}

void SimEcu::readFiveBaudAddress()
{
    const std::int64_t t0 = fiveBaudStart_;
    // Reset before any return, so that the next break can start a new address.
    fiveBaudStart_ = -1;
    // The start bit must be low through its middle; a fast-init pulse is not.
    if (t0 < 0 || levelAt(t0 + 100'000)) {
        breakEdges_.clear();
        return;
    }
    int value = 0;
    // Each bit lasts 200 ms, is sampled in its middle and comes lowest first. Address 0x91 reads
    // high at 300, 1100 and 1700 ms, which sets bits 0, 4 and 7.
    for (int bit = 0; bit < 8; ++bit)
        if (levelAt(t0 + 200'000 * (bit + 1) + 100'000))
            value |= 1 << bit;
    breakEdges_.clear();
    lastFiveBaudAddress = value;
    ++fiveBaudWakeups;
    if (value != address || !answerFiveBaud || mute_)
        return;
    // Sync and key bytes do not open the session yet; that waits for the tester's inverted key
    // byte in onByte.
    awake = false;
    baud = fiveBaudRate;
    rx_.clear();
    if (sender_) {
        sender_({syncByte}, fiveBaudRate, fiveBaudW1Ms);
        sender_({keyByte1}, fiveBaudRate, 5);
        sender_({keyByte2}, fiveBaudRate, 5);
    }
    awaitingInvertedKey_ = true;
}

void SimEcu::onBreak(bool on, std::int64_t atMicros)
{
    breakEdges_.emplace_back(atMicros, on);
    lastRequestMicros_ = -1; // a new initialisation: its own session follows
    if (on) {
        lastBreakOnMicros = atMicros;
        // A break after an idle line may be a 5-baud start bit: read the address at its end.
        if (fiveBaudStart_ < 0 && scheduler_) {
            fiveBaudStart_ = atMicros;
            // Edges of earlier breaks are dropped; the breaks that follow until the reading are
            // its data bits.
            breakEdges_.assign(1, {atMicros, true});
            std::weak_ptr<bool> alive = alive_;
            // The last bit is sampled at 1700 ms and ends at 1800, so the reading waits 1810. The
            // weak pointer keeps the callback from touching an ECU destroyed meanwhile.
            scheduler_(1810.0, [this, alive] {
                if (alive.lock())
                    readFiveBaudAddress();
            });
        }
        return;
    }
    if (lastBreakOnMicros < 0)
        return;
    lastBreakMicros = atMicros - lastBreakOnMicros;
    // A fast-init wake-up pattern is a low pulse of about 25 ms.
    if (lastBreakMicros >= 20'000 && lastBreakMicros <= 35'000) {
        wakeupSeen_ = true;
        awake = false;
        baud = 0; // listens at the tester's initialisation rate again
        ++fastWakeups;
    }
    rx_.clear();
}

void SimEcu::onByte(std::uint8_t b, int byteBaud, std::int64_t atMicros)
{
    // Done before the rate test, because an expired session goes back to the initialisation rate
    // and this byte must be judged by that.
    endIdleSession(atMicros);
    if (baud != 0 && byteBaud != baud) {
        rx_.clear(); // garbage at the wrong rate
        lastByteMicros_ = atMicros;
        return;
    }
    // A pause longer than the inter-byte limit starts a new frame.
    if (lastByteMicros_ >= 0 && atMicros - lastByteMicros_ > 50'000)
        rx_.clear();
    lastByteMicros_ = atMicros;
    lastRxBaud_ = byteBaud;
    // The tester has one try: for key byte 8F it must send 70, and address 91 is then answered
    // with 6E. Any other byte ends the wait and is taken as a possible frame start.
    if (awaitingInvertedKey_ && rx_.empty()) {
        awaitingInvertedKey_ = false;
        if (b == static_cast<std::uint8_t>(0xFF - keyByte2)) {
            awake = true;
            if (sender_ && !mute_)
                sender_({static_cast<std::uint8_t>(0xFF - address)}, answerBaud(), fiveBaudW4Ms);
            return;
        }
    }
    // A frame starts with a byte that has its top bit set; others are skipped until one comes.
    if (rx_.empty() && (b & 0x80) == 0)
        return;
    rx_.push_back(b);
    const std::size_t n = rx_[0] & 0x7F;
    // Three header bytes, n data bytes and the sum.
    if (rx_.size() < n + 4)
        return;
    Bytes frame;
    // The swap empties rx_ before the checks, so a frame with a wrong sum or another address is
    // dropped whole and the next byte starts afresh.
    frame.swap(rx_);
    if (sum8(frame, n + 3) != frame[n + 3] || frame[1] != address)
        return;
    tester = frame[2];
    Bytes data(frame.begin() + 3, frame.begin() + 3 + static_cast<long>(n));
    requests.push_back(data);
    requestMicros = atMicros;
    if (requestWatcher)
        requestWatcher(data);
    // A mute ECU still records the request and tells the watcher, but runs no service.
    if (!mute_) {
        lastRequestMicros_ = atMicros;
        onRequest(data);
    }
}

void SimEcu::onRequest(const Bytes& data)
{
    if (data.empty())
        return;
    requestSid_ = data[0];
    // Out of a session only the start of communication is heard.
    if (!awake && data[0] != 0x81)
        return;
    if (primaDeiServizi) {
        if (auto r = primaDeiServizi(*this, data)) {
            reply(*r);
            return;
        }
    }
    if (data.size() >= 2) {
        // A local service that returns nothing means silence; the general handler is not tried
        // after it.
        if (auto l = localServices_.find({data[0], data[1]}); l != localServices_.end()) {
            if (auto r = l->second(*this, data))
                reply(*r);
            return;
        }
    }
    auto it = services_.find(data[0]);
    if (it == services_.end()) {
        reply({0x7F, data[0], 0x11}); // service not supported
        return;
    }
    // Cleared first, so that only this request's service can change the rate. The change follows
    // reply, which needs the old rate for its frames.
    pendingBaud = 0;
    if (auto r = it->second(*this, data))
        reply(*r);
    if (pendingBaud != 0) {
        baud = pendingBaud;
        pendingBaud = 0;
    }
}

void SimEcu::sendRaw(const Bytes& bytes, double delayMs)
{
    if (!sender_)
        return;
    noteAnswerAfter(delayMs);
    sender_(bytes, answerBaud(), delayMs);
}

void SimEcu::reply(const Bytes& data)
{
    if (!sender_)
        return;
    Bytes payload = data;
    double delay = responseDelayMs;
    Bytes noise;
    bool badSum = false;
    double splitMs = -1;
    // once it answers, the ECU has done with any request it still owed an answer to
    if (!pendingsOutliveAnswer)
        ++pendingRun_;
    if (!faults_.empty()) {
        Fault f = faults_.front();
        faults_.pop_front();
        switch (f.kind) {
        case Fault::Silence:
            return;
        case Fault::Negative:
            payload = {0x7F, requestSid_, f.code}; // names the refused request's service
            break;
        case Fault::Noise:
            noise = f.bytes;
            break;
        case Fault::BadChecksum:
            badSum = true;
            break;
        case Fault::Split:
            splitMs = f.delayMs;
            break;
        case Fault::Late:
            delay = f.delayMs;
            break;
        case Fault::Short:
            // Cutting more bytes than there are leaves an empty payload, not a wrapped size.
            payload.resize(payload.size() > std::size_t(f.count) ? payload.size() - f.count : 0);
            break;
        case Fault::Replace:
            payload = f.bytes;
            break;
        case Fault::Pending: {
            const Bytes attesa = makeFrame(tester, address, {0x7F, requestSid_, 0x78});
            if (scheduler_) {
                // each frame goes when it is due, so that the answer to a request
                // made meanwhile is not queued behind the pendings still to come
                const int baudRisposta = answerBaud();
                const Bytes finale = makeFrame(tester, address, payload);
                const int run = pendingRun_;
                const std::weak_ptr<bool> alive = alive_;
                const auto send = [this, alive, run, baudRisposta](const Bytes& b) {
                    if (!alive.expired() && (pendingsOutliveAnswer || run == pendingRun_))
                        sender_(b, baudRisposta, 0);
                };
                // With a delay of 25 ms, count 3 and delayMs 100, pendings go at 25, 125 and 225
                // ms and the answer at 325.
                for (int i = 0; i < std::max(1, f.count); ++i) {
                    scheduler_(delay, [send, attesa] { send(attesa); });
                    delay += f.delayMs;
                }
                noteAnswerAfter(delay);
                scheduler_(delay, [send, finale] { send(finale); });
                return;
            }
            for (int i = 0; i < std::max(1, f.count); ++i) {
                sender_(attesa, answerBaud(), delay);
                delay += f.delayMs;
            }
            break;
        }
        }
    }
    // Tested after the faults, so an injected refusal also cancels a rate change asked for by the
    // service.
    if (!payload.empty() && payload[0] == 0x7F)
        pendingBaud = 0; // a refused request changes nothing
    Bytes frame = makeFrame(tester, address, payload);
    noteAnswerAfter(delay + std::max(splitMs, 0.0));
    // Flipping some bits gives a sum that differs from the right one, whatever that is: 82 becomes
    // D8.
    if (badSum)
        frame.back() ^= 0x5A;
    if (!noise.empty()) {
        sender_(noise, answerBaud(), delay);
        // The noise has already used up the delay, so the frame follows without another.
        delay = 0;
    }
    if (splitMs >= 0 && frame.size() > 2) {
        const std::size_t half = frame.size() / 2;
        sender_(Bytes(frame.begin(), frame.begin() + static_cast<long>(half)), answerBaud(), delay);
        sender_(Bytes(frame.begin() + static_cast<long>(half), frame.end()), answerBaud(), splitMs);
        return;
    }
    sender_(frame, answerBaud(), delay);
}

} // namespace gasecu::sim
