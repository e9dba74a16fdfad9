#pragma once
// The installation blocks C5, B4 and C6: their write builders and the tests of
// what changed on the page.
#include "params/write_queue.h"
#include "platform/serial_port.h"

namespace gasecu::impianto {

// Request codes of the page: its reads and its writes.
inline constexpr int CodiceLettura = 420;
inline constexpr int CodiceScrittura = 421;

// The data parts after 3B and the local id; valoriLetti takes each record's
// ValoreLetto (the values read at page entry) instead of its Valore.
Bytes DatiBloccoC5(bool valoriLetti);
Bytes DatiBloccoB4(bool valoriLetti);
Bytes DatiBloccoC6(bool valoriLetti);

// Each fills the write queue's entry `posizione` (time-out 2000 ms, the next entry
// ends the queue) and, with Invio::Avvio, starts the queue from entry 0.
void PreparoScritturaImpiantoB4(Valori valori, int posizione, Invio invio, int codice);
void PreparoScritturaImpiantoC5(Valori valori, int posizione, Invio invio, int codice);
void PreparoScritturaIniettori(Valori valori, int posizione, Invio invio, int codice);

// Some installation parameter differs from its value as read.
bool VerificoVariazioniImpianto();
// The engine data (cylinders, displacement) changed.
bool ControlloModificheImpianto();

} // namespace gasecu::impianto
