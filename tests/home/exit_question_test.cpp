// The exit question as the program asks it, in its own box, ended every way a
// box can end: only Yes ends the program; No holds the keys, so Return keeps
// it running, and Escape or the frame's close box count as No.
#include "home_fixture.h"
#include "tests/support/question_endings.h"

#include "home/home_services.h"
#include "platform/port.h"

namespace gasecu::test {
namespace {

// The real box in place of the recorder's answers.
struct BoxVero : PresentatoreMessaggio {
    int mostro(const QString& testo, int stile, const QString& titolo, int tasto) override
    {
        return MsgBox1::mostro(testo, stile, titolo, tasto);
    }
};

class DomandaDiUscita : public HomeTest, public ::testing::WithParamInterface<FineDomanda> {};

TEST_P(DomandaDiUscita, SoloSiChiudeIlProgramma)
{
    const FineDomanda fine = GetParam();
    BoxVero box;
    ImpostoFinestra(nullptr);
    Porta<PresentatoreMessaggio>::installo(&box);
    ServiziHome servizi;
    bool chiude = false;
    DomandaVista vista;
    {
        ChiudoLaDomanda chiudo(fine);
        chiude = servizi.domandaSiNo(LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_50"), QStringLiteral("Exit"));
        vista = chiudo.vista();
    }
    Porta<PresentatoreMessaggio>::installo(nullptr);
    ImpostoFinestra(finestra.get());
    ASSERT_TRUE(vista.vista) << "the question showed its box";
    EXPECT_EQ(chiude, fine == FineDomanda::Si);
    EXPECT_EQ(vista.testo, LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_50"));
    EXPECT_EQ(vista.esiti, (std::vector<int>{EsitoSi, EsitoNo}));
    EXPECT_EQ(vista.esitoDelFuoco, EsitoNo) << "No holds the keys as the box opens";
    EXPECT_EQ(vista.icona, IconaMessaggio::Domanda) << "a question wears the question's icon";
}

INSTANTIATE_TEST_SUITE_P(Fini, DomandaDiUscita, ::testing::ValuesIn(FiniSiNo()),
                         [](const auto& i) { return std::string(NomeFine(i.param)); });

} // namespace
} // namespace gasecu::test
