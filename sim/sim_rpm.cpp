/*
 * Builds the RPM-signal and sensor-calibration answers by appending fixed-width fields, low byte
 * first, in the order the blocks carry them. installo seeds the ECU memory and registers the two
 * live reads, which then draw on stato at each request. The injection mode in A4 can also come
 * from the stored C8, so the memory given to installo must outlive the handlers, as must this
 * object.
 */
#include "sim/sim_rpm.h"

namespace gasecu::sim {

namespace {
// Appends the low n bytes of v, least significant first: 300 in two bytes becomes 2C 01. Higher
// bits are dropped silently.
void aggiungo(Bytes& b, int v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}
} // namespace

// The sequence and widths are the layout itself: changing one width shifts every later field and
// breaks the total of 33 bytes. Bit 3 of the first byte is clear, so A4 reports mode 0 from this
// sample.
Bytes BloccoC8Campione()
{
    Bytes b;
    aggiungo(b, 0x00, 1);   // FlagIniezione: sequential
    aggiungo(b, 1, 1);      // SorgenteGiri: RPM signal
    aggiungo(b, 0, 1);      // FlagGiri1
    aggiungo(b, 0x02, 1);   // FlagGiri2: the signal may be switched off
    aggiungo(b, 4, 1);      // ImpulsiRPM
    aggiungo(b, 300, 2);    // TOut_Safety
    aggiungo(b, 4, 2);      // PercWinDP index
    aggiungo(b, 250, 2);    // TOnMinCutOff, ticks (2 ms)
    aggiungo(b, 32, 2);     // PercWinTON x 1.28 (25 %)
    // At 6000 rpm two turns take 20 ms, which is 2500 ticks of 8 us.
    aggiungo(b, 2500, 2);   // period of 6000 rpm
    aggiungo(b, 3, 2);      // PercSafetyTOn exponent (12.5 %)
    aggiungo(b, 125, 2);    // TOnMaxExtraInj, ticks (1 ms)
    aggiungo(b, 4352, 2);   // order words
    aggiungo(b, 13090, 2);
    aggiungo(b, 0, 2);
    aggiungo(b, 0, 1);      // FlagGiri3
    aggiungo(b, 0, 2);      // OrdineIniettori4
    aggiungo(b, 4, 1);      // cylinders
    aggiungo(b, 242, 2);    // ConfFonica
    aggiungo(b, 0, 2);      // ConfFonica2
    return b;
}

// Both variants are 17 bytes long and differ only in the two configuration bytes and in the first
// value of each closing pair: 350 and 1000 for map, 3000 and 4500 otherwise.
Bytes BloccoTaraturaCampione(bool map)
{
    Bytes b;
    aggiungo(b, 0, 2);
    aggiungo(b, 832, 2);
    aggiungo(b, 2150, 2);
    aggiungo(b, map ? 0 : 0x08, 1); // Config163
    aggiungo(b, map ? 0x22 : 0, 1); // Config164
    aggiungo(b, 0, 1);              // Config161
    aggiungo(b, 100, 2);
    aggiungo(b, map ? 350 : 3000, 2);
    aggiungo(b, 900, 2);
    aggiungo(b, map ? 1000 : 4500, 2);
    return b;
}

Bytes SensoriGiri::bloccoA4() const
{
    const StatoGiri& s = stato;
    Bytes b{0x61, 0xA4};
    aggiungo(b, s.giri, 2);
    aggiungo(b, s.impulsi, 2);
    aggiungo(b, s.cilindri, 1);
    for (int t : s.tempi)
        aggiungo(b, t, 2);
    for (int o : s.ordine)
        aggiungo(b, o, 1);
    int modo = s.modo;
    // A mode of 0 or more set by a test wins. A negative one is resolved at each request, so
    // rewriting C8 shows in the next A4: a first byte of 0x08 gives 1. A missing or empty C8, or
    // no memory yet, gives 0.
    if (modo < 0) {
        const Bytes* c8 = memoria_ ? memoria_->blocco(0xC8) : nullptr;
        modo = c8 && !c8->empty() && ((*c8)[0] & 0x08) ? 1 : 0;
    }
    aggiungo(b, modo, 1);
    return b;
}

Bytes SensoriGiri::bloccoC7() const
{
    const StatoGiri& s = stato;
    Bytes b{0x61, 0xC7};
    aggiungo(b, s.map, 2);
    aggiungo(b, s.pressioneBenzina, 2);
    aggiungo(b, s.giri, 2);
    aggiungo(b, s.statoAlimentazione, 1);
    aggiungo(b, s.statoCommutatore, 1);
    aggiungo(b, s.canale41, 1);
    return b;
}

void SensoriGiri::installo(SimEcu& ecu, MemoriaEcu& memoria)
{
    memoria_ = &memoria;
    memoria.impostoBlocco(0xC8, BloccoC8Campione());
    memoria.impostoBlocco(0xD9, BloccoTaraturaCampione(true));
    memoria.impostoBlocco(0xDA, BloccoTaraturaCampione(false));
    ecu.setService(0x21, 0xA4, [this](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        // The awake state is checked per request, so the same handler serves before and after a
        // session starts.
        if (!e.awake)
            return std::nullopt;
        return bloccoA4();
    });
    ecu.setService(0x21, 0xC7, [this](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        return bloccoC7();
    });
}

} // namespace gasecu::sim
