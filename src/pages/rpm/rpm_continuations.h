#pragma once

namespace gasecu {

// What follows the blocks and writes of the RPM-signal page and of the two
// sensor calibration pages (MAP, petrol pressure).
void RegistroSeguitiT_Giri();
void RegistroSeguitiTaraturaSensori();

} // namespace gasecu
