#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

namespace gasecu {

// Reply handler of 51 (ECUReset confirmed): waits for the ECU to restart, then
// reconnects with the process code kept or moved to its next step.
Seguito GestiscoRispostaResetCentralina(const Bytes& dati);

// Ends the program: the message log and the serial port are closed first, then
// the window's own ending runs (or the event loop ends where there is none).
void TerminoProgramma();

} // namespace gasecu
