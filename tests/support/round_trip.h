#pragma once
// Every block the program reads and writes back gives the ECU the bytes it
// sent when nothing was edited: replies of random bytes (seeded) and of the
// edge words go through the program's own decoder, the write is built from the
// values as read, and each field is compared with what was read. A write built
// after an edit of one field (a table row whose builder edits first) gives
// every other field back the same way. Each library gives the table of the
// blocks it builds.
#include "../params/params_bench.h"
#include "link/core/prova.h"

#include "pages/rpm/rpm_params.h"
#include "mapfiles/map_image.h"
#include "params/decoder.h"
#include "platform/files.h"
#include "shell/conversions.h"

#include <filesystem>
#include <functional>
#include <random>

namespace gasecu::test {

// One block: its reply layout (field widths in wire order), who reads it, how
// the write is built, and what the write may change of the bytes read, each
// with its reason.
struct BloccoScritto {
    const char* nome;
    std::uint8_t lid;
    int pagina, codice;
    std::vector<int> larghezze;
    std::function<Bytes()> scrivo;
    // The bytes read as the write must carry them (the documented decisions).
    std::function<Bytes(Bytes)> atteso = [](Bytes b) { return b; };
    // Keeps a generated reply inside what the ECU may send (an index, a probe).
    std::function<void(Bytes&)> dominio = [](Bytes&) {};
    // Blocks read before this one (another block's fields the write carries).
    std::vector<Bytes> prima = {};
    // The list the page reads through.
    ListaRichieste* coda = &prova::ListaLettura();
    // Replies of random bytes after the edge words (a block through a map
    // image file takes a few: each one writes and reads the whole file).
    int casuali = 40;
};

// The widths of a map row of block B5: the sub-identifier, then its cells.
inline std::vector<int> LarghezzeRigaB5(int celle)
{
    std::vector<int> v{1};
    v.insert(v.end(), std::size_t(celle), 2);
    return v;
}

// A write's data after 3B and the local id.
inline Bytes SenzaIdentificativo(const Bytes& richiesta) { return Bytes(richiesta.begin() + 2, richiesta.end()); }

// Bit 3 of the first calibration-mode byte (block C0) is the mode the pages
// set for their stay: their exit writes it cleared.
inline Bytes SenzaModoDellaPagina(Bytes b)
{
    b[0] &= 0xF7;
    return b;
}

// The replies of one block: every word at each edge, then seeded random bytes.
inline std::vector<Bytes> RisposteDelBlocco(const BloccoScritto& b)
{
    int n = 0;
    for (int w : b.larghezze)
        n += w;
    std::vector<Bytes> v;
    for (int bordo : {0, 0x7FFF, 0x8000, 0x8001, 0xFFFF}) {
        Bytes r;
        for (int w : b.larghezze)
            AggiungoLE(r, w == 1 ? bordo & 0xFF : bordo, w);
        v.push_back(r);
    }
    // 313 ticks show as 2.50 ms, which would go back as 312.
    Bytes tick;
    for (int w : b.larghezze)
        AggiungoLE(tick, 313, w);
    v.push_back(tick);
    std::mt19937 caso(0xC6u + b.lid);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < b.casuali; ++k) {
        Bytes r;
        for (int i = 0; i < n; ++i)
            r.push_back(std::uint8_t(byte(caso)));
        v.push_back(r);
    }
    for (Bytes& r : v)
        b.dominio(r);
    return v;
}

// Each block of the table, read from each of its replies and written from its
// values as read.
inline void OgniBloccoScrittoComeLetto(const std::vector<BloccoScritto>& blocchi)
{
    BancoParametri banco;
    for (auto& p : banco.pagine.pagine)
        p->vociPercSafTON = VociPercSafTON();
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
    for (const BloccoScritto& b : blocchi)
        for (const Bytes& dati : RisposteDelBlocco(b)) {
            SCOPED_TRACE(::testing::Message() << b.nome << " " << ::testing::PrintToString(dati));
            CodicePagina = std::uint8_t(b.pagina);
            for (const Bytes& p : b.prima) {
                banco.lista(*b.coda, {{0x21, p[1]}}, b.codice);
                EseguoSeguito(InterpretoBloccoParametri(p));
            }
            Bytes r{0x61, b.lid};
            r.insert(r.end(), dati.begin(), dati.end());
            banco.lista(*b.coda, {{0x21, b.lid}}, b.codice);
            EseguoSeguito(InterpretoBloccoParametri(r));
            const Bytes atteso = b.atteso(dati);
            const Bytes scritto = b.scrivo();
            ASSERT_EQ(scritto.size(), atteso.size());
            // field by field, so a failure names the field
            std::size_t pos = 0;
            for (std::size_t f = 0; f < b.larghezze.size() && pos < atteso.size(); ++f) {
                const std::size_t w = std::min<std::size_t>(std::size_t(b.larghezze[f]), atteso.size() - pos);
                EXPECT_EQ(Bytes(scritto.begin() + long(pos), scritto.begin() + long(pos + w)),
                          Bytes(atteso.begin() + long(pos), atteso.begin() + long(pos + w)))
                    << "field " << f + 1;
                pos += w;
            }
            EXPECT_EQ(scritto, atteso);
        }
}

// The fields that hold the ECU's "no value" word as read (0x8000 where that
// reads 0), each with what it shows.
inline std::vector<std::pair<Parametro*, double>> CampiSenzaValore(const std::vector<Parametro*>& campi)
{
    std::vector<std::pair<Parametro*, double>> v;
    for (Parametro* p : campi)
        if (p->ZeroSe8000 && p->GrezzoLetto == -32768 && GrezzoDelValore(*p, p->Valore))
            v.push_back({p, p->Valore});
    return v;
}
// Each of them shows again what it showed when read (after a save and a load).
inline void MostranoComeLetti(const std::vector<std::pair<Parametro*, double>>& campi)
{
    for (auto [p, v] : campi)
        EXPECT_EQ(p->Valore, v) << "a 0x8000 word through the map image";
}

// A page's fields saved into a map image of zeros and loaded back, the wire
// words forgotten in between: every field the ECU sent as its "no value" word
// (0x8000 where that reads 0) shows after the load what it showed when read.
inline void SenzaValoreAttraversoImmagine(const std::filesystem::path& file, const std::vector<Parametro*>& campi,
                                          const std::function<bool()>& salvo, const std::function<bool()>& carico)
{
    const auto senzaValore = CampiSenzaValore(campi);
    EXPECT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
    EXPECT_TRUE(salvo());
    for (Parametro* p : campi)
        DimenticoGrezzo(*p);
    EXPECT_TRUE(carico());
    MostranoComeLetti(senzaValore);
}

} // namespace gasecu::test
