/*
 * Answers the map read by choosing its source afresh at each request: the flash once it holds a
 * byte of the map range, else the map words of the parameter memory. That memory is captured by
 * reference and must outlive the service, while the flash state is held weakly.
 */
#include "sim/sim_flash_read.h"

namespace gasecu::sim {

void InstallFlashMapRead(SimEcu& ecu, std::shared_ptr<FlashState> flash, MemoriaEcu& memoria)
{
    std::weak_ptr<FlashState> debole = flash;
    ecu.setService(0x21, 0xF0, [debole, &memoria](SimEcu& e, const Bytes& req) -> std::optional<Bytes> {
        auto f = debole.lock();
        if (!f || !e.awake)
            return std::nullopt;
        if (req.size() < 6)
            return Bytes{0x7F, 0x21, 0x12};
        const std::uint32_t a = req[2] | (req[3] << 8) | (std::uint32_t(req[4]) << 16);
        const int n = req[5];
        ++memoria.lettureMappa;
        const std::uint32_t base = MemoriaEcu::BaseMappa;
        // The first written byte at or above the base decides. One byte within the range is
        // enough, and the unwritten rest then reads FF; erasing the range brings the parameter
        // words back.
        const auto inizio = f->flash.lower_bound(base);
        const bool programmata = inizio != f->flash.end() && inizio->first < base + 2 * MemoriaEcu::ParoleMappa;
        auto byte = [&](std::uint32_t x) {
            const auto it = f->flash.find(x);
            return it == f->flash.end() ? std::uint8_t(0xFF) : it->second; // erased reads FF
        };
        Bytes r{0x61, 0xF0};
        for (int i = 0; i < n; ++i) {
            const std::uint32_t x = a + 2 * std::uint32_t(i);
            std::uint16_t w = 0xFFFF;
            if (programmata) {
                w = std::uint16_t((byte(x) << 8) | byte(x + 1)); // the map's words, high byte first
            } else {
                // Addresses count bytes and the map counts words, so base + 6 is word 3. Words
                // past the end stay FFFF.
                const long idx = (long(x) - long(base)) / 2;
                if (idx >= 0 && idx < long(memoria.mappa.size()))
                    w = memoria.mappa[std::size_t(idx)];
            }
            r.push_back(std::uint8_t(w & 0xFF));
            r.push_back(std::uint8_t(w >> 8));
        }
        return r;
    });
}

} // namespace gasecu::sim
