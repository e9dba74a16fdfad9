/*
 * Turns the engine state into the bytes of the live blocks. A request first moves the animated
 * engine to the request's time, then the matching block is built field by field, low byte first,
 * with physical values converted to the ECU's raw units. The changeover command goes through the
 * same handler and changes the state that later blocks report.
 */
#include "sim/sim_installation.h"
#include "sim/sim_live.h"

#include <cmath>

namespace gasecu::sim {

std::uint16_t GrezzoTemperatura(double gradi)
{
    // The raw value is the root of kelvin * 1024, so a reader squares it, divides by 1024 and
    // subtracts 273. 85 degrees gives the root of 358 * 1024, rounded to 605. Zero kelvin and
    // below give 0, which keeps the root defined.
    const double t = gradi + 273;
    return t <= 0 ? 0 : std::uint16_t(std::lround(std::sqrt(t * 1024)));
}

// One unit is 8 microseconds: 2.5 ms is 312.5 units, rounded to 313.
std::uint16_t GrezzoTempoIniezione(double ms) { return std::uint16_t(std::lround(ms * 1000 / 8)); }

// 1024 stands for no correction, so negative percentages fit an unsigned word: -50 gives 512 and
// 100 gives 2048.
std::uint16_t GrezzoPercentuale(double percento) { return std::uint16_t(std::lround(percento * 1024 / 100 + 1024)); }

namespace {

void aggiungo(Bytes& b, long v, int n)
{
    // Negative values go out in two's complement: -2 in two bytes is FE FF. Higher bytes are
    // dropped, and n may be at most 4 because the value is narrowed to 32 bits.
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t((std::uint32_t(v) >> (8 * i)) & 0xFF));
}

} // namespace

void MotoreSimulato::installo(SimEcu& ecu)
{
    ecu.primaDeiServizi = [this](SimEcu& e, const Bytes& r) { return rispondo(e, r); };
}

void MotoreSimulato::muovo(std::int64_t micros)
{
    if (!animato)
        return;
    const double t = double(micros) / 1e6;
    // The values depend on the time alone, so the same instant gives the same engine. Speed swings
    // between 800 and 2200 rpm and the manifold between 350 and 850 mbar, with gas pressure 1000
    // above it. The two lambda signals move in opposition, from 50 to 850 mV.
    stato.giri = 1500 + 700 * std::sin(t / 3);
    stato.map = 600 + 250 * std::sin(t / 3);
    stato.p1 = stato.map + 1000;
    stato.tempoBenzina = 3 + std::sin(t / 3);
    stato.tempoGas = stato.tempoBenzina * 1.15;
    stato.lambda1 = int(450 + 400 * std::sin(t * 2));
    stato.lambda2 = int(450 - 400 * std::sin(t * 2));
}

Bytes MotoreSimulato::bloccoA1(std::int64_t micros)
{
    const StatoMotore& s = stato;
    Bytes b{0x61, 0xA1};
    // A channel listed in grezziFissi sends that raw value instead of the converted one. Fields
    // written directly with aggiungo have no such override.
    auto parola = [&](int canale, long v) {
        const auto fisso = s.grezziFissi.find(canale);
        aggiungo(b, fisso == s.grezziFissi.end() ? v : long(fisso->second), 2);
    };
    aggiungo(b, s.abilSensori, 2);
    aggiungo(b, s.tipoImpianto, 1);
    aggiungo(b, s.statoCommutatore, 1);
    aggiungo(b, s.statoAlimentazione, 1);
    parola(0, std::lround(s.p1));
    parola(1, std::lround(s.map));
    parola(23, GrezzoTemperatura(s.tempAcqua));
    parola(2, GrezzoTemperatura(s.tempGas));
    aggiungo(b, s.djx ? s.pressioneBenzinaStimata : s.libero2, 2);
    parola(3, s.livello);
    parola(7, GrezzoTempoIniezione(s.tempoBenzina));
    parola(8, GrezzoTempoIniezione(s.tempoGas));
    parola(6, std::lround(s.giri));
    parola(4, s.lambda1);
    parola(5, s.lambda2);
    parola(27, s.pressioneBenzina);
    parola(9, s.vbatt);
    aggiungo(b, std::lround(s.alimSensori * 1024 / 5000), 2);
    aggiungo(b, GrezzoPercentuale(s.correzione), 2);
    aggiungo(b, s.libero1, 1);
    aggiungo(b, std::lround(s.qb * 32), 2);
    aggiungo(b, s.errori, 1);
    if (!s.conTimbro)
        return b; // an ECU without the stamp ends its block here
    // Milliseconds in 16 bits wrap after 65536, so 70 seconds gives 70000 - 65536 = 4464. The
    // stamps sent are recorded in order.
    const auto timbro = std::uint16_t((micros / 1000) & 0xFFFF);
    timbriInviati.push_back(timbro);
    aggiungo(b, timbro, 2);
    aggiungo(b, GrezzoPercentuale(s.deltaPortata), 2);
    return b;
}

Bytes MotoreSimulato::bloccoA8() const
{
    const StatoMotore& s = stato;
    Bytes b{0x61, 0xA8};
    aggiungo(b, s.statoAutomappa, 1);
    aggiungo(b, s.statoCommutatore, 1);
    aggiungo(b, s.statoAlimentazione, 1);
    aggiungo(b, std::lround(s.giri), 2);
    aggiungo(b, std::lround(s.map), 2);
    aggiungo(b, GrezzoTempoIniezione(s.tempoBenzina), 2);
    aggiungo(b, GrezzoTempoIniezione(s.tempoGas), 2);
    aggiungo(b, s.lambda1, 2);
    aggiungo(b, s.lambda2, 2);
    aggiungo(b, s.pressioneBenzina, 2);
    // Here the flow difference goes out as a rounded whole number, unlike the percentage coding it
    // has in A1.
    aggiungo(b, std::lround(s.deltaPortata), 2);
    aggiungo(b, std::lround(s.mapMassima), 2);
    aggiungo(b, GrezzoTempoIniezione(s.tempoBenzinaMassimo), 2);
    aggiungo(b, s.barometrica, 2);
    aggiungo(b, s.statoIniettori, 1);
    for (std::uint8_t c : s.correttori)
        b.push_back(c);
    aggiungo(b, s.errori, 1);
    // The fine quantity has 1024 steps to the unit and takes four bytes: 1.5 is sent as 1536,
    // where qb in A1 would give 48.
    aggiungo(b, std::lround(s.qbFine * 1024), 4);
    return b;
}

Bytes MotoreSimulato::bloccoA9() const
{
    const StatoMotore& s = stato;
    Bytes b{0x61, 0xA9};
    // Measured values alternate with their thresholds, and both halves of a pair use the same
    // coding so they compare directly.
    aggiungo(b, GrezzoTemperatura(s.tempAcqua), 2);
    aggiungo(b, GrezzoTemperatura(s.sogliaAcqua), 2);
    aggiungo(b, s.tempoAccensione, 2);
    aggiungo(b, s.sogliaTempo, 2);
    aggiungo(b, s.deltaPressione, 2);
    aggiungo(b, s.sogliaDeltaPressione, 2);
    aggiungo(b, GrezzoTemperatura(s.tempGas), 2);
    aggiungo(b, GrezzoTemperatura(s.sogliaGas), 2);
    return b;
}

std::optional<Bytes> MotoreSimulato::rispondo(SimEcu& ecu, const Bytes& r)
{
    if (!ecu.awake || r.size() < 2)
        return std::nullopt;
    muovo(ecu.requestMicros);
    if (r[0] == 0x21) {
        switch (r[1]) {
        case 0xA1:
            return bloccoA1(ecu.requestMicros);
        case 0xA8:
            return bloccoA8();
        case 0xA9:
            return bloccoA9();
        case 0xA6:
            return BloccoImpianto(stato);
        case 0x37: {
            Bytes b{0x61, 0x37};
            aggiungo(b, stato.livelloSerbatoio, 2);
            return b;
        }
        case 0x20:
            if (r.size() == 5 && r[2] == 0x70 && r[3] == 0x09 && r[4] == 0x04) {
                Bytes b{0x61, 0x20};
                aggiungo(b, stato.alpha1, 2);
                aggiungo(b, stato.alpha2, 2);
                return b;
            }
            return Bytes{0x7F, 0x21, 0x12};
        default:
            return std::nullopt;
        }
    }
    if (r[0] == 0x3B && r[1] == 0xCE) {
        if (r.size() != 3 || r[2] > 1)
            return Bytes{0x7F, 0x3B, 0x12};
        comandiCommutazione.push_back(r[2]);
        // The prepared fault is used once, and the command still takes effect and returns its
        // reply.
        if (guastoCommutazione) {
            ecu.queueFault(*guastoCommutazione);
            guastoCommutazione.reset();
        }
        // Only bit 0 follows the command: a state of 3 with command 0 becomes 2.
        stato.statoCommutatore = (stato.statoCommutatore & ~1) | r[2];
        return Bytes{0x7B, 0xCE};
    }
    return std::nullopt;
}

} // namespace gasecu::sim
