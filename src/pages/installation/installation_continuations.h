#pragma once
#include "pages/installation/installation_codes.h"

namespace gasecu {

// What follows the installation page's blocks and writes.
void RegistroSeguitiT_Impianto();

} // namespace gasecu
