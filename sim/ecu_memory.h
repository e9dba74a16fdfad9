#pragma once
#include "sim/sim_ecu.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace gasecu::sim {

// The simulated ECU's parameter blocks and map memory: 0x21 reads by local id
// answer what the last 0x3B write stored (fields past a shorter write stay as
// they were); F0 reads the map memory at 0xE0000;
// B7 writes its small memory. Blocks with a sub-identifier (B5 rows, BA
// probes) are kept per sub-identifier.
class MemoriaEcu {
public:
    static constexpr std::uint32_t BaseMappa = 0xE0000;
    static constexpr int ParoleMappa = 4000;

    MemoriaEcu();
    // Registers services 0x21 and 0x3B on the ECU.
    void installo(SimEcu& ecu);
    // A 0x3B write into the block store, for a service that takes 0x3B over
    // and passes on the writes it does not handle itself.
    std::optional<Bytes> scrittura(const Bytes& req) { return scrivo(req); }

    // Block data after the local id (and after the sub-identifier for B5).
    void impostoBlocco(std::uint8_t lid, const Bytes& dati)
    {
        blocchi_[{lid, -1}] = dati;
        allineo(lid);
    }
    void impostoBlocco(std::uint8_t lid, std::uint8_t sotto, const Bytes& dati) { blocchi_[{lid, sotto}] = dati; }
    // Bytes of a block held from `pos` (0: the first after the local id), the
    // others kept; false, nothing changed, for a block not held or bytes past its end.
    bool impostoByte(std::uint8_t lid, std::size_t pos, const Bytes& dati);
    const Bytes* blocco(std::uint8_t lid, int sotto = -1) const;
    // Every block held, by (local id, sub-identifier or -1).
    const std::map<std::pair<int, int>, Bytes>& blocchi() const { return blocchi_; }

    std::vector<std::uint16_t> mappa; // words from 0xE0000
    std::map<int, std::uint8_t> memoria; // B7 writes by address
    std::vector<Bytes> scritture;        // every 0x3B data part, in order
    int lettureMappa = 0;                // F0 requests answered

    // The n-th F0 read (from 1) gets this fault instead of a plain reply.
    void guastoLetturaMappa(int n, Fault f) { guastiMappa_[n] = std::move(f); }

private:
    // The words a block shares with another (C5 fields 12 to 14 are D9 fields
    // 1 to 3): the ECU keeps them once, so the other block takes what this one holds.
    void allineo(std::uint8_t lid);
    std::optional<Bytes> leggo(SimEcu& ecu, const Bytes& req);
    std::optional<Bytes> scrivo(const Bytes& req);
    std::map<std::pair<int, int>, Bytes> blocchi_;
    std::map<int, Fault> guastiMappa_;
};

} // namespace gasecu::sim
