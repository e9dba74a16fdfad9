#pragma once
// The carburation records (blocks CC, D0 and C0) as the carburation page uses
// them: names for their fields, their map-image records, and the change test.
#include "params/records.h"

#include <QString>

#include <filesystem>

namespace gasecu::tps {

// Fields of the parameter image by their role (D0's read layout; CC shares
// its first three with D0's fields 9, 7 and 8).
inline Parametro& M() { return ImmagineParametri.ParametriD0[1]; }
inline Parametro& Q() { return ImmagineParametri.ParametriD0[2]; }
inline Parametro& TOnMinGas() { return ImmagineParametri.ParametriD0[3]; }
inline Parametro& Parametro166() { return ImmagineParametri.ParametriD0[4]; }
inline Parametro& NumeroCilindri() { return ImmagineParametri.ParametriD0[5]; }
inline Parametro& Kd() { return ImmagineParametri.ParametriD0[10]; }
inline Parametro& Tb0() { return ImmagineParametri.ParametriD0[11]; }
inline Parametro& MAP0() { return ImmagineParametri.ParametriD0[12]; }
inline Parametro& TOnMinCutOff() { return ImmagineParametri.ParametriD0[13]; }
inline Parametro& Config317() { return ImmagineParametri.ParametriD0[14]; }
inline Parametro& Config161() { return ImmagineParametri.ParametriCC[1]; }
inline Parametro& Config163() { return ImmagineParametri.ParametriCC[2]; }
inline Parametro& Config164() { return ImmagineParametri.ParametriCC[3]; }
inline Parametro& C1() { return ImmagineParametri.ParametriCC[4]; }
inline Parametro& C2() { return ImmagineParametri.ParametriCC[5]; }
inline Parametro& MAPMax() { return ImmagineParametri.ParametriCC[6]; }
inline Parametro& TONMax() { return ImmagineParametri.ParametriCC[7]; }
// Calibration-mode bytes 1..3 of block C0 (the value as read is the copy kept at entry).
inline Parametro& ModoC0(int byte) { return ImmagineParametri.ParametriC0[byte]; }

// A value in a display format with the locale's decimal separator ("" shows a whole number).
QString TestoValore(double x, const QString& formato);
inline QString TestoValore(const Parametro& p) { return TestoValore(p.Valore, p.Formato); }

// Cylinders as an index bound, 0..8 whatever the ECU sent.
int Cilindri();

// The initial correction a flag word of record 161 asks for: -20 % or none.
double CorrezioneInizialeDaConfig(int config161);

// Loads the records into values and values as read; false, with nothing
// changed, when the file is missing, corrupt or too short.
bool LeggoParametriTPSDaFile(const std::filesystem::path& file);
// Saves the page's records into the image (written whole); the saved values
// become the values as read. True when nothing was to be done (no file) or
// the file was written; false, with the file and the records unchanged, on an error.
bool SalvoParametriTPSSuFile(const std::filesystem::path& file);
// True when a record the page writes was changed since it was read.
bool VerificoVariazioniTPS();

} // namespace gasecu::tps
