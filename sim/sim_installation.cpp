#include "sim/sim_installation.h"

#include <cmath>

namespace gasecu::sim {

Bytes BloccoImpianto(const StatoMotore& s)
{
    Bytes b{0x61, 0xA6, std::uint8_t(StatoImpianto.statoMotore), std::uint8_t(StatoImpianto.blocco)};
    // Raw sensor voltages in mV, as the ECU's converters give them.
    const int letture[] = {int(std::lround(500 + s.p1)), int(std::lround(500 + 3 * s.map)),
                           int(std::lround(3000 - 20 * s.tempAcqua)), s.pressioneBenzina / 2, 1800};
    for (int i = 0; i < StatoImpianto.datiElettrici && i < 5; ++i) {
        b.push_back(std::uint8_t(letture[i] & 0xFF));
        b.push_back(std::uint8_t((letture[i] >> 8) & 0xFF));
    }
    return b;
}

} // namespace gasecu::sim
