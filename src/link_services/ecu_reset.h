#pragma once
#include "platform/serial_port.h"

namespace gasecu {

// Reply handler of 51 (ECUReset confirmed): waits for the ECU to restart, then
// reconnects with the process code kept or moved to its next step.
void GestiscoRispostaResetCentralina(const Bytes& dati);

} // namespace gasecu
