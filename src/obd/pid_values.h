#pragma once
// PID values into the 8-character value texts of the OBD channels, and the
// special PIDs that set the full-scale values and the O2-sensor positions.
#include "obd/obd_state.h"
#include "platform/serial_port.h"

namespace gasecu {

// How a PID's data bytes become its value: one row per PID range.
struct FormulaPID {
    std::uint8_t primo, ultimo; // PID range
    std::int8_t canale;         // the channel; -1: the PID's CanaleOBD (O2 sensors)
    std::uint8_t byteUsati;     // data bytes the formula reads (A, or A and B)
    double (*valore)(int pid, double a, double b);
};
extern const FormulaPID FormulePID[];
extern const std::size_t NumeroFormulePID;
// The row of a PID, nullptr when the program shows no value for it.
const FormulaPID* FormulaDelPID(int pid);

// (x - 128) x 100 / 128: the percent of a fuel trim.
double CalcoloCorrettoreOBD(double x);
// The value formatted with a format, right-aligned in 8 characters (a longer
// text loses its leftmost characters).
QString TestoValoreOBD(double valore, const QString& formato);

// Writes the value text of the PID's channel. Data: byte A first. A PID
// without a row, or an O2 PID on no channel, changes nothing; data shorter
// than the row reads throws RispostaCorta.
void ConvertoValorePID(int pid, const Bytes& dati);
// PIDs 0x4F, 0x50, 0x13, 0x1D; every other PID is ignored.
void LeggoParametriSpecialiOBD(int pid, const Bytes& dati);

} // namespace gasecu
