#pragma once
#include "sim/sim_ecu.h"

#include <memory>
#include <string>
#include <vector>

namespace gasecu::sim {

// One ECU model of the sample ECU table and what it reports about itself.
struct EcuModel {
    std::string type;         // "QKS", "C31MY07", ...
    std::string code;         // the 8-character ECU code, "41260001"
    std::string software;     // 11 characters; 6-8 the version
    std::string loader = "LDR00000012";
    std::string tester = "VTRSTD3.06"; // the last programming tester; first three the brand
    std::string serial = "SN000000001";
    std::uint16_t id1 = 1;
    std::uint16_t id2 = 2;
    std::size_t replyLength = 100; // 5A 80 data bytes
    bool extended = false;         // answers 1A 81 (a second unit)
};

const std::vector<EcuModel>& EcuModels();
// The model whose type or code is name (case ignored), or nullptr.
const EcuModel* FindEcuModel(const std::string& name);

// The 5A 80 and 5A 81 replies of a model.
Bytes IdentificationReply(const EcuModel& model);
Bytes ExtendedIdentificationReply(const EcuModel& model);

// Installs a model's identification service (1A) on an ECU.
void InstallModel(SimEcu& ecu, const EcuModel& model);
// A simulated ECU of the named model (type or code), nullptr when unknown.
std::unique_ptr<SimEcu> CreateEcuModel(const std::string& name);

} // namespace gasecu::sim
