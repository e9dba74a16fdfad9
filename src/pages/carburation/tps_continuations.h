#pragma once

namespace gasecu {

// What follows the carburation page's blocks and writes.
void RegistroSeguitiT_TPS();

} // namespace gasecu
