#pragma once
// The request codes of the deformation and VSR pages, which their recovery rows
// and their block and write continuations test alike.

namespace gasecu {

// Request codes of the deformation page.
namespace codicedeformazione {
inline constexpr int Assi = 230;         // the maps' axes
inline constexpr int Lettura = 231;      // maps and probes
inline constexpr int Commutazione = 232; // the changeover command 3B CE
inline constexpr int Mappe = 235;        // 3B B5 of the deformed maps
inline constexpr int Sonde = 236;        // 3B BA of the probes
inline constexpr int Chiusura = 237;     // either write, then the page closes
} // namespace codicedeformazione

// Request codes of the VSR page.
namespace codicevsr {
inline constexpr int Lettura = 350;
inline constexpr int Scrittura = 351;    // the values written become the copy
inline constexpr int Chiusura = 352;     // write, then the page closes
inline constexpr int Commutazione = 399; // the changeover command 3B CE
} // namespace codicevsr

} // namespace gasecu
