#pragma once

namespace gasecu {

// What follows the installation page's blocks and writes.
void RegistroSeguitiT_Impianto();

} // namespace gasecu
