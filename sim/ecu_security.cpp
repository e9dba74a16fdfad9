/*
 * Gives the ECU its key exchange, tester code write and reset, all working on one shared
 * SecurityState. A seed request stores the seed, the matching key unlocks, and only then is 3B 98
 * accepted; a reset or a new seed request locks again. Refusals queued for a service are used up
 * before its normal handling. InstallRefusal stands apart and keeps just its own counter.
 */
#include "sim/ecu_security.h"

#include "link_services/key_functions.h"

namespace gasecu::sim {

namespace {

// A queued refusal for this service, if any.
std::optional<Bytes> refusal(SecurityState& s, std::uint8_t sid)
{
    auto it = s.refusals.find(sid);
    if (it == s.refusals.end() || it->second.empty())
        return std::nullopt;
    const std::uint8_t code = it->second.front();
    it->second.pop_front();
    return Bytes{0x7F, sid, code};
}

} // namespace

std::shared_ptr<SecurityState> InstallSecurity(SimEcu& ecu, const std::string& type)
{
    auto state = std::make_shared<SecurityState>();
    state->type = type;
    // The handlers hold only a weak pointer, so the caller's pointer decides how long the state
    // lives; once it is dropped, these services fall silent.
    std::weak_ptr<SecurityState> weak = state;

    ecu.setService(0x27, [weak](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        auto s = weak.lock();
        if (!s || !e.awake || req.size() < 2)
            return std::nullopt;
        if (auto r = refusal(*s, 0x27))
            return r;
        if (req[1] == 0x01) {
            // The current value is sent, high byte first, and the next is computed from it modulo
            // 2^32. From the default start the first seed is 12 34 AB CD, and the sequence repeats
            // in each run.
            const std::uint32_t v = s->nextSeed;
            s->nextSeed = s->nextSeed * 1103515245u + 12345u;
            s->seed = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
            s->unlocked = false;
            return Bytes{0x67, 0x01, s->seed[0], s->seed[1], s->seed[2], s->seed[3]};
        }
        if (req[1] == 0x02) {
            // Six bytes are the service, 02 and a four-byte key. A key of another length gets the
            // same answer as a missing seed, and leaves a pending seed in place.
            if (s->seed.size() != 4 || req.size() != 6)
                return Bytes{0x7F, 0x27, 0x22}; // no seed asked: sequence error
            const Chiave k = CalcoloChiave({s->seed[0], s->seed[1], s->seed[2], s->seed[3]}, s->type == "C31MY07");
            // The seed is spent before the comparison, so after a wrong key the tester must ask
            // for a new one.
            s->seed.clear();
            if (!std::equal(k.begin(), k.end(), req.begin() + 2))
                return Bytes{0x7F, 0x27, 0x35}; // invalid key
            s->unlocked = true;
            return Bytes{0x67, 0x02};
        }
        return Bytes{0x7F, 0x27, 0x12};
    });

    ecu.setService(0x3B, [weak](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        auto s = weak.lock();
        if (!s || !e.awake || req.size() < 2)
            return std::nullopt;
        if (auto r = refusal(*s, 0x3B))
            return r;
        if (req[1] != 0x98)
            return Bytes{0x7F, 0x3B, 0x12};
        if (!s->unlocked)
            return Bytes{0x7F, 0x3B, 0x33}; // security access denied
        s->testerCode.assign(req.begin() + 2, req.end());
        return Bytes{0x7B, 0x98};
    });

    ecu.setService(0x11, [weak](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        auto s = weak.lock();
        if (!s || !e.awake || req.size() < 2)
            return std::nullopt;
        if (auto r = refusal(*s, 0x11))
            return r;
        if (req[1] != 0x01)
            return Bytes{0x7F, 0x11, 0x12};
        ++s->resets;
        s->unlocked = false;
        s->seed.clear();
        e.awake = false; // restarts: answers again after the next wake-up
        return Bytes{0x51, 0x01};
    });
    return state;
}

void InstallRefusal(SimEcu& ecu, std::uint8_t sid, std::uint8_t code, int times, Bytes positive)
{
    // The count is shared because the handler's captured values are constant and copies of it must
    // count together. With 2, two requests are refused and the third gets the positive reply; -1
    // does not reach 0 and refuses for good.
    auto left = std::make_shared<int>(times);
    ecu.setService(sid, [=](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        if (*left != 0) {
            if (*left > 0)
                --*left;
            return Bytes{0x7F, sid, code};
        }
        if (positive.empty())
            return std::nullopt;
        return positive;
    });
}

} // namespace gasecu::sim
