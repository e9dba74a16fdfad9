#include "sim/sim_deformation.h"

#include <algorithm>

namespace gasecu::sim {

namespace {
void aggiungo(Bytes& b, int v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}
} // namespace

Bytes VivoDeformazione::bloccoA5(int sonda) const
{
    // Three bytes the page does not use come before the probe number.
    Bytes b{0x61, 0xA5, 0, 0, 0, std::uint8_t(sonda)};
    int flag = 0;
    if (memoria_)
        if (const Bytes* ba = memoria_->blocco(0xBA, sonda); ba && ba->size() > 4)
            flag = (*ba)[4];
    b.push_back(std::uint8_t(flag));
    for (int v : {giri, map, ix, iy, ingresso[0], uscita[0]})
        aggiungo(b, v, 2);
    if (corto)
        return b;
    aggiungo(b, ingresso[1], 2);
    aggiungo(b, uscita[1], 2);
    aggiungo(b, diagnosi, 1);
    aggiungo(b, ton, 2);
    aggiungo(b, statoRicCiclo, 1);
    aggiungo(b, statoAlim, 1);
    aggiungo(b, statoCom, 1);
    return b;
}

void VivoDeformazione::installo(SimEcu& ecu, const MemoriaEcu* memoria)
{
    memoria_ = memoria;
    ecu.setService(0x21, 0xA5, [this](SimEcu& e, const Bytes& r) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        if (r.size() != 3 || r[2] > 1)
            return Bytes{0x7F, 0x21, 0x12};
        return bloccoA5(r[2]);
    });
    ecu.setService(0x21, 0xAA, [this](SimEcu& e, const Bytes& r) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        if (r.size() != 2)
            return Bytes{0x7F, 0x21, 0x12};
        Bytes b{0x61, 0xAA};
        b.insert(b.end(), datiVSR.begin(), datiVSR.end());
        return b;
    });
    ecu.setService(0x3B, 0x9D, [this](SimEcu& e, const Bytes& r) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        if (r.size() != 2)
            return Bytes{0x7F, 0x3B, 0x12};
        ++cancellazioni;
        constexpr std::size_t completo = 33;
        if (datiVSR.size() == completo)
            std::fill(datiVSR.end() - 4, datiVSR.end(), std::uint8_t(0));
        return Bytes{0x7B, 0x9D};
    });
}

} // namespace gasecu::sim
