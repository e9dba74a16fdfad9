#pragma once
// The two probes' deformation banks in the map image, their change check and
// their B5 row writes.
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <QString>

#include <filesystem>

namespace gasecu {

// Map-image records of the banks (record n is the word at 0xE0000 + 2(n-1)).
namespace recorddef {
inline constexpr int Giri = 993;      // + i, 17 engine-speed breakpoints
inline constexpr int MAP = 1010;      // + i, 17 pressure breakpoints
inline constexpr int Flag = 260;      // + 6p
inline constexpr int MappaAnt = 1027; // + 512p + 16r + c
inline constexpr int MappaRit = 1283; // + 512p + 16r + c
inline constexpr int Ultimo = 2050;
} // namespace recorddef

// Loads axes, mid-points, flag words and both maps of both probes. False, with
// nothing changed, when the file is missing, unreadable or too short.
bool LeggoParametriDeformazioneDaFile(const std::filesystem::path& file);

enum class EsitoSalvataggioMappe { Salvato, FileAssente, Errore };
// Writes flag words and maps of both probes (the file whole, never half), then
// marks them saved and flags the map as not yet saved to the ECU's file. On an
// error nothing is marked and errore tells why.
EsitoSalvataggioMappe SalvoMappeDeformazione(const std::filesystem::path& file, bool modoFile,
                                            QString* errore = nullptr);

// A flag word or a cell of either map of either probe differs from its value as read.
bool ControlloModificheDeformazione();

// Sub-identifier of a map row: probe 1 adds 0x40, the MappaRit rows 0x10.
int SottoIdDeformazione(int sonda, bool ant, int riga);
// 3B B5 sub-id and the 16 cells, each 2 bytes least significant first.
Bytes RigaB5Deformazione(int sottoId, const double (&celle)[16]);
Bytes RigaB5Deformazione(int sonda, bool ant, int riga, bool valoriLetti);

// Which values MandoParametriDeformazione sends; any other mode queues no row.
namespace mododeformazione {
inline constexpr int Correnti = 0, Letti = 1;
}

// Queues the 64 rows of both maps of both probes from posizione and ends the
// list after them; Invio::Avvio starts the queue from entry 0, while
// Invio::SoloCoda leaves the queue index after the last row for the writes that
// follow. posizione ends after the last row.
void MandoParametriDeformazione(int modo, int& posizione, Invio invio, int codice);

} // namespace gasecu
