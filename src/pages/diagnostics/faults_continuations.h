#pragma once

namespace gasecu {

// What follows the fault-code page's blocks and writes.
void RegistroSeguitiDiagnostica();

} // namespace gasecu
