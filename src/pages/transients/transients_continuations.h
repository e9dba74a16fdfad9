#pragma once

namespace gasecu {

// What follows the transients page's blocks and writes.
void RegistroSeguitiTranRil();

} // namespace gasecu
