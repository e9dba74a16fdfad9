#pragma once
// The simulated ECU's stored fault codes: ReadDTCByStatus (18), ReadStatusOfDTC
// (17) and ClearDiagnosticInformation (14). A clear that follows an accepted
// SecurityAccess key blocks the diagnosis: TesterPresent then reports 255.
#include "sim/ecu_security.h"

#include <memory>
#include <optional>
#include <vector>

namespace gasecu::sim {

struct StoredFault {
    std::uint16_t code = 0;  // SAE J2012 two bytes, high first
    std::uint8_t status = 0;
    Bytes context;           // d6 to d14 of the 57 reply; missing bytes are sent as 0
};

class FaultStore {
public:
    // Registers 18, 17 and 14 on the ECU; security (optional) tells whether a
    // clear comes after an accepted key. Keeps the 7E count in step with the store.
    void install(SimEcu& ecu, std::shared_ptr<SecurityState> security = {});

    void set(std::vector<StoredFault> faults);
    const std::vector<StoredFault>& faults() const { return faults_; }
    // The count byte of the 58 reply; unset: the number of faults.
    std::optional<std::uint8_t> announcedCount;
    // Faults actually listed in a 58 reply (the rest of the count is left out).
    std::optional<std::size_t> listedLimit;
    bool blocked = false;
    int clears = 0;
    // The next context requests that get no answer at all.
    int silentContextReplies = 0;

private:
    void updateCount();
    std::optional<Bytes> readList(SimEcu& ecu, const Bytes& req);
    std::optional<Bytes> readContext(SimEcu& ecu, const Bytes& req);
    std::optional<Bytes> clear(SimEcu& ecu, const Bytes& req);

    SimEcu* ecu_ = nullptr;
    std::weak_ptr<SecurityState> security_;
    std::vector<StoredFault> faults_;
};

} // namespace gasecu::sim
