#pragma once

namespace gasecu {

// Request codes of the installation page.
namespace codiceimpianto {
inline constexpr int Lettura = 420;  // B4, C5, C6, CC, D0 and DB
inline constexpr int Chiusura = 421; // the writes that close the page
} // namespace codiceimpianto

// What follows the installation page's blocks and writes.
void RegistroSeguitiT_Impianto();

} // namespace gasecu
