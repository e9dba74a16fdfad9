/*
 * Answers the ECU's 0x21 reads and 0x3B writes from one store of blocks, keyed by local id and
 * sub-identifier, with -1 where a block has none. The constructor fills the store with zeroed
 * blocks, and writes then replace their bytes. After a change to a block without a sub-identifier,
 * allineo copies the words it shares into the partner block, so that both read alike. Reads of F0
 * bypass the store and take words from mappa, which no 0x3B write changes.
 */
#include "sim/ecu_memory.h"

#include <algorithm>

namespace gasecu::sim {

namespace {
// Data bytes after the local id of each block as the ECU sends it.
const std::map<int, int> lunghezze{
    {0xA7, 7},  {0xCE, 4},  {0xB4, 68}, {0xB6, 19}, {0xB8, 32}, {0xB9, 34}, {0xC0, 2},  {0xC3, 52},
    {0xC5, 35}, {0xC6, 44}, {0xC8, 33}, {0xC9, 21}, {0xCC, 11}, {0xCD, 2},  {0xD0, 28}, {0xD1, 8},
    {0xD2, 48}, {0xD3, 32}, {0xD7, 11}, {0xD8, 15}, {0xD9, 17}, {0xDA, 17}, {0xDB, 35},
};

// Bytes of one block that are bytes of another: (block, from, other block, from, count).
struct ParoleComuni {
    int lid;
    std::size_t da;
    int altro;
    std::size_t daAltro;
    std::size_t n;
};
// Both directions are listed because allineo looks only for rows whose first block is the one just
// changed. With one row, a write to the other block would leave the two different.
constexpr ParoleComuni Comuni[] = {
    {0xC5, 16, 0xD9, 0, 6},
    {0xD9, 0, 0xC5, 16, 6},
};
} // namespace

void MemoriaEcu::allineo(std::uint8_t lid)
{
    for (const ParoleComuni& c : Comuni) {
        if (c.lid != lid)
            continue;
        const auto da = blocchi_.find({c.lid, -1}), a = blocchi_.find({c.altro, -1});
        // impostoBlocco can store any length, so a pair is skipped when either side is too short:
        // C5 needs 16 + 6 = 22 bytes here.
        if (da == blocchi_.end() || a == blocchi_.end() || da->second.size() < c.da + c.n
            || a->second.size() < c.daAltro + c.n)
            continue;
        std::copy_n(da->second.begin() + std::ptrdiff_t(c.da), c.n, a->second.begin() + std::ptrdiff_t(c.daAltro));
    }
}

MemoriaEcu::MemoriaEcu() : mappa(ParoleMappa, 0)
{
    for (const auto& [lid, n] : lunghezze)
        blocchi_[{lid, -1}] = Bytes(std::size_t(n), 0);
    // A BA block holds its own sub-identifier as first byte, because leggo adds it to the reply
    // only for B5.
    for (int p = 0; p < 2; ++p) {
        Bytes ba(13, 0);
        ba[0] = std::uint8_t(p);
        blocchi_[{0xBA, p}] = ba;
    }
    for (int ss : {0x00, 0x10, 0x40, 0x50, 0x60})
        for (int r = 0; r < (ss == 0x60 ? 8 : 16); ++r)
            blocchi_[{0xB5, ss + r}] = Bytes(32, 0);
    for (int r = 0; r < 4; ++r)
        blocchi_[{0xB5, 0x70 + r}] = Bytes(16, 0);
}

bool MemoriaEcu::impostoByte(std::uint8_t lid, std::size_t pos, const Bytes& dati)
{
    const auto it = blocchi_.find({lid, -1});
    // Only blocks kept under -1 are found here, not the B5 rows or BA probes. In the 8 bytes of
    // D1, two bytes at 6 fit and three are refused.
    if (it == blocchi_.end() || dati.empty() || pos + dati.size() > it->second.size())
        return false;
    std::copy(dati.begin(), dati.end(), it->second.begin() + std::ptrdiff_t(pos));
    allineo(lid);
    return true;
}

const Bytes* MemoriaEcu::blocco(std::uint8_t lid, int sotto) const
{
    auto it = blocchi_.find({lid, sotto});
    return it == blocchi_.end() ? nullptr : &it->second;
}

void MemoriaEcu::installo(SimEcu& ecu)
{
    // Both handlers keep a pointer to this object, so it must stay at its address for as long as
    // the ECU can be asked.
    ecu.setService(0x21, [this](SimEcu& e, const Bytes& req) { return leggo(e, req); });
    ecu.setService(0x3B, [this](SimEcu&, const Bytes& req) { return scrivo(req); });
}

std::optional<Bytes> MemoriaEcu::leggo(SimEcu& ecu, const Bytes& req)
{
    if (req.size() < 2)
        return Bytes{0x7F, 0x21, 0x12};
    const std::uint8_t lid = req[1];
    if (lid == 0xF0) {
        if (req.size() < 6)
            return Bytes{0x7F, 0x21, 0x12};
        const std::uint32_t a = req[2] | (req[3] << 8) | (std::uint32_t(req[4]) << 16);
        const int n = req[5];
        // Counted before the lookup, so the first read is number 1, as guastoLetturaMappa expects.
        // The reply is still built after a fault is queued.
        ++lettureMappa;
        auto g = guastiMappa_.find(lettureMappa);
        if (g != guastiMappa_.end())
            ecu.queueFault(g->second);
        Bytes r{0x61, 0xF0};
        for (int i = 0; i < n; ++i) {
            // The address came low byte first, so 10 00 0E is 0xE0010 and gives word 8. The sum is
            // signed because an address below the base can give a negative index; indices outside
            // the map read as FFFF.
            const long idx = (long(a) - long(BaseMappa)) / 2 + i;
            const std::uint16_t w = idx >= 0 && idx < long(mappa.size()) ? mappa[std::size_t(idx)] : 0xFFFF;
            r.push_back(std::uint8_t(w & 0xFF));
            r.push_back(std::uint8_t(w >> 8));
        }
        return r;
    }
    Bytes r{0x61, lid};
    if (lid == 0xB5 || lid == 0xBA) {
        if (req.size() < 3)
            return Bytes{0x7F, 0x21, 0x12};
        const Bytes* b = blocco(lid, req[2]);
        if (!b)
            return Bytes{0x7F, 0x21, 0x31};
        if (lid == 0xB5)
            r.push_back(req[2]);
        r.insert(r.end(), b->begin(), b->end());
        return r;
    }
    const Bytes* b = blocco(lid);
    if (!b)
        return Bytes{0x7F, 0x21, 0x31};
    r.insert(r.end(), b->begin(), b->end());
    return r;
}

std::optional<Bytes> MemoriaEcu::scrivo(const Bytes& req)
{
    if (req.size() < 2)
        return Bytes{0x7F, 0x3B, 0x12};
    const std::uint8_t lid = req[1];
    scritture.push_back(req);
    Bytes dati(req.begin() + 2, req.end());
    if (lid == 0xB7) {
        if (dati.size() < 3)
            return Bytes{0x7F, 0x3B, 0x12};
        // The address is low byte first and the data start at the fourth byte: 10 00 01 AA puts AA
        // at 0x10.
        const int a = dati[0] | (dati[1] << 8);
        for (std::size_t i = 3; i < dati.size(); ++i)
            memoria[a + int(i) - 3] = dati[i];
    } else if (lid == 0xB5 && !dati.empty()) {
        blocchi_[{lid, dati[0]}] = Bytes(dati.begin() + 1, dati.end());
    } else if (lid == 0xBA && !dati.empty()) {
        blocchi_[{lid, dati[0]}] = dati;
    } else if (lid != 0x98 && lid != 0x99 && lid != 0xCE) {
        // a write carries the writable fields: those after them stay as they were
        Bytes& b = blocchi_[{lid, -1}];
        // With 8 bytes held, a 3-byte write keeps the old bytes 3 to 7. A longer write lengthens
        // the block, and an id not held before starts empty and takes the data as they come.
        if (b.size() > dati.size())
            dati.insert(dati.end(), b.begin() + std::ptrdiff_t(dati.size()), b.end());
        b = dati;
        allineo(lid);
    }
    return Bytes{0x7B, lid};
}

} // namespace gasecu::sim
