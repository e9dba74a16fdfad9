#pragma once
// The probe block BA as the lambda-probe page sees it: its records by name,
// the change test and the block's records in the map image.
#include "params/records.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <utility>

namespace gasecu::lambda {

inline constexpr int Sonde = 2;

// Block-wide records.
Parametro& AbilitazioneSonde(); // bit 4 probe 0 enabled, bit 5 probe 1
Parametro& ComuneA();           // kept and compared
Parametro& ComuneB();           // kept, never compared
// Records of probe p (0 or 1; anything else throws std::out_of_range).
Parametro& OpzioniSonda(int p); // bit 0 current, 1 single-ended, 2 emulated, 3 inverted
Parametro& LambdaMin(int p);
Parametro& LambdaMax(int p);
Parametro& SogliaInf(int p);
Parametro& SogliaSup(int p);

inline constexpr int BitAbilitazione(int p) { return p == 0 ? 0x10 : 0x20; }
bool Abilitata(int p);
void AbilitoSonda(int p, bool abilitata);

// Probe p's part of the block differs from what was read. Outside the RVM
// edition the emulation bit does not count.
bool ControlloModificheLambda(int p, bool rvm);

// The diagnostic code of probe p's diagnosis: P1130 (entry 3) or P1150 (entry 5).
inline constexpr int CodiceDiagnosiSonda(int p) { return p == 1 ? 5 : 3; }
// Probe p's diagnosis box has just been cleared: nothing when the table lets
// the fitter switch the code off, otherwise the code's default enable state,
// which the box goes back to.
std::optional<bool> DiagnosiImposta(int p);

// What the diagnostic table says of code `indice`: its lowest software version
// and whether the ECU type foresees it; nothing outside the table.
std::optional<std::pair<int, bool>> RequisitoCodice(int indice);

// Loads the block's records from the map image (values and values as read
// alike). False when the file is missing or refused; a refused file changes nothing.
bool LeggoParametriLambdaDaFile(const std::filesystem::path& file);
// Writes records 163 and 260..270 (not 162 and 164) back into the map image,
// switching a probe's diagnosis off where its flag says so, then clears bit 6
// of the enable word in memory. A missing file is left alone (true); false
// with the reason when the file cannot be read or written, the file and the
// records then unchanged.
bool SalvoParametriLambdaSuFile(const std::filesystem::path& file, bool correggiSonda0, bool correggiSonda1,
                                QString* errore = nullptr);

} // namespace gasecu::lambda
