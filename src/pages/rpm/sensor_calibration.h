#pragma once
// The two-point calibrations of the MAP sensor (block D9) and of the petrol
// pressure sensor (block DA): the block, gain and offset, the change test and
// the records in the map image. One description per sensor holds what differs.
#include "params/records.h"
#include "platform/serial_port.h"
#include "shell/pages.h"

#include <filesystem>

namespace gasecu {

enum class Sensore { MAP, PressBenz };

// Fields of a calibration block, numbered from 1 in wire order.
namespace tar {
enum : int { OffsetC = 1, Amplificazione, OffsetF, Config163, Config164, Config161, ElMinimo, FisMinimo, ElSpento, FisSpento };
}

struct DescrizioneSensore {
    Sensore sensore;
    Pagina pagina;
    std::uint8_t idLocale;
    int codiceLettura, codiceScrittura;
    int recordOffsetC;  // OffsetC, Amplificazione, OffsetF follow it
    int recordElettrico; // ElMinimo, ElSpento, FisMinimo, FisSpento follow it
    double fisMinimoPredefinito, fisSpentoPredefinito;
};
const DescrizioneSensore& Descrizione(Sensore s);

Parametro& CampoTaratura(Sensore s, int campo);
// The engine speeds of the two captures (petrol pressure on DJX ECUs, map image only).
inline Parametro GiriMinimo, GiriSpento;
inline void AzzeroGiriSensore()
{
    GiriMinimo = {};
    GiriSpento = {};
}

// The petrol pressure of a DJX ECU is shown in bar with one decimal and carried in tenths.
bool TaraturaInDecimi(Sensore s);
// The defaults of physical points read as 0 (after the scaling of a DJX ECU).
double FisicoPredefinito(Sensore s, bool minimo);
// The calibration can be done: D9 bits 1 and 5 of Config164, DA bit 3 of Config163.
bool TaraturaDisponibile(Sensore s);

enum class EsitoCalcolo { Calcolato, PuntiUguali, FuoriCampo };
// Gain and offset from the two points: OffsetC 0, Amplificazione = dF/dE * 1024,
// OffsetF through the second point. Equal electrical points, or a result a
// 16-bit field cannot carry, leave the three fields as they were.
EsitoCalcolo CalcoloGuadagnoOffset(Sensore s);
bool ControlloModificheTaratura(Sensore s);

// The 17 data bytes after the local id.
Bytes DatiBloccoTaratura(Sensore s);
// Queues 3B D9 / 3B DA at entry 0 under the sensor's write code and starts the queue.
void MandoTaratura(Sensore s);

// The map image: false when the file is missing or refused (nothing changes).
// The MAP loader also returns the OBD communication type of record 3075.
bool CaricoTaraturaDaFile(Sensore s, const std::filesystem::path& file, int* tipoComOBD = nullptr);
// Writes the records, marks the fields saved and the maps unsaved; false (with
// the reason) when the file is missing, refused or cannot be written.
bool SalvoTaraturaSuFile(Sensore s, const std::filesystem::path& file, QString* errore = nullptr);

} // namespace gasecu
