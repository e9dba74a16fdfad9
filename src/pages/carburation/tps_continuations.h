#pragma once
#include "obd/replies.h"

namespace gasecu {

// Request codes of the carburation page.
namespace codicetps {
inline constexpr int Lettura = 290; // CC, C0, CD and D0 in the write queue
inline constexpr int Uscita = 292;  // CC and D0 on leaving, then the page closes
// The automatic mapping's requests.
inline constexpr int Offset = 294, Scrittura = 295, Riarmo = 296, Ripristino = 297, StatoOBD = codiceobd::Automappatura, Modello = 299;
} // namespace codicetps

// What follows the carburation page's blocks and writes.
void RegistroSeguitiT_TPS();

} // namespace gasecu
