#pragma once
// The tank-level calibration table (ImmagineParametri.TabellaSerbatoio and the
// B6 words): the calibration line, the sensor types, the default sets, block B6
// as the tool writes it and the table's records in the map image.
#include "params/records.h"
#include "platform/serial_port.h"

#include <QString>

#include <filesystem>

namespace gasecu {

// The B6 words after the seven points.
Parametro& TempoSerbatoio();
Parametro& ConfigSensoreSerbatoio();   // bit 1: electronic or optical sensor
Parametro& ConfigAggiuntivaSerbatoio();
Parametro& ConfigImpiantoSerbatoio();  // bit 1: CNG installation; bits 2 and 4: full at 80 %
// Held in the map image only.
struct SensoreSerbatoioT {
    Parametro Tipo;   // 0 resistive or Hall, 1 electronic (mV), 2 optical
    Parametro CoeffA;
    Parametro CoeffB;
};
inline SensoreSerbatoioT SensoreSerbatoio;
// The tank page's part of the global reset: no sensor chosen.
inline void AzzeroSensoreSerbatoio() { SensoreSerbatoio = {}; }

// Percent level of a sensor value along the line; 0 when it cannot be.
double ConvertoLivelloInPercentuale(double elettrico);

// The sensor option the table stands for, and the settings of an option.
int OpzioneSensoreSerbatoio();
void ApplicoSensoreSerbatoio(int opzione);
// The default set the table calls for (0 LPG, 1 CNG, 2 CNG optical).
int SetPredefinitoSerbatoio();
// The built-in values of a set, then the non-Null columns of its SERBATOIO
// row when the sensor database is open. Returns true when a row was found.
bool ApplicoSetPredefinitoSerbatoio(int set);
// Electric values of points 2..6 from their percents.
void RicalcoloElettriciSerbatoio();

// The 18 data bytes of 3B B6: valore the current values, else those as read.
Bytes DatiBloccoB6(bool valore);

// The whole table from the map image; false on a missing file or record.
bool LeggoParametriSerbatoioDaFile(const std::filesystem::path& file, bool modoFile);
// The table into the map image; its values become the values as read. A missing
// file saves nothing and succeeds; a failed write changes nothing and fails.
bool SalvoParametriSerbatoioSuFile(const std::filesystem::path& file, QString* errore = nullptr);

} // namespace gasecu
