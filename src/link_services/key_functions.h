#pragma once
// The two seed-to-key variants of SecurityAccess: 4 bytes in, 4 bytes out.
// These are this program's own; a workshop whose ECUs answer another pair
// replaces the two functions below (the simulated ECU checks keys with them too).
// Header only and free of program state, so the simulator uses the very same code.
#include <QString>
#include <array>
#include <cstdint>

namespace gasecu {

using Seme = std::array<std::uint8_t, 4>;
using Chiave = std::array<std::uint8_t, 4>;

namespace chiavi_detail {
inline std::uint32_t parola(const Seme& s)
{
    return (std::uint32_t(s[0]) << 24) | (std::uint32_t(s[1]) << 16) | (std::uint32_t(s[2]) << 8) | s[3];
}
inline Chiave byte(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
inline std::uint32_t ruoto(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
} // namespace chiavi_detail

// Variant of the ECU type "C31MY07".
inline Chiave ChiaveC31MY07(const Seme& seme)
{
    using namespace chiavi_detail;
    std::uint32_t v = parola(seme) ^ 0x5A3C96E1u;
    v = ruoto(v, 7) + 0x1B873593u;
    v ^= v >> 13;
    return byte(v);
}

// Variant of every other ECU type (and of no type yet).
inline Chiave ChiaveStandard(const Seme& seme)
{
    using namespace chiavi_detail;
    std::uint32_t v = parola(seme);
    for (int i = 0; i < 3; ++i)
        v = ruoto(v ^ 0xC2B2AE35u, 11) + 0x27D4EB2Fu * std::uint32_t(i + 1);
    return byte(v);
}

// The C31MY07 variant or the standard one (the family's row says which:
// CapacitaFamiglia::ChiaveMY07).
inline Chiave CalcoloChiave(const Seme& seme, bool varianteMY07)
{
    return varianteMY07 ? ChiaveC31MY07(seme) : ChiaveStandard(seme);
}

} // namespace gasecu
