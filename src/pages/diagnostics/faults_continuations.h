#pragma once

namespace gasecu {

// Request codes of the fault-code page.
namespace codicediagnostica {
inline constexpr int Lettura = 700; // C5
}

// What follows the fault-code page's blocks and writes.
void RegistroSeguitiDiagnostica();

} // namespace gasecu
