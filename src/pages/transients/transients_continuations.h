#pragma once
#include "pages/transients/transients_codes.h"

namespace gasecu {

// What follows the transients page's blocks and writes.
void RegistroSeguitiTranRil();

} // namespace gasecu
