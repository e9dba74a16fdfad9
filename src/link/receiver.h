#pragma once
// What arrives on the port: the echo cut out, one reply taken per receive
// event, and handed to its handler.
#include "link/request.h"
#include "platform/serial_port.h"

namespace gasecu {

// Largest receive buffer kept; older bytes go first.
inline constexpr std::size_t MassimoBufferRicezione = 4096;

// The port's receive event: appends what is waiting, then AnalizzoRicezione.
void RicevoDallaPorta();
// Drops the echo, cuts one reply frame out of BufferRicezione and dispatches it.
void AnalizzoRicezione();
// Hands a reply's data part to its handler (the service id is dati[0]).
void SmistoRisposta(const Bytes& dati);

// The link's own reply handlers.
Seguito GestiscoRispostaTesterPresent(const Bytes& dati);
Seguito GestiscoRispostaComunicazione(const Bytes& dati);

} // namespace gasecu
