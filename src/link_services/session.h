#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

namespace gasecu {

// Reply handler of 50 (StartDiagnosticSession accepted): the working rate, then the page's job.
Seguito GestiscoRispostaAvvioSessione(const Bytes& dati);

// Registers the session's and the identification's reply handlers (0x50, 0x5A). Idempotent.
void RegistroGestoriSessione();

} // namespace gasecu
