#pragma once
// The changeover table of block C3 (ImmagineParametri.TabellaCommutazione, in
// display units) on the wire and in the map image, and the two D3 fields the
// changeover page edits.
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <QString>

#include <filesystem>

namespace gasecu {

inline constexpr int RigheCommutazione = 26;
// Row 23 is the LED option word: a bit set, not a signed number.
inline constexpr int RigaOpzioniLed = 23;

// The D3 fields of the gas-shortage compensation.
Parametro& FlagVSR();
Parametro& DCInjGMax();

// A display value of row `riga` as the ECU's raw number (the tick rows give a
// whole number; the others are not rounded).
double ConvertoInGrezzoCommutazione(double x, int riga);
// A raw row value (after the sign step) in display units, rounded to the row's format.
double ValoreCommutazioneDaGrezzo(double grezzo, int riga);

// The data of 3B C3: rows 0..IndiceMassimoCommutazione, 2 bytes each, low byte first.
Bytes DatiBloccoC3(Valori valori);
// Puts 3B C3 into the write queue's entry `posizione`; Invio::Avvio ends the queue
// after it and starts it. Nothing while the link is down.
void MandoParametriCommutazione(int codice, Valori valori, int posizione, Invio invio);

// Record of row i in the map image.
int RecordCommutazione(int riga);
// Records of the two D3 fields.
inline constexpr int RecordFlagVSR = 3350, RecordDCInjGMax = 3359;

// The 26 rows from the map image (values and every copy). False when the file
// is missing, is no map image, or lacks a record (rows read before stay).
bool CaricoCommutazioneDaFile(const std::filesystem::path& file);
// FlagVSR and DCInjGMax from the map image (value and value as read).
bool LeggoCompensazioneDaFile(const std::filesystem::path& file);
// Rows 0..IndiceMassimoCommutazione (and, with vsr, the two D3 fields) into the
// map image; they become the values as read. A missing file saves nothing and
// succeeds; a file that cannot be read or written fails with nothing changed.
bool SalvoCommutazioneSuFile(const std::filesystem::path& file, bool vsr, QString* errore = nullptr);

} // namespace gasecu
