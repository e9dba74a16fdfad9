#pragma once
#include "params/changeover_switch.h"

namespace gasecu {

// Request codes of the live data page.
namespace codicevivo {
inline constexpr int Commutazione = CodiceCommutazioneVivo; // the changeover command 3B CE
} // namespace codicevivo

// What follows the live data page's writes.
void RegistroSeguitiVisualDati();

} // namespace gasecu
