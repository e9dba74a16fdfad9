/*
 * Bit n-1 of the mask stands for injector n, so a count or a ticked box becomes a few set bits.
 */
#include "pages/changeover/injector_mask.h"

#include "params/write_queue.h"

#include <algorithm>

namespace gasecu {

int MascheraTuttiIniettori(int n) { return (1 << std::clamp(n, 0, MassimoIniettori)) - 1; }

Bytes RichiestaCD(int maschera, int ritardo)
{
    return RichiestaScrittura(idlocale::MascheraIniettori,
                              {std::uint8_t(maschera & 0xFF), std::uint8_t(ritardo & 0xFF)});
}

int MascheraCoppiaC31(int maschera, int casella, bool spuntata, int numeroIniettori)
{
    // With four injectors box 0 sets 9; unticking it keeps 6, box 1's bits.
    if (casella == 0)
        return spuntata ? maschera | (numeroIniettori == 4 ? 9 : 1) : maschera & 6;
    if (casella == 1)
        return spuntata ? maschera | 6 : maschera & 9;
    return maschera;
}

} // namespace gasecu
