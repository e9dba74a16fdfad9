#pragma once
#include "params/write_queue.h"
#include "platform/serial_port.h"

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

// 3B C0 of the three fields of C0 (the working copy, or the values as read).
Bytes RichiestaC0(Valori valori);

// What follows the fine-tuning page's blocks and writes.
void RegistroSeguitiModiLight();

} // namespace gasecu
