#include "sim/sim_ecu.h"

namespace gasecu::sim {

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
    f.push_back(static_cast<std::uint8_t>(0x80 + (data.size() & 0x7F)));
    f.push_back(target);
    f.push_back(source);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(sum8(f, f.size()));
    return f;
}

SimEcu::SimEcu()
{
    setService(0x81, [](SimEcu& ecu, const Bytes&) -> std::optional<Bytes> {
        if (ecu.requireWakeup && !ecu.wakeupSeen_)
            return std::nullopt;
        ecu.awake = true;
        return Bytes{0xC1, 0xEF, 0x8F};
    });
    setService(0x3E, [](SimEcu& ecu, const Bytes&) -> std::optional<Bytes> {
        if (!ecu.awake)
            return std::nullopt;
        return Bytes{0x7E, 0x00};
    });
}

void SimEcu::onBreak(bool on, std::int64_t atMicros)
{
    if (on) {
        lastBreakOnMicros = atMicros;
        return;
    }
    if (lastBreakOnMicros < 0)
        return;
    lastBreakMicros = atMicros - lastBreakOnMicros;
    // A fast-init wake-up pattern is a low pulse of about 25 ms.
    if (lastBreakMicros >= 20'000 && lastBreakMicros <= 35'000) {
        wakeupSeen_ = true;
        awake = false;
    }
    rx_.clear();
}

void SimEcu::onByte(std::uint8_t b, int byteBaud, std::int64_t atMicros)
{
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
    if (rx_.empty() && (b & 0x80) == 0)
        return;
    rx_.push_back(b);
    const std::size_t n = rx_[0] & 0x7F;
    if (rx_.size() < n + 4)
        return;
    Bytes frame;
    frame.swap(rx_);
    if (sum8(frame, n + 3) != frame[n + 3] || frame[1] != address)
        return;
    tester = frame[2];
    Bytes data(frame.begin() + 3, frame.begin() + 3 + static_cast<long>(n));
    requests.push_back(data);
    if (!mute_)
        onRequest(data);
}

void SimEcu::onRequest(const Bytes& data)
{
    if (data.empty())
        return;
    auto it = services_.find(data[0]);
    if (it == services_.end()) {
        if (awake)
            reply({0x7F, data[0], 0x11}); // service not supported
        return;
    }
    if (auto r = it->second(*this, data))
        reply(*r);
}

void SimEcu::sendRaw(const Bytes& bytes, double delayMs)
{
    if (sender_)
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
    if (!faults_.empty()) {
        Fault f = faults_.front();
        faults_.pop_front();
        switch (f.kind) {
        case Fault::Silence:
            return;
        case Fault::Negative:
            payload = {0x7F, data.empty() ? std::uint8_t(0) : data[0], f.code};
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
            payload.resize(payload.size() > std::size_t(f.count) ? payload.size() - f.count : 0);
            break;
        case Fault::Replace:
            payload = f.bytes;
            break;
        }
    }
    Bytes frame = makeFrame(tester, address, payload);
    if (badSum)
        frame.back() ^= 0x5A;
    if (!noise.empty()) {
        sender_(noise, answerBaud(), delay);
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
