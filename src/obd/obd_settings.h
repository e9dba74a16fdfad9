#pragma once
// The relay's settings in the map image and in the ECU: loading and saving
// their records, the change test, the 3B E0 and 3B DE builders, the default
// PID list and the support test of one channel.
#include "obd/obd_state.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <filesystem>

namespace gasecu {

// TipoComOBD as the program holds it: 0, 15 or 16, else -1.
inline int TipoComNormalizzato(int t) { return t == 0 || t == 15 || t == 16 ? t : -1; }

// Clears the settings, then takes them from the map image when it is there
// (a file that is not a whole map image is refused and leaves them cleared).
void LeggoParametriOBDMappa(const std::filesystem::path& file);
// Writes the settings into the map image (one whole-file write); with
// abilitoAriaOBD also the intake-air switch of record 190, the rpm break points
// and the open-loop corrections of the fuel from the sensor database. False when nothing could
// be written (no file, a refused file, a failed write).
bool SalvoParametriOBDMappa(const std::filesystem::path& file, bool abilitoAriaOBD, bool modalitaFile = false);
// The settings differ from the values as read.
bool ControlloModificheParOBD();

// 3B E0 and 3B DE of the current values or of the values as read.
Bytes MessaggioTipoComOBD(Valori valori);
Bytes MessaggioElencoPIDOBD(Valori valori);
Bytes MessaggioElencoPID(const ElencoPIDT& elenco);
// Queue slot posizione := the write, code codice, 2000 ms; the next slot ends
// the queue. Invio::Avvio starts the queue at slot 0 (100 ms interval).
void MandoTipoComOBD(Valori valori, int posizione, int codice, Invio invio);
void MandoElencoPIDOBD(Valori valori, int posizione, int codice, Invio invio);

// The supported, handled, default PIDs on a channel into ElencoPIDNuovo (at
// most 16); bit value 2 of FlagOBDMappa follows the intake-air channel.
void PreparoElencoPIDDefault();
// 1 when the first PID shown on the channel is handled and its bit is set.
int ControlloPIDSupportato(const Bytes& risposta, int canale);

} // namespace gasecu
