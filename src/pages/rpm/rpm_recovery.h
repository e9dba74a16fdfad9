#pragma once
// The RPM-signal and sensor calibration pages' rows of the recovery (page
// codes 11 to 13, request codes 520..559 and 750..751).
namespace gasecu {
void RegistroRecuperoPagineGiri();
}
