#pragma once
#include "pages/changeover/changeover_codes.h"

namespace gasecu {

// What follows the blocks and writes of the changeover, actuator test and tank pages.
void RegistroSeguitiCommutazione();
void RegistroSeguitiTestAttuatori();
void RegistroSeguitiSerbatoio();

} // namespace gasecu
