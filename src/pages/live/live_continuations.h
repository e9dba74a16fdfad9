#pragma once

namespace gasecu {

// Request codes of the live data page.
namespace codicevivo {
inline constexpr int Commutazione = 1300; // the changeover command 3B CE
} // namespace codicevivo

// What follows the live data page's writes.
void RegistroSeguitiVisualDati();

} // namespace gasecu
