// What each attempt at the link counts: a wake-up that fails counts one, and
// an attempt whose session never came (refused, or its reply ignored) counts
// when the next one starts, whatever that one does.
#include "line_bench.h"

#include "link/init.h"
#include "link/status.h"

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
    Parametri5Baud.Tipo_Agg = std::int16_t(c.tipoAggancio);
    b.ecu->answerFiveBaud = c.rispondeCinqueBaud;
    StatoCollegamento.Tentativi = 1;
    StatoCollegamento.AttesaSessione = c.sessioneRifiutata;
    TentativoAggancio();
    ASSERT_TRUE(b.loop.runUntil([] { return !AggancioCinqueBaudInCorso() && !AggancioVeloceInCorso(); }, 10000));
    EXPECT_EQ(StatoCollegamento.Tentativi, 1 + c.contati);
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
