#pragma once

namespace gasecu {

// What follows the blocks and writes of the deformation and VSR pages.
void RegistroSeguitiDeformazione();
void RegistroSeguitiPagVSR();

} // namespace gasecu
