#pragma once

namespace gasecu {

// What follows the save-map page's blocks and writes.
void RegistroSeguitiSalvaOWL();

} // namespace gasecu
