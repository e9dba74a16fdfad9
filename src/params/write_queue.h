#pragma once
// The one way a page queues requests: entries put in order into one of the
// link's request lists (CodaRichieste, link/scheduler.h; the write queue
// unless told otherwise), the end mark after the last, and the first handed
// to the send tick. Pages never fill a list's entries or spell a 0x3B frame
// themselves.
#include "link/scheduler.h"
#include "link/wire.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <vector>

namespace gasecu {

// Which values a block write sends: those on the page, or those as read from the ECU.
enum class Valori { Correnti, Letti };
// Whether a builder starts the queue after its entries or only fills them.
enum class Invio { Avvio, SoloCoda };

// 3B B5, one row of an ECU table (a deformation map, the advance map, the VSR
// table) chosen by its sub-id: each cell a 16-bit word, low byte first, a
// negative one in two's complement.
Bytes RichiestaRigaMappa(std::uint8_t sottoId, const std::vector<double>& celle);

} // namespace gasecu
