/*
 * Plays a complete reprogramming session on one shared FlashState. The key exchange unlocks the
 * erase routine, a download needs both the unlock and an erase, and transfers are taken until the
 * exit request or a reset. Every service passes through the same wrapper, which handles sleep,
 * scripted overrides and minimum length before the service's own code runs. A separate helper
 * turns S-record text into the same address-to-byte map, so the two can be compared directly.
 */
#include "sim/sim_flash.h"

#include "link_services/key_functions.h"

#include <algorithm>

namespace gasecu::sim {

namespace {

// The override for this request, when one is due.
const FlashState::Override* override(FlashState& s, const Bytes& req)
{
    // All matching overrides count the request, even after one has been chosen, so their
    // occurrence numbers stay true to the traffic. When several are due, the first in the list
    // wins.
    const FlashState::Override* due = nullptr;
    for (auto& q : s.overrides) {
        if (req.size() < q.prefix.size() || !std::equal(q.prefix.begin(), q.prefix.end(), req.begin()))
            continue;
        ++q.seen;
        if ((q.occurrence == 0 || q.seen == q.occurrence) && !due)
            due = &q;
    }
    return due;
}

// High byte first: 01 80 00 gives 0x018000. The caller must have checked that three bytes exist
// from this position.
std::uint32_t address3(const Bytes& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 16) | (std::uint32_t(b[at + 1]) << 8) | b[at + 2];
}

// Writes a record's data; false when a byte is not erased.
bool program(FlashState& s, std::uint32_t address, Bytes::const_iterator from, Bytes::const_iterator to)
{
    // An absent key means erased, so finding one stops the write. Bytes stored before the clash
    // stay in flash.
    for (auto a = address; from != to; ++from, ++a) {
        if (s.flash.count(a))
            return false;
        s.flash[a] = *from;
    }
    return true;
}

// A binary S-record (count, address, data, checksum) whose sum checks.
bool recordSumOk(Bytes::const_iterator from, Bytes::const_iterator to)
{
    // The checksum is the complement of the other bytes' sum, so adding it in must give FF in the
    // low byte. For 04 00 00 10 EB the first four add up to 14, and 14 + EB = FF.
    unsigned sum = 0;
    for (; from != to; ++from)
        sum += *from;
    return (sum & 0xFF) == 0xFF;
}

std::optional<Bytes> transfer(FlashState& s, const Bytes& req)
{
    if (!s.downloading)
        return Bytes{0x7F, 0x36, 0x24};
    const Bytes line(req.begin() + 1, req.end());
    if (s.format == 0x05) {
        // Here the type is one byte, the count is at 1, the address at 2 to 4 and data starts at
        // 5. Each line is kept as received, and one that does not have this form or sum is still
        // acknowledged, without touching the flash.
        s.hexLines.push_back(line);
        // a loader line is an S2 record whose type digits read as 00
        if (line.size() >= 6 && line[1] == line.size() - 2 && recordSumOk(line.begin() + 1, line.end())) {
            if (!program(s, address3(line, 2), line.begin() + 5, line.end() - 1))
                return Bytes{0x7F, 0x36, 0x72};
        }
        return Bytes{0x76};
    }
    if (line.size() < 3 || line[0] != 'S')
        return Bytes{0x7F, 0x36, 0x31};
    const std::uint8_t type = line[1];
    if (type == '8') {
        s.closing.emplace_back(line.begin() + 2, line.end());
        return Bytes{0x76};
    }
    if (type != '2')
        return Bytes{0x76}; // header and short-address records carry nothing for the map memory
    // The letter and type digit are characters and the rest is binary: count at 2, address at 3 to
    // 5, data from 6, checksum last. The count covers what follows it, hence size - 3, and 7 bytes
    // is a record without data.
    if (line.size() < 7 || line[2] != line.size() - 3 || !recordSumOk(line.begin() + 2, line.end()))
        return Bytes{0x7F, 0x36, 0x31};
    if (!program(s, address3(line, 3), line.begin() + 6, line.end() - 1))
        return Bytes{0x7F, 0x36, 0x72};
    return Bytes{0x76};
}

} // namespace

std::shared_ptr<FlashState> InstallFlash(SimEcu& ecu, const std::string& type, SimEcu::Service otherWrites)
{
    // The services hold the state weakly, so the caller must keep the returned pointer: once it is
    // dropped they stop answering.
    auto state = std::make_shared<FlashState>();
    state->security.type = type;
    std::weak_ptr<FlashState> weak = state;
    // Each service: the ECU awake, the request long enough, no override due.
    auto service = [weak](std::size_t minimum, auto body) {
        return [weak, minimum, body](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
            auto s = weak.lock();
            if (!s || !e.awake)
                return std::nullopt;
            // Overrides come before the length check, so they can also answer a request that is
            // too short. A delay is queued for a scripted reply as well as for the service's own.
            if (const auto* o = override(*s, req)) {
                if (o->delayMs > 0)
                    e.queueFault(Fault(Fault::Late, 0, o->delayMs));
                if (!o->ownReply)
                    return o->reply;
            }
            if (req.size() < minimum)
                return Bytes{0x7F, req[0], 0x13};
            return body(e, *s, req);
        };
    };

    ecu.setService(0x27, service(2, [](SimEcu&, FlashState& s, const Bytes& req) -> std::optional<Bytes> {
        auto& sec = s.security;
        if (req[1] == 0x01) {
            if (s.seedRefusals > 0) {
                --s.seedRefusals;
                return Bytes{0x7F, 0x27, 0x22};
            }
            // The next seed follows from the last by a fixed formula, so a given starting value
            // yields the same sequence in each run. Asking for a seed also locks the ECU again.
            const std::uint32_t v = sec.nextSeed;
            sec.nextSeed = sec.nextSeed * 1103515245u + 12345u;
            sec.seed = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
            sec.unlocked = false;
            return Bytes{0x67, 0x01, sec.seed[0], sec.seed[1], sec.seed[2], sec.seed[3]};
        }
        if (req[1] == 0x02) {
            if (sec.seed.size() != 4 || req.size() != 6)
                return Bytes{0x7F, 0x27, 0x22};
            const Chiave k = CalcoloChiave({sec.seed[0], sec.seed[1], sec.seed[2], sec.seed[3]}, sec.type == "C31MY07");
            // The seed is spent before the comparison, so it allows one attempt: after a wrong key
            // another 27 02 gets 22 until a new seed is requested.
            sec.seed.clear();
            if (!std::equal(k.begin(), k.end(), req.begin() + 2))
                return Bytes{0x7F, 0x27, 0x35};
            sec.unlocked = true;
            return Bytes{0x67, 0x02};
        }
        return Bytes{0x7F, 0x27, 0x12};
    }));

    ecu.setService(0x3B, service(2, [otherWrites](SimEcu& e, FlashState& s, const Bytes& req) -> std::optional<Bytes> {
        const std::uint8_t lid = req[1];
        if (lid == 0x98) {
            if (!s.security.unlocked)
                return Bytes{0x7F, 0x3B, 0x33};
            s.security.testerCode.assign(req.begin() + 2, req.end());
        } else if (lid == 0x99) {
            if (!s.security.unlocked)
                return Bytes{0x7F, 0x3B, 0x33};
            s.date.assign(req.begin() + 2, req.end());
        } else if (lid == 0xB7) {
            // Byte 4 is the data length and bytes 2 and 3 the address, low byte first. 3B B7 10 00
            // 02 AA BB is 2 + 5 = 7 bytes long and stores AA at 0x10 and BB at 0x11.
            if (req.size() < 5 || req.size() != std::size_t(req[4]) + 5)
                return Bytes{0x7F, 0x3B, 0x13};
            const int a = req[2] | (req[3] << 8);
            for (std::size_t i = 5; i < req.size(); ++i)
                s.info[a + int(i) - 5] = req[i];
        } else if (lid == 0xCE) {
            if (req.size() < 3)
                return Bytes{0x7F, 0x3B, 0x13};
            s.modes.push_back(req[2]);
        } else {
            if (otherWrites)
                return otherWrites(e, req);
            return Bytes{0x7F, 0x3B, 0x31};
        }
        return Bytes{0x7B, lid};
    }));

    ecu.setService(0x11, service(2, [](SimEcu& e, FlashState& s, const Bytes& req) -> std::optional<Bytes> {
        if (req[1] != 0x01)
            return Bytes{0x7F, 0x11, 0x12};
        // A reset ends the session but leaves the flash contents alone. Another download needs a
        // new key exchange and a new erase.
        ++s.security.resets;
        s.security.unlocked = false;
        s.security.seed.clear();
        s.erased = false;
        s.downloading = false;
        e.awake = false; // restarts: answers again after the next wake-up
        return Bytes{0x51, 0x01};
    }));

    ecu.setService(0x31, service(2, [](SimEcu&, FlashState& s, const Bytes& req) -> std::optional<Bytes> {
        if (!s.security.unlocked)
            return Bytes{0x7F, 0x31, 0x33};
        if (req[1] == 0x02) {
            if (req.size() != 8)
                return Bytes{0x7F, 0x31, 0x13};
            const std::uint32_t from = address3(req, 2), to = address3(req, 5);
            // Both ends of the range are included. The map's erase returns the following entry, so
            // the loop has no step of its own.
            for (auto it = s.flash.lower_bound(from); it != s.flash.end() && it->first <= to;)
                it = s.flash.erase(it);
            s.erases.emplace_back(from, to);
            s.erased = true;
            return Bytes{0x71, 0x02, 0x00};
        }
        if (req[1] == 0x01)
            return req.size() == 10 ? Bytes{0x71, 0x01} : Bytes{0x7F, 0x31, 0x13};
        return Bytes{0x7F, 0x31, 0x12};
    }));

    ecu.setService(0x33, service(2, [](SimEcu&, FlashState& s, const Bytes& req) -> std::optional<Bytes> {
        if (req[1] == 0x02) {
            // The erase is already done when 31 02 answers; this counter just makes the tester
            // wait. With erasePending at 2, two requests get 78 and the third gets the result.
            if (s.erasePending > 0) {
                --s.erasePending;
                return Bytes{0x7F, 0x33, 0x78};
            }
            return Bytes{0x73, 0x02, 0x00};
        }
        if (req[1] == 0x01) {
            // Busy answers are used up before pending ones. With checkBusy 1 and checkPending 2
            // the replies are 21, 78, 78 and then the result, and only that last one raises
            // checks.
            if (s.checkBusy > 0) {
                --s.checkBusy;
                return Bytes{0x7F, 0x33, 0x21};
            }
            if (s.checkPending > 0) {
                --s.checkPending;
                return Bytes{0x7F, 0x33, 0x78};
            }
            ++s.checks;
            return Bytes{0x73, 0x01, 0x00};
        }
        return Bytes{0x7F, 0x33, 0x12};
    }));

    ecu.setService(0x34, service(8, [](SimEcu&, FlashState& s, const Bytes& req) -> std::optional<Bytes> {
        if (!s.security.unlocked || !s.erased)
            return Bytes{0x7F, 0x34, 0x22};
        s.downloads.emplace_back(req.begin() + 1, req.end());
        // This byte decides how transfer reads the lines that follow: 05 selects the binary-type
        // form, any other value the S-record form. The minimum length of 8 guarantees it is
        // present.
        s.format = req[4];
        s.downloading = true;
        return Bytes{0x74, 0xFF};
    }));

    ecu.setService(0x36, service(1, [](SimEcu&, FlashState& s, const Bytes& req) { return transfer(s, req); }));

    ecu.setService(0x37, service(1, [](SimEcu&, FlashState& s, const Bytes&) -> std::optional<Bytes> {
        if (!s.downloading)
            return Bytes{0x7F, 0x37, 0x24};
        s.downloading = false;
        return Bytes{0x77};
    }));
    return state;
}

std::map<std::uint32_t, std::uint8_t> FlashFromSRecords(const std::vector<std::string>& lines)
{
    std::map<std::uint32_t, std::uint8_t> out;
    auto byte = [](const std::string& l, std::size_t at) {
        return std::uint8_t(std::stoul(l.substr(at, 2), nullptr, 16));
    };
    for (const std::string& l : lines) {
        // 12 characters are the shortest S2 line: type, count, address and checksum, two digits to
        // a byte.
        if (l.size() < 12 || l.compare(0, 2, "S2") != 0)
            continue;
        const std::size_t count = byte(l, 2);
        const std::uint32_t a = std::uint32_t(std::stoul(l.substr(4, 6), nullptr, 16));
        // The count includes three address bytes and the checksum, so a count of 08 leaves four
        // data bytes, starting at character 10. A line must hold all the data digits its count
        // announces, else the conversion throws. The checksum is not verified, and a repeated
        // address keeps the later value.
        for (std::size_t i = 0; i + 4 < count; ++i)
            out[a + std::uint32_t(i)] = byte(l, 10 + 2 * i);
    }
    return out;
}

} // namespace gasecu::sim
