#pragma once
// The transients page's parameters without its widgets: the read list, the
// write builders of its blocks, the change check, the memorised conditions and
// the map-image records.
#include "pages/transients/transients_continuations.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <QString>

#include <filesystem>

namespace gasecu {

// Tabs of the page (index in Cartelle); Tutte memorises or restores every tab.
namespace schedatr {
inline constexpr int Ritorno = 0, Freddo = 1, Transitori = 2, OpenLoop = 3, Anticipi = 4, Tutte = 99;
}

// Spark-advance tab available: one of the advance ECU types, software 9 or more.
bool TestAnticipi();
// The ECU type has the internal variator (SparkAdv above 0).
bool VariatoreInterno();

// Fills the read list with the entry reads (two passes) and sets its index to 0.
void PreparoListaLetturaTransitori();

// Write builders: the block's 0x3B message at queue entry `posizione` with the
// request code and a 2000 ms time-out, of the values chosen; Invio::Avvio ends
// the queue after it and starts it. Nothing is queued while the link is down;
// an entry outside the queue throws std::out_of_range.
void PreparoScritturaTranRil(int codice, Valori valori, int posizione, Invio invio);   // C9
void MandoParametriFreddo(int codice, Valori valori, int posizione, Invio invio);      // D7
void MandoParametriTransitorio(int codice, Valori valori, int posizione, Invio invio); // D8
void PreparoBloccoD1(int codice, Valori valori, int posizione, Invio invio);
void PreparoBloccoD2(int codice, Valori valori, int posizione, Invio invio);
// One B5 0x60+r message per advance-map row, from `posizione` on.
void PreparoRigheB5Transitori(int codice, Valori valori, int posizione, int primaRiga, int ultimaRiga, Invio invio);

// The data after 0x3B and the local id, as the builders queue them.
Bytes DatiBloccoC9(bool letti);
Bytes DatiBloccoD7(bool letti);
Bytes DatiBloccoD8(bool letti);
Bytes DatiBloccoD1(bool letti);
Bytes DatiBloccoD2(bool letti);
Bytes DatiRigaAnticipi(bool letti, int riga); // sub-id first

// True when a page parameter differs from its value as read.
bool ControlloModificheTransitorio();

// The write-back of the values read at entry (code 302), started with its last
// entry. False when nothing could be queued (link down).
bool PreparoRipristinoUscita();

// Value checks of each tab; the index of the first failing item, -1 when valid.
// Return to petrol: 0-7 fields 1-8, 8 field 9, 9 field 10.
int ControlloValoriRitorno();
// Cold start: 0-2 fields 1-3, 3 field 4, 4 field 5.
int ControlloValoriFreddo();
// Transients: 0 field 1, 1 field 3, 2 field 2, 3 field 4, 4 field 5, 5 field 6, 6 field 8.
int ControlloValoriTransitori();
// Open loop: 0-15 the curve (only with the strategy on), 16 field 18.
int ControlloValoriOL();
// Spark advance: 0, 1 fields 2 and 3 of D1, 2 the engine-speed axis, 3 the
// pressure axis, 4 the map.
int ControlloValoriAnticipi(bool d1, bool d2, bool mappa);

// Memorised conditions of a tab (0-4, or 99 for all): the snapshot becomes
// the value, and back.
void SalvoCondizione(int scheda);
void RipristinoValoriCondizione(int scheda);
// Queues the writes of a restored condition (code 301). False when nothing was queued.
bool PreparoScrittureCondizione(int scheda);

// Configuration word 161 of the map image (bit 3: injection on every
// revolution), for the gas duty cycle of the live block.
inline Parametro ParolaImpiantoTranRil;
inline void AzzeroParolaImpiantoTranRil() { ParolaImpiantoTranRil = {}; }

// The map image: loads every page parameter (all copies) and the read-only
// inputs. False when the file is missing or refused, or lacks some records
// (those keep their values).
bool LeggoParametriTranRilDaFile(const std::filesystem::path& file);
// Writes the page's records into the map image, whole or not at all; the
// copies as read follow only on success. errore gets the reason of a failure.
bool SalvoParametriTranRilSuFile(const std::filesystem::path& file, QString* errore = nullptr);

} // namespace gasecu
