#pragma once
// Conversions between the ECU's units of the diagnostic calibration (converter
// counts, 200 ms steps, a sensor's raw physical value) and the units shown.
// Inputs that give no finite result (overflow, division by zero) return 0.

namespace gasecu {

double ConvertoSecondiInPassi(double secondi);
double ConvertoPassiInSecondi(double passi);
double ConvertoMillivoltInPunti(double millivolt);
double ConvertoPuntiInMillivolt(double punti);
// Sensor characteristic of the map: offset in converter counts (8192 = full
// scale), base in eighths, gain in physical units per full scale.
double CalcoloFisicoDaMillivolt(double millivolt, double offset, double base, double guadagno);
double CalcoloMillivoltDaFisico(double fisico, double offset, double base, double guadagno);
double ScaloValoreDiagnosi(double valore, double fattore, double divisore);

} // namespace gasecu
