/*
 * Answers the tester's requests for the two live blocks and for the erase write, packing plain
 * fields into little-endian bytes. installo registers handlers that capture this object and the
 * memory pointer, so both must outlive the ECU's services. seguoMotoreVSR and the erase handler
 * change datiVSR in place, and the AA handler sends whatever stands there at that moment.
 * ImpostoBlocchiVSR lays out the 33 bytes that both writers require before they alter the block.
 */
#include "sim/sim_deformation.h"

#include <algorithm>

namespace gasecu::sim {

namespace {
// Low byte first: 1800 (0x0708) in two bytes becomes 08 07. Bits beyond n bytes are dropped.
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
    // The flag stays 0 without a memory, without a stored BA block for this probe, or when that
    // block has fewer than five bytes.
    int flag = 0;
    if (memoria_)
        if (const Bytes* ba = memoria_->blocco(0xBA, sonda); ba && ba->size() > 4)
            flag = (*ba)[4];
    b.push_back(std::uint8_t(flag));
    for (int v : {giri, map, ix, iy, ingresso[0], uscita[0]})
        aggiungo(b, v, 2);
    // The short form ends here with 19 bytes; the full one has 29.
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
        // The length test comes first, so r[2] exists when it is read. Probes other than 0 and 1
        // are refused.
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
        // Counted and answered positively even when datiVSR is not complete; its bytes are then
        // left alone.
        ++cancellazioni;
        constexpr std::size_t completo = 33;
        if (datiVSR.size() == completo)
            std::fill(datiVSR.end() - 4, datiVSR.end(), std::uint8_t(0));
        return Bytes{0x7B, 0x9D};
    });
}

void VivoDeformazione::seguoMotoreVSR(const MotoreVSR& m)
{
    constexpr std::size_t completo = 33;
    if (datiVSR.size() != completo)
        return;
    const auto scrivo = [this](std::size_t da, int v, int n) {
        for (int i = 0; i < n; ++i)
            datiVSR[da + std::size_t(i)] = std::uint8_t((v >> (8 * i)) & 0xFF);
    };
    // the offsets of the channel list ImpostoBlocchiVSR lays out
    scrivo(0, m.giri, 2);
    scrivo(2, m.map, 2);
    // Bytes 4 and 5 are skipped, as is everything from 21 on. The count is clamped because it has
    // one byte: 300 faults would otherwise read as 44.
    scrivo(6, std::clamp(m.errori, 0, 255), 1);
    scrivo(7, m.statoCom, 1);
    scrivo(8, m.statoAlim, 1);
    scrivo(9, m.cilindri, 1);
    scrivo(10, m.iniettori, 1);
    scrivo(11, m.tonBenzina, 2);
    scrivo(13, m.tonGas, 2);
    scrivo(15, m.lambda1, 2);
    scrivo(17, m.lambda2, 2);
    scrivo(19, m.pressioneBenzina, 2);
}

void ImpostoBlocchiVSR(MemoriaEcu& memoria, VivoDeformazione& vivo)
{
    Bytes d3;
    aggiungo(d3, 0x81, 2); // strategy on, gas-shortage compensation
    for (int i = 0; i < 8; ++i)
        aggiungo(d3, 1000 + 500 * i, 2);
    aggiungo(d3, 64, 2); // 50 %
    for (int i = 0; i < 4; ++i)
        aggiungo(d3, 200 + 200 * i, 2);
    aggiungo(d3, 250, 2); // 2 ms in 8 us ticks
    aggiungo(d3, 1200, 2);
    memoria.impostoBlocco(0xD3, d3);
    for (int r = 0; r < 4; ++r) {
        Bytes riga;
        // The largest entry, r = 3 and c = 7, is 81, about 63 %.
        for (int c = 0; c < 8; ++c)
            aggiungo(riga, 13 * r + 6 * c, 2); // percent x 1.28
        memoria.impostoBlocco(0xB5, std::uint8_t(0x70 + r), riga);
    }
    // Channel, width: rpm, MAP, working cell, errors, changeover and fuelling
    // state, cylinders, injectors, the injection times, both lambdas, petrol
    // pressure, petrol quantity, flow difference, correction, VSR time, quanta
    // and the accumulated petrol.
    const std::pair<int, int> campi[] = {{2500, 2}, {350, 2}, {2, 1},    {5, 1},   {0, 1},   {0, 1},    {80, 1},
                                         {4, 1},    {15, 1},  {500, 2},  {625, 2}, {900, 2}, {950, 2},  {1200, 2},
                                         {64, 2},   {1536, 2}, {1024, 2}, {250, 2}, {100, 2}, {200, 2}};
    // Cleared first, or a second call would leave 66 bytes and fail the length tests. Seven
    // one-byte and thirteen two-byte fields make the 33.
    vivo.datiVSR.clear();
    for (auto [v, n] : campi)
        aggiungo(vivo.datiVSR, v, n);
}

} // namespace gasecu::sim
