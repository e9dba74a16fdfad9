/*
 * Seeds the memory with sample transients blocks and registers the writes and the live read that
 * work on them. Multi-byte fields go low byte first. The write handlers log each request in
 * scritture and then store the data reshaped to the layout a read returns, so reading back after a
 * write shows what was kept. The handlers hold references to the memory and to the live values,
 * both of which must outlive them.
 */
#include "sim/sim_transients.h"

#include <algorithm>

namespace gasecu::sim {

namespace {

// Negative values come out in two's complement: -300 in two bytes is D4 FE.
void metto(Bytes& b, int v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}

// A write's data after the local id.
Bytes dati(const Bytes& req) { return req.size() > 2 ? Bytes(req.begin() + 2, req.end()) : Bytes{}; }

} // namespace

Bytes BloccoC9Campione()
{
    // Three configuration bytes (probes 1 and 2 fitted, open loop allowed), then
    // the ten fields as the write carries them.
    Bytes b{0x00, 0x30, 0x02};
    // The ten fields take 18 bytes, so the block is 21 bytes with the three configuration bytes in
    // front.
    for (auto [v, n] : {std::pair{1000, 2}, {1300, 2}, {50, 2}, {1500, 2}, {3, 1}, {10, 1}, {2000, 2}, {400, 2}, {-200, 2}, {10, 2}})
        metto(b, v, n);
    return b;
}

Bytes BloccoD8Campione()
{
    Bytes b;
    // Six words, one byte and one word make 15 bytes, the same length the D8 write handler cuts
    // to.
    for (int v : {-300, 10, 200, 12, 6, 250})
        metto(b, v, 2);
    b.push_back(0);
    metto(b, 6000, 2);
    return b;
}

void InstalloTransitori(SimEcu& ecu, MemoriaEcu& memoria)
{
    memoria.impostoBlocco(0xC9, BloccoC9Campione());
    memoria.impostoBlocco(0xD8, BloccoD8Campione());
    Bytes d7;
    for (int v : {1126, 548, 584, -300, 300})
        metto(d7, v, 2);
    d7.push_back(0);
    memoria.impostoBlocco(0xD7, d7);
    Bytes db;
    // Sixteen words in steps of 10 from 944 to 1094, passing 1024 at k = 8.
    for (int k = 0; k < 16; ++k)
        metto(db, 1024 + 10 * (k - 8), 2);
    db.push_back(0x01);
    metto(db, 512, 2);
    memoria.impostoBlocco(0xDB, db);
    Bytes d1{0x00};
    metto(d1, 1500, 2);
    metto(d1, 300, 2);
    metto(d1, 0, 2);
    d1.push_back(0x03); // internal variator on, 16x8 map
    memoria.impostoBlocco(0xD1, d1);
    Bytes d2;
    // The axes of the 16x8 map: sixteen points from 800 to 8000, then eight from 200 to 1600.
    for (int i = 0; i < 16; ++i)
        metto(d2, 800 + 480 * i, 2);
    for (int i = 0; i < 8; ++i)
        metto(d2, 200 + 200 * i, 2);
    memoria.impostoBlocco(0xD2, d2);
    for (int r = 0; r < 8; ++r) {
        Bytes riga;
        // Integer division gives neighbouring columns the same value in pairs; cells run from 10
        // in the first corner to 24 in the last.
        for (int c = 0; c < 16; ++c)
            metto(riga, 10 + r + c / 2, 2);
        memoria.impostoBlocco(0xB5, std::uint8_t(0x60 + r), riga);
    }
    // Only the first 17 words are replaced, with 600 to 7000 in steps of 400, and any bytes after
    // them are kept. A B4 that is absent or shorter than 34 bytes is left alone.
    if (const Bytes* b4 = memoria.blocco(0xB4); b4 && b4->size() >= 34) {
        Bytes asse = *b4;
        for (int i = 0; i < 17; ++i) {
            asse[std::size_t(2 * i)] = std::uint8_t((600 + 400 * i) & 0xFF);
            asse[std::size_t(2 * i + 1)] = std::uint8_t((600 + 400 * i) >> 8);
        }
        memoria.impostoBlocco(0xB4, asse);
    }

    // C9 answers its configuration bytes ahead of the fields a write carries;
    // D8 and D1 answer only the leading fields of theirs.
    ecu.setService(0x3B, 0xC9, [&memoria](SimEcu&, const Bytes& req) -> std::optional<Bytes> {
        memoria.scritture.push_back(req);
        const Bytes* vecchio = memoria.blocco(0xC9);
        // The three leading bytes are copied out before the block is replaced, since a write does
        // not carry them. With no usable old block they become zeros.
        Bytes b = vecchio && vecchio->size() >= 3 ? Bytes(vecchio->begin(), vecchio->begin() + 3) : Bytes(3, 0);
        const Bytes d = dati(req);
        b.insert(b.end(), d.begin(), d.end());
        memoria.impostoBlocco(0xC9, b);
        return Bytes{0x7B, 0xC9};
    });
    for (auto [lid, n] : {std::pair<std::uint8_t, std::size_t>{0xD8, 15}, {0xD1, 8}}) {
        // lid and n are copied into the handler because the loop's pair is gone by the time a
        // write arrives. Data longer than n is cut; shorter data is stored as sent.
        ecu.setService(0x3B, lid, [&memoria, lid = lid, n = n](SimEcu&, const Bytes& req) -> std::optional<Bytes> {
            memoria.scritture.push_back(req);
            Bytes d = dati(req);
            if (d.size() > n)
                d.resize(n);
            memoria.impostoBlocco(lid, d);
            return Bytes{0x7B, lid};
        });
    }
    // The page's live block: engine at idle on gas.
    static const VivoTransitori minimo;
    // The handler keeps a reference, which is why minimo is static and not a plain local.
    InstalloVivoTransitori(ecu, minimo);
}

Bytes BloccoA3(const VivoTransitori& v)
{
    Bytes r{0x61, 0xA3};
    for (auto [x, n] : {std::pair{v.giri, 2}, {v.map, 2}, {v.deltaQB, 2}, {v.correzione, 2}, {v.lambda1, 2},
                        {v.lambda2, 2}, {v.pressBenzina, 2}, {v.statoTransitori, 1}, {v.cilindri, 1}, {v.modular, 1},
                        {v.statoAlim, 1}, {v.statoCom, 1}, {v.libero, 2}, {v.acqua, 2}, {v.tonB, 2}, {v.tonG, 2},
                        {v.quantitaNum, 2}, {v.quantitaDen, 2}, {v.ariaOBD, 2}, {v.baro, 2}, {v.p1, 2}, {v.errori, 1},
                        {v.statoAria, 1}, {v.anticipo, 1}, {v.ix, 1}, {v.iy, 1}, {v.variatore, 1}})
        metto(r, x, n);
    // The cut stops at the two header bytes: tagliati = 5 leaves 40 of the 45 bytes, and 100
    // leaves just 61 A3.
    r.resize(r.size() - std::min(v.tagliati, r.size() - 2));
    return r;
}

void InstalloVivoTransitori(SimEcu& ecu, const VivoTransitori& v)
{
    // v is captured by reference, so a temporary must not be passed here.
    ecu.setService(0x21, 0xA3, [&v](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
        if (!e.awake)
            return std::nullopt;
        return BloccoA3(v);
    });
}

} // namespace gasecu::sim
