#pragma once

namespace gasecu {

// Request codes of the ECU information page.
namespace codicevisinf {
inline constexpr int Scrittura = 1200; // 3B 9B and 3B 9C
} // namespace codicevisinf

// What follows the ECU information page's writes.
void RegistroSeguitiVisInf();

} // namespace gasecu
