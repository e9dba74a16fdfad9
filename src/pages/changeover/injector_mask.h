#pragma once
// Block CD on the wire: the injector mask and the delay between two injectors'
// changeovers (MascheraIniettori holds them with the copies written back).
#include "platform/serial_port.h"

namespace gasecu {

inline constexpr int MassimoIniettori = 8;

// Every one of n injectors enabled; n is held to 0..8, as the mask is one byte.
int MascheraTuttiIniettori(int n);
// 3B CD m d.
Bytes RichiestaCD(int maschera, int ritardo);
// The four-injector panel: box 0 drives injectors 1 and 4 (1 alone with two
// injectors), box 1 injectors 2 and 3.
int MascheraCoppiaC31(int maschera, int casella, bool spuntata, int numeroIniettori);

} // namespace gasecu
