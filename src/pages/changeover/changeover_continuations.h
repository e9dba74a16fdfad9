#pragma once

namespace gasecu {

// Request codes of the changeover page.
namespace codicecommutazione {
inline constexpr int Lettura = 400;    // C3 and D3
inline constexpr int Ripristino = 401; // the values read put back, then the page closes
inline constexpr int Tabella = 402;    // 3B C3 / 3B D3 of the table
inline constexpr int Comando = 403;    // the changeover command 3B CE
inline constexpr int Chiusura = 404;   // the values kept on the way out written, then the page closes
} // namespace codicecommutazione

// Request codes of the actuator test page.
namespace codicetest {
inline constexpr int Lettura = 500; // CD
inline constexpr int Scrittura = 501;
inline constexpr int Chiusura = 502; // write, then the page closes
inline constexpr int Avvio = 503;    // the selected test started
inline constexpr int Arresto = 504;  // the selected test stopped
inline constexpr int Comando = 505;  // the changeover command 3B CE
} // namespace codicetest

// Request codes of the tank page; the copy into ECU memory follows a write
// under its code + 100.
namespace codiceserbatoio {
inline constexpr int Lettura = 310; // B6
inline constexpr int Scrittura = 311;
inline constexpr int Chiusura = 312; // write, then the page closes
inline constexpr int Copia = Scrittura + 100;
inline constexpr int CopiaChiusura = Chiusura + 100;
} // namespace codiceserbatoio

// What follows the blocks and writes of the changeover, actuator test and tank pages.
void RegistroSeguitiCommutazione();
void RegistroSeguitiTestAttuatori();
void RegistroSeguitiSerbatoio();

} // namespace gasecu
