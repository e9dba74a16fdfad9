#pragma once
#include "params/write_queue.h"
#include "platform/serial_port.h"

namespace gasecu {

// The 13 data bytes of the probe block BA for probe `sonda` (0 or 1): the
// block-wide bytes, then that probe's options and four signed values, low byte
// first. valoriLetti takes the values as read instead of the current ones.
Bytes DatiBloccoLambda(int sonda, bool valoriLetti);

// Queues 3B BA for both probes (the ECU expects both, whichever it supports) at
// the write queue's entries inizio and inizio + 1, time-out 2000 ms, state codice,
// and ends the queue after them. Invio::Avvio then starts the queue from entry 0.
// An entry outside the queue throws std::out_of_range.
void PreparoScritturaLambda(Valori valori, int inizio, Invio invio, int codice);

} // namespace gasecu
