// What each attempt at the link counts: a wake-up that fails counts one, and
// an attempt whose session never came (refused, or its reply ignored) counts
// when the next one starts, whatever that one does.
#include "line_bench.h"

#include "link/core/prova.h"
#include "link/status.h"

#include <optional>

using namespace gasecu;
using namespace gasecu::test;

namespace {

struct CasoTentativo {
    const char* nome;
    int tipoAggancio;      // 0: 5 baud, 1: fast
    bool rispondeCinqueBaud;
    bool sessioneRifiutata; // the attempt before woke the ECU and got no session
    int contati;
};

class Tentativo : public ::testing::TestWithParam<CasoTentativo> {};

TEST_P(Tentativo, ContaCioCheEFallito)
{
    const CasoTentativo& c = GetParam();
    BancoLinea b("QKS");
    prova::Parametri5Baud().Tipo_Agg = std::int16_t(c.tipoAggancio);
    b.ecu->answerFiveBaud = c.rispondeCinqueBaud;
    prova::Stato().Tentativi = 1;
    prova::Stato().AttesaSessione = c.sessioneRifiutata;
    prova::TentativoAggancio();
    ASSERT_TRUE(b.loop.runUntil([] { return !prova::AggancioCinqueBaudInCorso() && !prova::AggancioVeloceInCorso(); }, 10000));
    EXPECT_EQ(Tentativi(), 1 + c.contati);
    EXPECT_EQ(b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione).toInt(), 1 + c.contati)
        << "the count shown is the count";
}

INSTANTIATE_TEST_SUITE_P(
    Aggancio, Tentativo,
    ::testing::Values(CasoTentativo{"SilentAt5BaudAfterARefusedSession", 0, false, true, 2},
                      CasoTentativo{"SilentAt5Baud", 0, false, false, 1},
                      CasoTentativo{"AnsweredAt5BaudAfterARefusedSession", 0, true, true, 1},
                      CasoTentativo{"FastAfterARefusedSession", 1, true, true, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

} // namespace

// A relink the process asked for keeps its code through either initialisation
// (to its first request: StartCommunication, or the session's after 5 baud),
// so that the process's step follows the new session; any other code in
// flight ends with the link.
TEST(Aggancio, UnRiaggancioVolutoTieneIlCodiceFinoAllaSessione)
{
    struct Caso {
        const char* nome;
        int tipoAggancio; // 0: 5 baud, 1: fast
        bool voluto;
        int allaPrima;
    };
    const Caso casi[] = {
        {"fast, a relink of the process", 1, true, 126},
        {"5 baud, a relink of the process", 0, true, 126},
        {"fast, the code of a lost request", 1, false, -1},
        {"5 baud, the code of a lost request", 0, false, -1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoLinea b("QKS");
        prova::Parametri5Baud().Tipo_Agg = std::int16_t(c.tipoAggancio);
        if (c.voluto)
            prova::RiaggancioVoluto(126);
        else
            prova::ImpostoCodice(126);
        std::optional<int> allaPrima;
        std::uint8_t prima = 0;
        b.ecu->requestWatcher = [&](const Bytes& r) {
            if (!allaPrima) {
                allaPrima = CodiceRichiesta;
                prima = r.at(0);
            }
        };
        prova::TentativoAggancio();
        ASSERT_TRUE(b.loop.runUntil([&] { return allaPrima.has_value(); }, 10000)) << "the new link's first request";
        EXPECT_EQ(prima, c.tipoAggancio == 1 ? 0x81 : 0x10);
        EXPECT_EQ(*allaPrima, c.allaPrima);
        EXPECT_EQ(RiaggancioInCorso(), c.voluto);
    }
}

// A relink the process asked for (the ECU restarting under a programming step)
// lives through failed attempts up to the limit that 15 s of the TesterPresent
// interval gives: one attempt short of it the relink is still under way with
// the process's code, at the limit it is given up and the code goes (that
// last attempt then counts once more, as an idle one).
TEST(Aggancio, UnRiaggancioVolutoSiAbbandonaAlLimiteDeiTentativi)
{
    // 15 s of TesterPresent intervals: 2.5 rounds to 3
    for (const auto& [distanza, limite] : {std::pair{6000, 3}, std::pair{7500, 2}}) {
        SCOPED_TRACE(distanza);
        BancoLinea b("QKS");
        b.ecu->setMute(true);
        prova::Parametri5Baud().Distanza_TP = std::int16_t(distanza);
        EseguoSeguito(Seguito::Riaggancio(126));
        ASSERT_TRUE(RiaggancioInCorso());
        for (int k = 1; k < limite; ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(b.loop.runUntil([k] { return Tentativi() >= k || !RiaggancioInCorso(); }, 4.0 * distanza));
            EXPECT_EQ(Tentativi(), k);
            EXPECT_TRUE(RiaggancioInCorso()) << "given up short of the limit";
            EXPECT_EQ(CodiceRichiesta, 126);
        }
        ASSERT_TRUE(b.loop.runUntil([] { return !RiaggancioInCorso(); }, 4.0 * distanza)) << "never given up";
        EXPECT_EQ(b.ecu->fastWakeups, limite) << "attempts made";
        EXPECT_EQ(Tentativi(), limite + 1);
        EXPECT_NE(CodiceRichiesta, 126);
    }
}
