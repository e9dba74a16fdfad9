#pragma once

namespace gasecu {

// Request codes of the carburation page.
namespace codicetps {
inline constexpr int Lettura = 290; // CC, C0, CD and D0 in the write queue
} // namespace codicetps

// What follows the carburation page's blocks and writes.
void RegistroSeguitiT_TPS();

} // namespace gasecu
