#pragma once
#include "platform/serial_port.h"

namespace gasecu {

// Shared 0x3B write builders. Each fills CodaScrittura entry `indice` (0..119)
// with the block's fields (Valore, or ValoreLetto for a write-back of the values
// read), time-out 2000 ms; an out-of-range entry throws std::out_of_range.

// 3B CC; with nonAvviare false it ends the queue after the entry and starts it from entry 0.
void PreparoScritturaBloccoCC(bool usaCorrente, int indice, bool nonAvviare, int codice);
// 3B D0 (22 data bytes).
void MandoGuadagnoOffsetIniezione(bool usaCorrente, int indice, bool nonAvviare, int codice);
// 3B DB and 3B D3: cheMando 0 sends Valore, anything else ValoreLetto; invio non-zero
// ends and starts the queue. Nothing is queued while the link is down.
void PreparoBloccoDB(int codM, int cheMando, int punt, int invio);
void PreparoBloccoD3(int codM, int cheMando, int punt, int invio);

// The data parts alone, as the builders queue them.
// 3B B7: writes the bytes at a memory address (low byte first).
Bytes RichiestaScritturaMemoria(double indirizzo, const Bytes& dati);
Bytes DatiBloccoCC(bool usaCorrente);
Bytes DatiBloccoD0(bool usaCorrente);
Bytes DatiBloccoDB(bool usaValore);
Bytes DatiBloccoD3(bool usaValore);

} // namespace gasecu
