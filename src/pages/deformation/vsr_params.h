#pragma once
// The VSR parameter set (block D3, table rows B5 0x70..0x73 and the simplified
// entry) in the map image, its change check and its table-row writes.
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <filesystem>

namespace gasecu {

// Fields of block D3 in wire order.
struct CampiVSR {
    Parametro& Flag() const { return ImmagineParametri.D3[0]; }
    Parametro& Giri(int i) const { return ImmagineParametri.D3[1 + i]; } // 0..7
    Parametro& DCInjGMax() const { return ImmagineParametri.D3[9]; }
    Parametro& MAP(int i) const { return ImmagineParametri.D3[10 + i]; } // 0..3
    Parametro& TonMinimo() const { return ImmagineParametri.D3[14]; }
    Parametro& GiriMinimi() const { return ImmagineParametri.D3[15]; }
    Parametro& Cella(int r, int c) const { return ImmagineParametri.TabellaVSR[r][c]; }
    Parametro& Semplificato(int i) const { return ImmagineParametri.VSRSemplificato[i]; }
};
inline constexpr CampiVSR VSR{};

// Flag word bits the page shows.
namespace bitvsr {
inline constexpr int Attiva = 0x01, TonFisso = 0x02, SmoothOff = 0x10, CompGas = 0x80;
}

namespace recordvsr {
inline constexpr int Semplificato = 3346, Flag = 3350, Giri = 3351, DCInjGMax = 3359, MAP = 3360, TonMinimo = 3364,
                     GiriMinimi = 3365, Tabella = 3366, Ultimo = 3397;
} // namespace recordvsr

// Configuration words of the VSR live display, from records 161 and 163: bit 3
// of the first chooses the duty-cycle divisor, bits 4 and 5 of the second tell
// which lambda probes are shown.
inline double ConfigImpiantoVSR = 0;
inline std::int32_t ConfigSensoreVSR = 0;
// The VSR page's part of the global reset: no configuration words loaded.
inline void AzzeroConfigurazioneVSR()
{
    ConfigImpiantoVSR = 0;
    ConfigSensoreVSR = 0;
}

// Loads records 161, 163 and 3346..3397 into the set, value and value as
// read. False, with nothing changed, when the file is missing, unreadable or
// too short.
bool LeggoParametriVSRDaFile(const std::filesystem::path& file);
// Writes records 3346..3397 (the file whole); the saved values become the
// values as read and the map is flagged as not yet saved. False on a missing
// file or an error (nothing marked then; errore tells why).
bool SalvoParametriVSRFileMappa(const std::filesystem::path& file, bool modoFile, QString* errore = nullptr);

// The flag word, the other values (the simplified ones too) only while the
// strategy flag word is not 0, and DCInjGMax.
bool ControlloModifichePagVSR();

// 3B B5 70+r and the row's eight cells in ECU units (percent x 128 / 100).
Bytes RigaB5VSR(int riga, Valori valori);
// Queues rows primaRiga..ultimaRiga from posizione (advanced past them);
// Invio::Avvio ends the list and starts the queue. Nothing while the link is down.
void PreparoRigheB5VSR(int codice, Valori valori, int& posizione, int primaRiga, int ultimaRiga, Invio invio);

} // namespace gasecu
