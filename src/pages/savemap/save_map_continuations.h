#pragma once

namespace gasecu {

// Request codes of the save-map page.
namespace codicesalvaowl {
inline constexpr int Reset = 625; // 3B CE on leaving without saving, then 11 01
} // namespace codicesalvaowl

// What follows the save-map page's blocks and writes.
void RegistroSeguitiSalvaOWL();

} // namespace gasecu
