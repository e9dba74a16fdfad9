/*
 * Answers the three fault-code services from one list of faults. Once installed on an ECU, the
 * handlers read or empty that list, and both ways of replacing it, set and a clear, push the new
 * count to the ECU. While the ECU is asleep the handlers stay silent, and a request of the wrong
 * length or with other fixed bytes gets a 7F reply.
 */
#include "sim/sim_faults.h"

#include <algorithm>

namespace gasecu::sim {

void FaultStore::install(SimEcu& ecu, std::shared_ptr<SecurityState> security)
{
    // The handlers capture this, so the store must stay at its address for as long as the ECU may
    // call them. The security state is held weakly and may disappear first.
    ecu_ = &ecu;
    security_ = security;
    ecu.setService(0x18, [this](SimEcu& e, const Bytes& r) { return readList(e, r); });
    ecu.setService(0x17, [this](SimEcu& e, const Bytes& r) { return readContext(e, r); });
    ecu.setService(0x14, [this](SimEcu& e, const Bytes& r) { return clear(e, r); });
    updateCount();
}

void FaultStore::set(std::vector<StoredFault> faults)
{
    faults_ = std::move(faults);
    updateCount();
}

void FaultStore::updateCount()
{
    // 255 means blocked, so a list of 255 faults or more is reported as 254. Before install there
    // is no ECU to tell.
    if (ecu_)
        ecu_->faultCount = blocked ? 255 : std::uint8_t(std::min<std::size_t>(faults_.size(), 254));
}

std::optional<Bytes> FaultStore::readList(SimEcu& e, const Bytes& req)
{
    if (!e.awake)
        return std::nullopt;
    if (req.size() != 4 || req[1] != 0x00 || req[2] != 0xFF || req[3] != 0x00)
        return Bytes{0x7F, 0x18, 0x12};
    const std::size_t listed = std::min(faults_.size(), listedLimit.value_or(faults_.size()));
    Bytes r{0x58, announcedCount.value_or(std::uint8_t(faults_.size()))};
    for (std::size_t i = 0; i < listed; ++i) {
        r.push_back(std::uint8_t(faults_[i].code >> 8));
        r.push_back(std::uint8_t(faults_[i].code & 0xFF));
        r.push_back(faults_[i].status);
    }
    // 42 codes would need 2 + 3 * 42 = 128 bytes, so the list is cut to 125; the announced count
    // keeps its value.
    if (r.size() > 127)
        r.resize(2 + 3 * 41); // one frame holds 41 codes
    return r;
}

std::optional<Bytes> FaultStore::readContext(SimEcu& e, const Bytes& req)
{
    if (!e.awake)
        return std::nullopt;
    if (req.size() != 3)
        return Bytes{0x7F, 0x17, 0x12};
    if (silentContextReplies > 0) {
        --silentContextReplies;
        return std::nullopt;
    }
    const std::uint16_t code = std::uint16_t((req[1] << 8) | req[2]);
    for (const StoredFault& f : faults_) {
        if (f.code != code)
            continue;
        Bytes r{0x57, 0x01, req[1], req[2], f.status};
        for (std::size_t i = 0; i < 9; ++i)
            r.push_back(i < f.context.size() ? f.context[i] : 0);
        return r;
    }
    return Bytes{0x7F, 0x17, 0x31}; // no such code stored
}

std::optional<Bytes> FaultStore::clear(SimEcu& e, const Bytes& req)
{
    if (!e.awake)
        return std::nullopt;
    if (req.size() != 3 || req[1] != 0xFF || req[2] != 0x00)
        return Bytes{0x7F, 0x14, 0x12};
    ++clears;
    faults_.clear();
    // A clear while unlocked uses up the unlock. Nothing in this class lowers blocked again, so a
    // later set still reports 255.
    auto s = security_.lock();
    if (s && s->unlocked) {
        blocked = true;
        s->unlocked = false;
    }
    updateCount();
    return Bytes{0x54, 0xFF, 0x00};
}

} // namespace gasecu::sim
