#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

#include <QString>
#include <cstdint>

namespace gasecu {

// Request codes of the routine-result requests that a busy or pending ECU gets again.
inline constexpr int CodiciRisultatiVerifica[] = {122, 152, 182, 622, 722, 822, 852};
inline constexpr int CodiciRisultatiCancellazione[] = {105, 165, 167, 605, 805, 1506};
inline constexpr int LimiteRipetizioniOccupato = 20;
inline constexpr int LimiteRipetizioniAttesaCancellazione = 20;
inline constexpr int LimiteRipetizioniAttesaVerifica = 10;
// The retries of a routine's result asked so far; the process sets it to 0 as
// it first asks a result (the erase's, the check's).
inline int RipetizioniRisultati = 0;

// The status text of a response code: its ERRORI text, " (cod. ", the hex digits, "H )".
QString TestoCodiceNegativo(std::uint8_t codice);

// Reply handler of 7F sid code: texts, retries, the refused session and the page recovery.
// A reply without a response code is dropped; the armed time-out recovers.
Seguito GestiscoRispostaNegativa(const Bytes& dati);

} // namespace gasecu
