/*
 * Keeps four counters in one shared object, writes them into the identification reply and zeroes
 * them in pairs on request. The service callbacks and the caller share ownership, so a value set
 * by the caller shows in the next reply.
 */
#include "sim/sim_counters.h"

namespace gasecu::sim {

namespace {

// Big-endian, only where the reply is long enough to carry the field (1-based position).
void scrivo(Bytes& r, std::size_t pos, std::uint32_t v, int byte)
{
    if (r.size() < pos - 1 + std::size_t(byte))
        return;
    // The highest byte goes first: 0x0102 in two bytes becomes 01 02.
    for (int i = 0; i < byte; ++i)
        r[pos - 1 + std::size_t(i)] = std::uint8_t(v >> (8 * (byte - 1 - i)));
}

} // namespace

std::shared_ptr<ContatoriEcu> InstalloContatori(SimEcu& ecu, const EcuModel& modello)
{
    auto stato = std::make_shared<ContatoriEcu>();
    // The model is captured by copy, so the caller's modello may go away afterwards.
    ecu.setService(0x1A, 0x80, [stato, modello](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        Bytes r = IdentificationReply(modello);
        // The fields lie end to end from 89 to 100; a reply of 98 bytes would carry the first
        // three.
        scrivo(r, 89, stato->minuti1, 4);
        scrivo(r, 93, stato->minuti2, 4);
        scrivo(r, 97, stato->contatore3, 2);
        scrivo(r, 99, stato->contatore4, 2);
        return r;
    });
    ecu.setService(0x3B, 0x9C, [stato](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        stato->minuti1 = stato->minuti2 = 0;
        stato->azzeramenti.push_back(0x9C);
        return Bytes{0x7B, 0x9C};
    });
    ecu.setService(0x3B, 0x9B, [stato](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        stato->contatore3 = stato->contatore4 = 0;
        stato->azzeramenti.push_back(0x9B);
        return Bytes{0x7B, 0x9B};
    });
    return stato;
}

} // namespace gasecu::sim
