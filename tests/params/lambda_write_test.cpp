#include "params_bench.h"
#include "link/core/prova.h"

#include "params/lambda_write.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {
// 61 BA reply of one probe: index, enable word, two shared bytes, options, four values.
Bytes RispostaBA(int sonda, int abil, int a, int b, int opzioni, std::initializer_list<long> valori)
{
    Bytes r{0x61, 0xBA, std::uint8_t(sonda), std::uint8_t(abil), std::uint8_t(a), std::uint8_t(b), std::uint8_t(opzioni)};
    for (long v : valori)
        AggiungoLE(r, v, 2);
    return r;
}
Bytes Scrittura(const Bytes& risposta)
{
    Bytes w = risposta;
    w[0] = 0x3B;
    return w;
}
} // namespace

// Both probes read back and written as read give the ECU exactly its bytes
// (the shared bytes of the last reply); edits reach only their own fields.
TEST(LambdaWrite, BothProbesByteExact)
{
    BancoParametri b;
    const Bytes r0 = RispostaBA(0, 0x30, 0x11, 0x22, 0x01, {0xFF9C, 0x1388, 0x8000, 0x7FFF});
    const Bytes r1 = RispostaBA(1, 0x70, 0x33, 0x44, 0x01, {100, 900, 397, 503});
    DecodificoBA(r0);
    DecodificoBA(r1);
    auto& im = ImmagineParametri;
    EXPECT_EQ(im.SondaProbe[0][1].Valore, -100);
    EXPECT_EQ(im.SondaProbe[0][3].Valore, -32768);

    Bytes atteso0 = Scrittura(r0);
    atteso0[3] = 0x70; // block-wide bytes come from the last reply
    atteso0[4] = 0x33;
    atteso0[5] = 0x44;
    prova::CodaScrittura() = ListaRichieste{};
    prova::CodaScrittura().Codice[5] = 999; // an earlier page's entry must not run on
    PreparoScritturaLambda(Valori::Letti, 0, Invio::Avvio, 252);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio, atteso0);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Messaggio, Scrittura(r1));
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio.size(), 15u);
    for (int i : {0, 1}) {
        EXPECT_EQ(VoceInLista(Lista::Scrittura, i).Codice, 252);
        EXPECT_EQ(VoceInLista(Lista::Scrittura, i).Timeout, 2000);
    }
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 2).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
    EXPECT_EQ(prova::RichiestaSingola().Codice, 252);
    EXPECT_EQ(prova::InvioMessaggio()->interval(), 100);
    b.line.clearRecords();
    prova::InvioMessaggio()->setEnabled(true); // the send tick takes the first entry
    b.loop.advance(150);
    const auto filo = b.richieste();
    ASSERT_FALSE(filo.empty());
    EXPECT_EQ(filo.front(), atteso0);

    // "Sonda invertita" on probe 2 and probe 1 switched off: current values
    im.SondaProbe[1][0].Valore = 0x09;
    im.SondeComuni[1].Valore = 0x60;
    im.SondaProbe[0][1].Valore = -100;
    im.SondaProbe[1][4].Valore = 70000; // beyond the width: its low 16 bits go
    PreparoScritturaLambda(Valori::Correnti, 0, Invio::Avvio, 251);
    const Bytes& w0 = VoceInLista(Lista::Scrittura, 0).Messaggio;
    const Bytes& w1 = VoceInLista(Lista::Scrittura, 1).Messaggio;
    EXPECT_EQ(w0, (Bytes{0x3B, 0xBA, 0x00, 0x60, 0x33, 0x44, 0x01, 0x9C, 0xFF, 0x88, 0x13, 0x00, 0x80, 0xFF, 0x7F}));
    EXPECT_EQ(w1, (Bytes{0x3B, 0xBA, 0x01, 0x60, 0x33, 0x44, 0x09, 100, 0, 0x84, 0x03, 0x8D, 0x01, 0x70, 0x11}));
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, 251);
}

// The deformation page queues the blocks without starting them and goes on
// from entry 2; entries past the queue's end are refused, not written.
TEST(LambdaWrite, OnlyQueuedAndBounds)
{
    BancoParametri b;
    prova::CodaScrittura() = ListaRichieste{};
    prova::RichiestaSingola() = {};
    prova::TimeoutInCorso()->setEnabled(true);
    PreparoScritturaLambda(Valori::Letti, 0, Invio::SoloCoda, 237);
    EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Codice, 237);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 2).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
    PreparoScritturaLambda(Valori::Correnti, 3, Invio::SoloCoda, 236);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 4).Messaggio[2], 0x01);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 5).Codice, -1);
    EXPECT_NO_THROW(PreparoScritturaLambda(Valori::Correnti, UltimaVoceListaRichieste - 1, Invio::SoloCoda, 236));
    EXPECT_THROW(PreparoScritturaLambda(Valori::Correnti, UltimaVoceListaRichieste, Invio::SoloCoda, 236), std::out_of_range);
    EXPECT_THROW(PreparoScritturaLambda(Valori::Correnti, -1, Invio::SoloCoda, 236), std::out_of_range);
    EXPECT_THROW(DatiBloccoLambda(2, false), std::out_of_range);
}
