#pragma once
// The link settings file (section 5_BAUD and the serial port): read, checked
// and written.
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
// The same into the link's own settings (Parametri5Baud), what it holds of
// them kept where the file says nothing.
void CaricoParametriCinqueBaud(bool conPausa);

// The user's message when the link settings file cannot be trusted (not text,
// no section "5_BAUD", or a byte or time of it that holds no value of its
// kind), naming the file and the part that is damaged; empty when the file is
// sound or missing. A damaged address would only show as an ECU that does not
// answer.
QString DannoFileCollegamento();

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
// The fitter's text when the PORTA value of the settings file is longer than
// a setting holds (then no port is opened: the default would be another port);
// empty otherwise.
QString TestoPortaTroppoLunga();
QString LeggoBaudRateImpostato();     // BAUDRATE text, default "38400"
// The working rate: BAUDRATE when it is one of the accepted values, else 38400.
int VelocitaLavoroImpostata(bool accetto9600);

// What the initialisation attempts take from the settings files, read by the
// first attempt of a link start and kept: a silent ECU costs no file read per
// attempt. A session reached, the link stopped, the link settings read anew
// or saved by the program, and the global reset make the next attempt read
// them again.
struct ImpostazioniAggancio {
    QString porta;              // LeggoPortaSeriale()
    QString portaTroppoLunga;   // TestoPortaTroppoLunga()
    QString baud;               // LeggoBaudRateImpostato()
    std::optional<float> pausa; // LeggoPausaMessaggi("150")
};
const ImpostazioniAggancio& ImpostazioniAggancioLette();
void DimenticoImpostazioniAggancio();

} // namespace gasecu
