/*
 * Plays the car's OBD side of the simulated ECU from plain fields that a test can set and inspect.
 * Reads pass through leggo, which first spends a one-shot substitute if there is one, and writes
 * pass through scrivo, which changes the same fields the reads report. A PID list written with 3B
 * DE therefore shapes the next 61 DE and the slots of 61 DF. The registered handlers keep this
 * object's address, so it must stay in place for as long as the ECU can call them.
 */
#include "sim/sim_obd.h"

namespace gasecu::sim {

AutoOBD::AutoOBD() = default;

void AutoOBD::installo(SimEcu& ecu)
{
    for (std::uint8_t lid : {0xDC, 0xDE, 0xDF, 0xE0})
        ecu.setService(0x21, lid, [this](SimEcu&, const Bytes& r) { return leggo(r); });
    for (std::uint8_t lid : {0xDE, 0xE0})
        ecu.setService(0x3B, lid, [this](SimEcu&, const Bytes& r) { return scrivo(r); });
}

void AutoOBD::supporto(std::initializer_list<int> pid)
{
    for (int p : pid)
        if (p >= 0 && p < int(supportati.size()))
            supportati[std::size_t(p)] = true;
}

Bytes AutoOBD::rispostaDC() const
{
    Bytes r{0x61, 0xDC, tipoImpostato, tipoTrovato, std::uint8_t(bitmapValida ? 0xFF : 0x00)};
    Bytes bitmap(12, 0);
    // PID 1 is the top bit of the first byte, and PID 0 has no bit. PID 0x0C is index 11, so it
    // sets 0x80 >> 3 = 0x10 in the second byte; 0x5A, the last, lands in the twelfth.
    for (int p = 1; p <= 0x5A; ++p)
        if (supportati[std::size_t(p)])
            bitmap[std::size_t((p - 1) / 8)] |= std::uint8_t(0x80 >> ((p - 1) % 8));
    r.insert(r.end(), bitmap.begin(), bitmap.end());
    return r;
}

Bytes AutoOBD::rispostaDE() const
{
    Bytes r{0x61, 0xDE, std::uint8_t(elenco.size())};
    r.insert(r.end(), elenco.begin(), elenco.end());
    return r;
}

Bytes AutoOBD::rispostaDF() const
{
    Bytes r{0x61, 0xDF};
    for (std::uint8_t pid : elenco) {
        Bytes slot(8, 0);
        auto v = valori.find(pid);
        // The range test must come before supportati is indexed, because a written list can hold
        // any byte. A PID without a value still takes a full slot with length 0, so slot positions
        // keep matching elenco.
        if (pid != 0 && pid <= 0x5A && supportati[pid] && !senzaValore.count(pid) && v != valori.end()) {
            const std::size_t n = std::min<std::size_t>(v->second.size(), 6);
            // The length counts itself and the PID: two data bytes for PID 0x0C give 04 0C, the
            // two bytes, then four zeros.
            slot[0] = std::uint8_t(n + 2);
            slot[1] = pid;
            for (std::size_t i = 0; i < n; ++i)
                slot[2 + i] = v->second[i];
        } else {
            slot[1] = pid;
        }
        r.insert(r.end(), slot.begin(), slot.end());
    }
    if (tipoInDF)
        r.push_back(tipoTrovato);
    return r;
}

Bytes AutoOBD::rispostaE0() const { return {0x61, 0xE0, tipoImpostato, opzione}; }

std::optional<Bytes> AutoOBD::leggo(const Bytes& req)
{
    richieste.push_back(req);
    const std::uint8_t lid = req[1];
    // The request is logged before this, so a substituted answer still leaves its trace in
    // richieste.
    if (auto s = sostituzioni.find(lid); s != sostituzioni.end()) {
        Bytes r = s->second;
        sostituzioni.erase(s);
        return r;
    }
    switch (lid) {
    case 0xDC:
        return rispostaDC();
    case 0xDE:
        return rispostaDE();
    case 0xDF:
        return rispostaDF();
    default:
        return rispostaE0();
    }
}

std::optional<Bytes> AutoOBD::scrivo(const Bytes& req)
{
    richieste.push_back(req);
    scritture.push_back(req);
    if (req[1] == 0xDE) {
        // 19 bytes are the service, the identifier, the count and 16 PID places. A refused write
        // is logged but leaves elenco as it was.
        if (req.size() != 19)
            return Bytes{0x7F, 0x3B, 0x12};
        // A count above 16 is capped, so the copy ends at byte 19 at the latest.
        elenco.assign(req.begin() + 3, req.begin() + 3 + std::min<int>(req[2], 16));
    } else {
        if (req.size() != 4)
            return Bytes{0x7F, 0x3B, 0x12};
        tipoImpostato = req[2];
        opzione = req[3];
    }
    return Bytes{0x7B, req[1]};
}

void PreparoAutoCampione(AutoOBD& car)
{
    car.tipoImpostato = 16;
    car.tipoTrovato = 3;
    car.supporto({0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x14, 0x15, 0x1F,
                  0x2F, 0x33, 0x46});
    car.elenco = {0x0C, 0x05, 0x0F, 0x0D, 0x01};
    // Values are raw OBD bytes: 0C 80 for PID 0x0C is 3200 / 4 = 800 rpm, and 0x78 for PID 0x05 is
    // 120 - 40 = 80 degrees C.
    car.valori = {{0x01, {0x00}},       {0x03, {0x02}},       {0x04, {0x40}},       {0x05, {0x78}},
                  {0x06, {0x82}},       {0x07, {0x7C}},       {0x0B, {0x23}},       {0x0C, {0x0C, 0x80}},
                  {0x0D, {0x00}},       {0x0E, {0x8C}},       {0x0F, {0x3C}},       {0x10, {0x01, 0x90}},
                  {0x13, {0x03}},       {0x14, {0x5A, 0x80}}, {0x15, {0x8C, 0xFF}}, {0x1F, {0x00, 0x3C}},
                  {0x2F, {0x99}},       {0x33, {0x64}},       {0x46, {0x41}}};
}

} // namespace gasecu::sim
