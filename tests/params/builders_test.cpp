#include "params_bench.h"
#include "link/core/prova.h"

#include "params/builders.h"

using namespace gasecu;
using namespace gasecu::test;

// Decoding a reply and building the block back from the values read gives the
// bytes received; the known vectors come out as the ECU expects them.
TEST(WriteBuilders, RoundTripsAndVectors)
{
    BancoParametri b;
    struct Caso {
        const char* nome;
        int pagina, codice;
        Bytes dati;
        std::function<Bytes()> costruisco;
    };
    Bytes cc{1, 2, 3, 0x00, 0x04, 0x00, 0xFE, 0x10, 0x00, 0xFA, 0x00};
    Bytes d0;
    AggiungoLE(d0, 524288, 4);
    AggiungoLE(d0, -1536, 4);
    for (long v : {100L, 0xFFFFL, 7L, 300L})
        AggiungoLE(d0, v, 2);
    d0.push_back(5);
    d0.push_back(6);
    d0.push_back(0x0D);
    for (long v : {1500L, 250L, 12L, 125L})
        AggiungoLE(d0, v, 2);
    d0.push_back(0x80);
    Bytes db;
    // 1000 and 700 read as 98 % and 68 %, which would go back as 1004 and 696
    for (int k = 0; k < 16; ++k)
        AggiungoLE(db, k == 5 ? 1000 : k == 8 ? 700 : k % 3 == 0 ? 1024 : (k % 3 == 1 ? 614 : 1434), 2);
    db.push_back(0x0D);
    AggiungoLE(db, 512, 2);
    Bytes d3;
    for (int f = 1; f <= 16; ++f)
        AggiungoLE(d3, f == 10 ? 64 : (f == 15 ? 625 : 100 * f), 2);
    const std::vector<Caso> casi{
        {"CC", 10, 420, cc, [] { return DatiBloccoCC(false); }},
        {"D0", 10, 420, d0, [] {
             Bytes atteso = DatiBloccoD0(false);
             return atteso;
         }},
        {"DB", 10, 420, db, [] { return DatiBloccoDB(false); }},
        {"D3", 4, 350, d3, [] { return DatiBloccoD3(false); }},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        CodicePagina = std::uint8_t(k.pagina);
        Bytes r{0x61, 0};
        r[1] = std::uint8_t(std::string(k.nome) == "CC" ? 0xCC : std::string(k.nome) == "D0" ? 0xD0 : std::string(k.nome) == "DB" ? 0xDB : 0xD3);
        r.insert(r.end(), k.dati.begin(), k.dati.end());
        b.lista(prova::ListaLettura(), {{0x21, r[1]}}, k.codice);
        EseguoSeguito(InterpretoBloccoParametri(r));
        Bytes atteso = k.dati;
        if (r[1] == 0xD0) {
            // fields 5, 6, 9 and 14 are read only; the write carries the other ten
            atteso.erase(atteso.begin() + 12, atteso.begin() + 16);
            atteso.erase(atteso.begin() + 14);
            atteso.pop_back();
        }
        EXPECT_EQ(k.costruisco(), atteso);
    }
    // Known vectors.
    auto& im = ImmagineParametri;
    im.ParametriCC[4].Valore = -0.5;
    im.ParametriCC[7].Valore = 2.0;
    const Bytes c = DatiBloccoCC(true);
    EXPECT_EQ(Bytes(c.begin() + 3, c.begin() + 5), (Bytes{0x00, 0xFE}));
    EXPECT_EQ(Bytes(c.begin() + 9, c.end()), (Bytes{0xFA, 0x00}));
    im.ParametriD0[1].Valore = 125;
    im.ParametriD0[2].Valore = -1.5;
    const Bytes d = DatiBloccoD0(true);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 8), (Bytes{0x00, 0x00, 0x08, 0x00, 0x00, 0xFA, 0xFF, 0xFF}));
    im.StrategiaOL.Valore = 0;
    im.TempAriaOL.Valore = 1;
    EXPECT_EQ(DatiBloccoDB(true)[32], 0x0E);
    EXPECT_EQ(DatiBloccoDB(false)[32], 0x0D);
}

TEST(WriteBuilders, QueueEntriesAndStart)
{
    BancoParametri b;
    prova::CodaScrittura() = ListaRichieste{};
    PreparoScritturaBloccoCC(Valori::Correnti, 3, Invio::SoloCoda, 421);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 3).Codice, 421);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 4).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1); // only queued
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
    PreparoBloccoDB(421, Valori::Correnti, 4, Invio::Avvio);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 4).Messaggio.size(), 37u);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 5).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
    EXPECT_EQ(prova::RichiestaSingola().Codice, VoceInLista(Lista::Scrittura, 0).Codice);
    EXPECT_EQ(prova::InvioMessaggio()->interval(), 100);
    EXPECT_THROW(MandoGuadagnoOffsetIniezione(Valori::Correnti, 120, Invio::SoloCoda, 281), std::out_of_range);
    // with the link down DB and D3 queue nothing
    prova::Stato().CollegamentoAttivo = false;
    prova::CodaScrittura() = ListaRichieste{};
    PreparoBloccoD3(351, Valori::Correnti, 0, Invio::Avvio);
    PreparoBloccoDB(301, Valori::Correnti, 0, Invio::Avvio);
    EXPECT_TRUE(VoceInLista(Lista::Scrittura, 0).Messaggio.empty());
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
}

// A list started part-way goes on from the entry given: that entry is the one
// sent, with its own code and time-out, and the list's index stands on it.
TEST(WriteQueue, StartedFromAnEntryGoesOnFromIt)
{
    BancoParametri b;
    prova::CodaScrittura() = ListaRichieste{};
    CodaRichieste coda;
    for (int i = 0; i < 4; ++i)
        coda.metto(RichiestaScrittura(idlocale::ModoCalibrazione, {std::uint8_t(i)}), 500 + i, 1000 + 100 * i);
    coda.chiudo();
    for (int da : {2, 0, 3}) {
        SCOPED_TRACE(da);
        AvvioListaDa(Lista::Scrittura, da, 150);
        EXPECT_EQ(IndiceLista(Lista::Scrittura), da);
        EXPECT_EQ(prova::RichiestaSingola().Messaggio, (Bytes{0x3B, idlocale::ModoCalibrazione, std::uint8_t(da)}));
        EXPECT_EQ(prova::RichiestaSingola().Codice, 500 + da);
        EXPECT_EQ(prova::RichiestaSingola().Timeout, 1000 + 100 * da);
        EXPECT_EQ(prova::InvioMessaggio()->interval(), 150);
    }
    EXPECT_THROW(AvvioListaDa(Lista::Scrittura, UltimaVoceListaRichieste + 1), std::out_of_range);
}

// A short queue put where a longer one stood must end where it ends: an entry
// left from before is never sent after it.
TEST(WriteQueue, EndsAfterItsOwnEntriesAndKeepsTheListOnOverflow)
{
    BancoParametri b;
    prova::CodaScrittura() = ListaRichieste{};
    CodaRichieste lunga;
    for (int i = 0; i < 3; ++i)
        lunga.scrivo(idlocale::ModoCalibrazione, {std::uint8_t(i)}, 500);
    lunga.chiudo();
    CodaRichieste corta;
    corta.scrivo(idlocale::BloccoC0, {1, 2, 3}, 501).avvio(250);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio, (Bytes{0x3B, 0xC0, 1, 2, 3}));
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Codice, -1);
    EXPECT_TRUE(VoceInLista(Lista::Scrittura, 1).Messaggio.empty());
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
    EXPECT_EQ(prova::RichiestaSingola().Messaggio, VoceInLista(Lista::Scrittura, 0).Messaggio);
    EXPECT_EQ(prova::RichiestaSingola().Codice, 501);
    EXPECT_EQ(prova::RichiestaSingola().Timeout, 2000);
    EXPECT_EQ(prova::InvioMessaggio()->interval(), 250);

    // The last entry still has room for the end mark; one more is refused.
    CodaRichieste piena(Lista::Lettura, UltimaVoceListaRichieste);
    piena.metto({0x21, 0xC0}, 280).chiudo();
    EXPECT_EQ(VoceInLista(Lista::Lettura, UltimaVoceListaRichieste + 1).Codice, -1);
    const auto prima = prova::ListaLettura().Messaggio;
    EXPECT_THROW(piena.metto({0x21, 0xC1}, 280), std::out_of_range);
    EXPECT_EQ(prova::ListaLettura().Messaggio, prima);
    EXPECT_THROW(CodaRichieste(Lista::Lettura, -1), std::out_of_range);
}
