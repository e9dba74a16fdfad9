#pragma once
#include "link/scheduler.h"

#include <QString>
#include <filesystem>
#include <optional>

namespace gasecu {

// CartellaProgramma / the edition's link settings file name.
std::filesystem::path FileCollegamento();

// Creates the link settings file with its defaults when missing, then reads it
// into record; with conPausa also MsgSuccessivi.
void LeggoParametriCinqueBaud(Parametri5BaudT& record, bool conPausa);

// Text conversions of the settings: leading hexadecimal digits, leading decimal
// number (VB Val), whole text numeric (VB IsNumeric).
std::optional<unsigned long> ValoreEsadecimale(const QString& testo);
double ValoreIniziale(const QString& testo);
std::optional<double> ValoreNumerico(const QString& testo);

// P3 from MsgSuccessivi of the link settings file: its value / 1000 when numeric,
// else nothing.
std::optional<float> LeggoPausaMessaggi(const QString& predefinito);

// Serial settings of the settings file (section SERIALE).
QString LeggoPortaSeriale();          // PORTA, default "COM1"
QString LeggoBaudRateImpostato();     // BAUDRATE text, default "38400"
// The working rate: BAUDRATE when it is one of the accepted values, else 38400.
int VelocitaLavoroImpostata(bool accetto9600);

} // namespace gasecu
