#pragma once
// The fixed-layout blocks of the two calibration pages: engine and injection
// values (A8) and the conditions for running on gas (A9).
#include "params/records.h"
#include "platform/serial_port.h"

namespace gasecu {

// The four thresholds block A9 carries, 2 bytes each on the wire.
struct SoglieGasT {
    Parametro SogliaTemperaturaAcqua;
    Parametro SogliaTempoAccensione;
    Parametro SogliaDeltaPressione;
    Parametro SogliaTemperaturaGas;
    SoglieGasT();
};
inline SoglieGasT SoglieGas;
inline void AzzeroSoglieGas() { SoglieGas = {}; }

// Decode a 0x61 0xA8 / 0x61 0xA9 reply into sample 0; a channel the list
// does not carry is skipped, a field past the reply's end reads the bytes present.
void InterpretoBloccoAcquisizione(const Bytes& risposta);
void InterpretoBloccoAcquisizioneTemperature(const Bytes& risposta);

// The coolant bar in tenths of a degree: its scale runs from -40 °C to the
// changeover threshold, so that the bar fills as far as the temperature's share
// of that way (QUOTATEMPACQUA) while its value and text are the temperature.
struct ScalaAcqua {
    int minimo, massimo, valore;
};
ScalaAcqua ScalaTemperaturaAcqua();

} // namespace gasecu
