#pragma once
// The P1 / gas-temperature sensor chosen in block C5 (field 19): its pressure
// values, gas-temperature curve and differential bit, from the sensor database.

namespace gasecu {

// Loads the data of the sensor whose code C5 holds into the current values
// only, so that where they differ from the ECU's they stand as a change.
// Fields the database does not hold for that sensor stay as they are.
void ApplicoDatiSensoreP1TGAS();

} // namespace gasecu
