#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

#include <QString>

namespace gasecu {

// The 0x7B handler: hands the acknowledgement to the page row that takes it
// (params/continuations.h); the programming processes' own acknowledgements
// are the reprogramming engine's. Returns what the link does next when no row
// hands it that itself.
Seguito GestiscoRispostaScritturaParametri(const Bytes& risposta);

// True when date a is the same day as b or later, and when b is no valid month/day.
bool ConfrontoDate(const QString& a, const QString& b);
// The date record 3B 99 yH yL mm dd of "dd/mm/yyyy"; nothing when the year is out of range.
Bytes RecordDataProgrammazione(const QString& data);

// Which copy the tank page's last 3B B6 carried (true: Valore); the copy of the
// tank table into ECU memory that follows it on the newer ECU types carries the same.
inline bool CopiaSerbatoioInviata = true;
inline void AzzeroCopiaSerbatoioInviata() { CopiaSerbatoioInviata = true; }
// The data of that copy: address (constant 4 + 4), 14, the seven level points.
Bytes DatiCopiaSerbatoio(bool valore);

// Registers the 0x61 and 0x7B handlers of the parameter image with the link.
void RegistroGestoriParametri();

} // namespace gasecu
