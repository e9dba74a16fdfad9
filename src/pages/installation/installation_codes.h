#pragma once
// The request codes of the installation page, which their recovery rows and
// their block and write continuations test alike.

namespace gasecu {

// Request codes of the installation page.
namespace codiceimpianto {
inline constexpr int Lettura = 420;  // B4, C5, C6, CC, D0 and DB
inline constexpr int Chiusura = 421; // the writes that close the page
} // namespace codiceimpianto

} // namespace gasecu
