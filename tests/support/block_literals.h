#pragma once
// What one word of a block's reply reads as, through the program's own
// decoder and the reading page's row: each case sets the words of some fields
// (the others 0), reads the reply and looks at one value; the write built
// from the values as read then gives the ECU back the bytes it sent.
#include "round_trip.h"
#include "link/core/prova.h"

#include <map>

namespace gasecu::test {

struct LetteraleDelBlocco {
    const char* nome;
    std::map<int, int> parole; // field (from 1) -> word
    std::function<double()> letto;
    double atteso;
    // false where the Part gives a default for the word read (a point of 0)
    bool scrittoComeLetto = true;
};

struct BloccoLetto {
    std::uint8_t lid;
    int pagina, codice;
    std::vector<int> larghezze;
    std::function<Bytes()> scrivo;
    ListaRichieste* coda = &prova::ListaLettura();
    // the words of the fields a case leaves alone (else 0)
    std::map<int, int> base = {};
    // the bytes read as the write carries them (as in BloccoScritto)
    std::function<Bytes(Bytes)> atteso = [](Bytes b) { return b; };
};

inline Bytes RispostaDalleParole(const BloccoLetto& b, const std::map<int, int>& parole)
{
    Bytes r;
    for (std::size_t f = 0; f < b.larghezze.size(); ++f) {
        const auto it = parole.find(int(f) + 1);
        const auto b0 = b.base.find(int(f) + 1);
        AggiungoLE(r, it != parole.end() ? it->second : b0 != b.base.end() ? b0->second : 0, b.larghezze[f]);
    }
    return r;
}

// `prepara` runs before each reply (the ECU type, the page's lists).
inline void OgniLetteraleDelBlocco(const BloccoLetto& b, const std::vector<LetteraleDelBlocco>& casi,
                                   const std::function<void()>& prepara = {})
{
    BancoParametri banco;
    for (auto& p : banco.pagine.pagine)
        p->vociPercSafTON = VociPercSafTON();
    for (const LetteraleDelBlocco& c : casi) {
        SCOPED_TRACE(c.nome);
        if (prepara)
            prepara();
        CodicePagina = std::uint8_t(b.pagina);
        const Bytes dati = RispostaDalleParole(b, c.parole);
        Bytes r{0x61, b.lid};
        r.insert(r.end(), dati.begin(), dati.end());
        banco.lista(*b.coda, {{0x21, b.lid}}, b.codice);
        EseguoSeguito(InterpretoBloccoParametri(r));
        EXPECT_NEAR(c.letto(), c.atteso, 1e-9);
        if (b.scrivo && c.scrittoComeLetto)
            EXPECT_EQ(Bytes(b.scrivo()), b.atteso(dati)) << "written back from the values as read";
    }
}

} // namespace gasecu::test
