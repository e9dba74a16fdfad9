#pragma once
// The simulated ECU's flash and its programming services: SecurityAccess, the
// programming-information writes, the erase and check routines and their
// results, RequestDownload, TransferData, RequestTransferExit and ECU reset.
// The flash keeps what TransferData wrote, so a test can compare it with the file sent.
#include "sim/ecu_security.h"
#include "sim/sim_ecu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gasecu::sim {

struct FlashState {
    SecurityState security;
    // Flash bytes by address; an erased byte is absent (reads as FF).
    std::map<std::uint32_t, std::uint8_t> flash;
    std::map<int, std::uint8_t> info;   // 3B B7 programming-information memory
    Bytes date;                         // data of the last 3B 99
    std::vector<std::uint8_t> modes;    // 3B CE values, in order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> erases; // ranges erased, in order
    std::vector<Bytes> downloads;       // every 34 request's data
    std::vector<Bytes> hexLines;        // TransferData of 05 downloads, as received
    std::vector<Bytes> closing;         // S8 lines received (binary after "S8")
    int checks = 0;                     // 33 01 results given
    bool erased = false;                // since the last reset
    bool downloading = false;
    std::uint8_t format = 0;

    // Faults on demand.
    int erasePending = 0;     // 7F 33 78 answers to 33 02 before its result
    int checkPending = 0;     // 7F 33 78 answers to 33 01
    int checkBusy = 0;        // 7F 33 21 answers to 33 01
    int seedRefusals = 0;     // 7F 27 22 answers to 27 01
    // The n-th request (from 1; 0: every one) that starts with these bytes gets this reply
    // instead of its own (no reply at all when it is nullopt), or with
    // ownReply its own reply after delayMs.
    struct Override {
        Bytes prefix;
        int occurrence;
        std::optional<Bytes> reply;
        bool ownReply = false;
        double delayMs = 0;
        int seen = 0; // requests that matched so far
    };
    std::vector<Override> overrides;
};

// Installs the programming services (27, 3B, 11, 31, 33, 34, 36, 37) on an ECU
// of the given type (it chooses the key variant). A flash byte is written only
// when erased; writing over data is refused (7F 36 72). Writes of other local
// ids go to otherWrites when given (the ECU's parameter memory), else are refused.
std::shared_ptr<FlashState> InstallFlash(SimEcu& ecu, const std::string& type, SimEcu::Service otherWrites = {});

// Contents of an S-record map as the ECU keeps it: the data of its S2 lines by address.
std::map<std::uint32_t, std::uint8_t> FlashFromSRecords(const std::vector<std::string>& lines);

} // namespace gasecu::sim
