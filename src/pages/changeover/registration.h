#pragma once

namespace gasecu {

// The actuator test page, its 0x70 handler and its recovery rows.
void RegistroPaginaTestAttuatori();
// The changeover page and its recovery rows.
void RegistroPaginaCommutazione();
// The tank-level page and its recovery rows.
void RegistroPaginaSerbatoio();

} // namespace gasecu
