#pragma once

namespace gasecu {

// What follows the end page of the programming writes.
void RegistroSeguitiTunnel();

} // namespace gasecu
