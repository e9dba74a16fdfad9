/*
 * Plays an idling engine to the automatic mapping: a hook ahead of the ECU's services answers the
 * live reads and block writes it knows and passes the rest on. Writes change the mode, the
 * thresholds, the mask or the blocks in memoria_. Live replies are computed afresh from the engine
 * fields and block D0, so on gas a newly written model can shift the next petrol time. guadagno()
 * and offset() turn D0 back into numbers, tempoBenzinaComandato() applies the closed loop and
 * bloccoA8() packs the result. The ECU's request time decides when the acceleration peaks appear.
 */
#include "sim/sim_carburation.h"

#include "sim/sim_live.h"

#include <algorithm>
#include <cmath>

namespace gasecu::sim {

namespace {

// Low byte first, negative values in two's complement: -512 in two bytes becomes 00 FE.
void aggiungo(Bytes& b, long v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t((std::uint32_t(v) >> (8 * i)) & 0xFF));
}

// Bytes past the end count as 0, so a short block gives a value instead of a bad access. The sign
// is honoured for 2 and 4 bytes only.
long leggo(const Bytes& b, std::size_t pos, int n, bool segno = false)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= std::uint32_t(pos + std::size_t(i) < b.size() ? b[pos + std::size_t(i)] : 0) << (8 * i);
    if (segno && n == 2)
        return std::int16_t(v);
    if (segno && n == 4)
        return std::int32_t(v);
    return long(v);
}

constexpr double Tick = 8; // us

} // namespace

// Keeps a reference, so the memory must outlive this object.
MotoreAutomappatura::MotoreAutomappatura(MemoriaEcu& memoria) : memoria_(memoria) {}

void MotoreAutomappatura::installo(SimEcu& ecu)
{
    // The earlier hook is kept and called when rispondo() has no answer. Install once per object:
    // a second call would store this same hook as its own predecessor and recurse without end.
    precedente_ = ecu.primaDeiServizi;
    ecu.primaDeiServizi = [this](SimEcu& e, const Bytes& r) -> std::optional<Bytes> {
        if (auto a = rispondo(e, r))
            return a;
        return precedente_ ? precedente_(e, r) : std::nullopt;
    };
}

void MotoreAutomappatura::blocchiPredefiniti(int cilindri, bool mapAbilitata)
{
    const int c164 = mapAbilitata ? 2 : 0;
    Bytes cc;
    aggiungo(cc, 0, 1);     // cfg161
    aggiungo(cc, 16, 1);    // cfg163: lambda 1 charted
    aggiungo(cc, c164, 1);  // cfg164
    aggiungo(cc, 1024, 2);  // C1 1.0
    aggiungo(cc, -512, 2);  // C2 -0.5
    aggiungo(cc, 900, 2);   // MAPMax
    aggiungo(cc, 1000, 2);  // TONMax 8 ms
    memoria_.impostoBlocco(0xCC, cc);
    Bytes d0;
    // The fields add up to 28 bytes, the length a 3B D0 write expects to find. The gain 1.2 is
    // stored as 5033, which guadagno() reads back as about 1.2.
    aggiungo(d0, std::lround(1.2 * Tick * 524288 / 1000), 4); // M 1.2
    aggiungo(d0, std::lround(-1.2 * 1024), 4);                // Q -1.2
    aggiungo(d0, 312, 2);                                     // TOnMinGas 2.5 ms, the idle's petrol time
    aggiungo(d0, 400, 2);                                     // P166
    aggiungo(d0, cilindri, 2);
    aggiungo(d0, 1024, 2);                                    // percentage
    aggiungo(d0, 16, 1);
    aggiungo(d0, c164, 1);
    aggiungo(d0, 0, 1);
    aggiungo(d0, 8400, 2); // Kd 8.4
    aggiungo(d0, 125, 2);  // Tb0 1 ms
    aggiungo(d0, 300, 2);  // MAP0
    aggiungo(d0, 62, 2);   // TOnMinCutOff
    aggiungo(d0, 0, 1);    // cfg317
    memoria_.impostoBlocco(0xD0, d0);
    // One bit per cylinder: 4 gives 0x0F.
    maschera = (1 << cilindri) - 1;
    memoria_.impostoBlocco(0xCD, {std::uint8_t(cilindri), std::uint8_t(ritardo)});
    memoria_.impostoBlocco(0xC0, {0x02, 0x00});
}

// Gives 0 without a block D0, which tempoBenzinaComandato() must catch before dividing.
double MotoreAutomappatura::guadagno() const
{
    const Bytes* d = memoria_.blocco(0xD0);
    return d ? double(leggo(*d, 0, 4)) * 1000 / Tick / 524288 : 0;
}

double MotoreAutomappatura::offset() const
{
    const Bytes* d = memoria_.blocco(0xD0);
    return d ? double(leggo(*d, 4, 4, true)) / 1024 : 0;
}

double MotoreAutomappatura::tempoBenzinaComandato() const
{
    if (modo != 0x81 || !anelloChiuso)
        return tempoBenzina;
    const double basso = tempoBenzina * (1 - trimMassimo), alto = tempoBenzina * (1 + trimMassimo);
    const double m = guadagno();
    if (m <= 0 || !gasAlMotore)
        return alto; // no gas comes: the loop runs as rich as it may
    // Solves M x t + Q = mVero x tempoBenzina + qVero for t, then holds it in the trim range. With
    // the defaults the engine needs 1.1 x 2.5 - 0.4 = 2.35, so t = (2.35 + 1.2) / 1.2 = 2.96 ms,
    // between the limits 1.875 and 3.125.
    return std::clamp((mVero * tempoBenzina + qVero - offset()) / m, basso, alto);
}

Bytes MotoreAutomappatura::bloccoA8(double adesso) const
{
    const bool attivo = modo == 0x80 || modo == 0x81;
    const double tb = tempoBenzinaComandato();
    // On gas the ECU reports the gas the engine takes; on petrol what its model gives.
    const double qb = modo == 0x81 ? mVero * tempoBenzina + qVero : guadagno() * tb + offset();
    // The peaks show once the delay since the last threshold write has passed, provided the fourth
    // threshold is above 0. They stay until the next write restarts the wait.
    const bool picco = armato_ >= 0 && adesso - armato_ >= secondiAccelerata && soglie[3] > 0;
    Bytes b{0x61, 0xA8};
    aggiungo(b, attivo ? statoAutomappaAttivo : 0, 1);
    aggiungo(b, modo == 0x81 ? 1 : 0, 1);
    aggiungo(b, statoAlimentazione, 1);
    aggiungo(b, std::lround(giri), 2);
    aggiungo(b, std::lround(map), 2);
    aggiungo(b, GrezzoTempoIniezione(tb), 2);
    aggiungo(b, GrezzoTempoIniezione(guadagno() * tb + offset()), 2);
    aggiungo(b, 450, 2);
    aggiungo(b, 450, 2);
    aggiungo(b, 3500, 2);
    aggiungo(b, 0, 2);
    aggiungo(b, std::lround(picco ? mapPicco : map), 2);
    aggiungo(b, GrezzoTempoIniezione(picco ? tempoPicco : tb), 2);
    aggiungo(b, std::lround(barometrica), 2);
    aggiungo(b, maschera, 1);
    for (std::uint8_t c : correttori)
        b.push_back(c);
    aggiungo(b, 0, 1);
    aggiungo(b, std::lround(qb * 1024), 4);
    return b;
}

// Returning nullopt means "not mine" and lets the hook in installo() try the one before it. Wrong
// lengths and refused ids return early, so they change nothing and do not enter scritture.
std::optional<Bytes> MotoreAutomappatura::rispondo(SimEcu& ecu, const Bytes& r)
{
    if (!ecu.awake || r.size() < 2)
        return std::nullopt;
    const double adesso = double(ecu.requestMicros) / 1e6;
    if (r[0] == 0x21) {
        if ((r[1] == 0xA8 || r[1] == 0xA9) && liveSoloInMappatura && modo != 0x80 && modo != 0x81)
            return std::nullopt;
        if (r[1] == 0xA8)
            return bloccoA8(adesso);
        if (r[1] == 0xA9) {
            Bytes b{0x61, 0xA9};
            for (int v : {int(GrezzoTemperatura(acqua)), int(GrezzoTemperatura(sogliaAcqua)), int(std::lround(tempo)),
                          int(std::lround(sogliaTempo)), deltaPressione, sogliaDeltaPressione, int(GrezzoTemperatura(tempGas)),
                          int(GrezzoTemperatura(sogliaTempGas))})
                aggiungo(b, v, 2);
            return b;
        }
        if (r[1] == 0xDC && rispondoStatoOBD && !liveSoloInMappatura) {
            if (guastoStatoOBD)
                ecu.queueFault(*guastoStatoOBD);
            return Bytes{0x61, 0xDC, 0x00, 0x00, 0x00};
        }
        return std::nullopt;
    }
    if (r[0] != 0x3B)
        return std::nullopt;
    if (std::find(rifiutati.begin(), rifiutati.end(), r[1]) != rifiutati.end())
        return Bytes{0x7F, 0x3B, 0x22};
    const Bytes d(r.begin() + 2, r.end());
    switch (r[1]) {
    case 0xCE:
        if (d.size() != 1)
            return Bytes{0x7F, 0x3B, 0x12};
        modo = d[0];
        modi.push_back(modo);
        break;
    case 0xDC:
        if (d.size() != 8)
            return Bytes{0x7F, 0x3B, 0x12};
        for (int i = 0; i < 4; ++i)
            soglie[i] = double(leggo(d, std::size_t(2 * i), 2));
        // Restarts the wait for the peaks: armed at 10 s, they show from 12 s with the default
        // delay.
        armato_ = adesso;
        break;
    case 0xCD:
        if (d.size() != 2)
            return Bytes{0x7F, 0x3B, 0x12};
        maschera = d[0];
        ritardo = d[1];
        break;
    case 0xCC:
        if (d.size() != 11)
            return Bytes{0x7F, 0x3B, 0x12};
        memoria_.impostoBlocco(0xCC, d);
        break;
    case 0xC0:
        if (d.size() != 3)
            return Bytes{0x7F, 0x3B, 0x12};
        // The third byte is required but not stored in the block; it remains visible in scritture.
        memoria_.impostoBlocco(0xC0, {d[0], d[1]});
        break;
    case 0xD0: {
        if (d.size() != 22)
            return Bytes{0x7F, 0x3B, 0x12};
        // Written M Q TOnMinGas P166 cfg163 cfg164 Kd Tb0 MAP0 TOnMinCutOff;
        // read back with the cylinders, the percentage, cfg161 and cfg317 kept.
        const Bytes* vecchio = memoria_.blocco(0xD0);
        // The copies below use fixed offsets up to 26, so a missing block or one of another length
        // is replaced by 28 zeros.
        Bytes v = vecchio && vecchio->size() == 28 ? *vecchio : Bytes(28, 0);
        // M, Q, TOnMinGas and P166 lie alike in both layouts. Bytes 12 to 15, the cylinders and
        // the percentage, are skipped and keep their old values.
        std::copy(d.begin(), d.begin() + 12, v.begin());
        v[16] = d[12];
        v[17] = d[13];
        // The last 8 bytes written land at 19 to 26, leaving cfg161 at 18 and cfg317 at 27 as they
        // were.
        std::copy(d.begin() + 14, d.end(), v.begin() + 19);
        memoria_.impostoBlocco(0xD0, v);
        break;
    }
    default:
        return std::nullopt;
    }
    scritture.push_back(Bytes(r.begin(), r.end()));
    return Bytes{0x7B, r[1]};
}

} // namespace gasecu::sim
