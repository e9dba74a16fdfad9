#pragma once

namespace gasecu {

// Request codes of the fine-tuning page.
namespace codicemodilight {
inline constexpr int Lettura = 280;   // C0, CD and D0, and the write of C0's working copy
inline constexpr int Scrittura = 281;
inline constexpr int Chiusura = 282;  // write, then the page closes
} // namespace codicemodilight

// Request codes of the idle calibration's writes.
namespace codiceminimo {
inline constexpr int Finestra = 284, Modo = 285, Arresto = 287, Modello = 289;
}

// What follows the fine-tuning page's blocks and writes.
void RegistroSeguitiModiLight();

} // namespace gasecu
