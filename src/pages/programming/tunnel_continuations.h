#pragma once

namespace gasecu {

// What follows the blocks and writes of the start and end pages of the programming.
void RegistroSeguitiTunnel();

} // namespace gasecu
