#pragma once
#include "params/write_queue.h"
#include "platform/serial_port.h"

namespace gasecu {

// Shared 0x3B write builders. Each fills the write queue's entry `indice` (0..119)
// with the block's fields (Valore, or ValoreLetto for a write-back of the values
// read), time-out 2000 ms; an out-of-range entry throws std::out_of_range.
// Invio::Avvio ends the queue after the entry and starts it from entry 0.

// 3B CC; the entry after it is marked as the end even when the queue is not started.
void PreparoScritturaBloccoCC(Valori valori, int indice, Invio invio, int codice);
// 3B D0 (22 data bytes), the same way.
void MandoGuadagnoOffsetIniezione(Valori valori, int indice, Invio invio, int codice);
// 3B DB and 3B D3. Nothing is queued while the link is down.
void PreparoBloccoDB(int codice, Valori valori, int voce, Invio invio);
void PreparoBloccoD3(int codice, Valori valori, int voce, Invio invio);

// The data parts alone, as the builders queue them.
// 3B B7: writes the bytes at a memory address (low byte first).
Bytes RichiestaScritturaMemoria(double indirizzo, const Bytes& dati);
Bytes DatiBloccoCC(bool usaCorrente);
Bytes DatiBloccoD0(bool usaCorrente);
Bytes DatiBloccoDB(bool usaValore);
Bytes DatiBloccoD3(bool usaValore);

} // namespace gasecu
