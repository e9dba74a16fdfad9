#pragma once

namespace gasecu {

// What follows the ECU information page's writes.
void RegistroSeguitiVisInf();

} // namespace gasecu
