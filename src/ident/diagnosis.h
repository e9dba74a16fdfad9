#pragma once
#include "platform/serial_port.h"

namespace gasecu {

inline int ConteggioErrori = -1;
inline int ConteggioErroriPrecedente = -1;
inline bool DiagnosiBloccata = false;

// The diagnosis indicator from a reply whose byte 2 is the ECU's fault count.
void AggiornoSegnalazioneDiagnosi(const Bytes& dati);
// Once the ECU is identified: the keep-alive answered while it was not.
void RivedoSegnalazioneDiagnosi();
// Both counts -1: the next count repaints the indicator.
void AzzeroConteggiDiagnosi();
// Before a fault-code read or ECU reset reply: the block flag is cleared and
// the next count repaints.
void AzzeroIndicatoreDiagnosi();

} // namespace gasecu
