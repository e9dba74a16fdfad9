#pragma once

namespace gasecu {

// What follows the blocks and writes of the changeover, actuator test and tank pages.
void RegistroSeguitiCommutazione();
void RegistroSeguitiTestAttuatori();
void RegistroSeguitiSerbatoio();

} // namespace gasecu
