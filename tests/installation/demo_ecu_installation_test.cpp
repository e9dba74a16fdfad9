// The installation page over the simulator program's own ECU (the one
// scripts/run starts), in each shipped language: every list shows the
// ECU's setting.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"

#include "mapfiles/map_image.h"
#include "pages/installation/installation_page.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/demo_ecu.h"

#include <QComboBox>

#include <memory>

namespace gasecu::test {
namespace {

struct CasoDimostrativo {
    const char* lingua;
    const char* tipo; // the text group and the sensor-database group fill the OBD list differently
};
void PrintTo(const CasoDimostrativo& c, std::ostream* os) { *os << c.lingua << " " << c.tipo; }

class ImpiantoDimostrativo : public Programma, public ::testing::WithParamInterface<CasoDimostrativo> {
protected:
    void TearDown() override
    {
        Programma::TearDown();
        centralina.reset();
        LinguaCorrente = lingua_;
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    std::unique_ptr<sim::CentralinaDimostrativa> centralina;
    QString lingua_ = LinguaCorrente;
};

TEST_P(ImpiantoDimostrativo, LaComunicazioneOBDMostraQuellaDellaCentralina)
{
    const CasoDimostrativo& c = GetParam();
    avvio(modello(c.tipo));
    if (HasFatalFailure())
        return;
    LinguaCorrente = QString::fromLatin1(c.lingua); // the start read the settings' own
    centralina = std::make_unique<sim::CentralinaDimostrativa>(*ecu, modello(c.tipo));
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(home, nullptr);
    // the maps are read from the ECU first, then the page opens
    QTest::keyClick(home, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(loop.runUntil([] { return RegistroPagine::istanza().caricata(Pagina::T_Impianto); }, 60000));
    auto* pagina = qobject_cast<T_Impianto*>(RegistroPagine::istanza().pagina(Pagina::T_Impianto));
    ASSERT_NE(pagina, nullptr) << "the home menu opens the installation page";
    ASSERT_TRUE(loop.runUntil([pagina] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 60000));
    ASSERT_TRUE(pagina->ComunicOBD->isVisible()) << "the ECU has OBD";
    // the K-line, as the car's OBD status says it is set
    EXPECT_EQ(pagina->ComunicOBD->currentIndex(), 1);
    EXPECT_EQ(pagina->ComunicOBD->currentText().toStdString(),
              LeggoTestoLingua(QStringLiteral("TIPOCOMOBD"), QStringLiteral("COMUNICOBD.1")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Lingue, ImpiantoDimostrativo,
                         ::testing::Values(CasoDimostrativo{"ESPANOL", "C31MY07"}, CasoDimostrativo{"ESPANOL", "QKS"},
                                           CasoDimostrativo{"ENGLISH", "C31MY07"}, CasoDimostrativo{"ITALIANO", "QKS"}),
                         [](const auto& i) { return std::string(i.param.lingua) + "_" + i.param.tipo; });

} // namespace
} // namespace gasecu::test
