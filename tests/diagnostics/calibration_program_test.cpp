// The whole program in virtual time against the simulated ECU: identifying a
// supported ECU builds the calibration table from the shipped diagnostic
// database of the edition.
#include "tests/support/widget_app.h"
#include "app/wiring.h"
#include "diagnostics/diagnosis_table.h"
#include "ident/configuration.h"
#include "link/scheduler.h"
#include "platform/services.h"
#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"
#include "sim/ecu_models.h"
#include "sim/sim_line.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

class ProgrammaCalibrazione : public ::testing::Test {
protected:
    void avvio(const char* tipo)
    {
        WidgetApp();
        ASSERT_TRUE(dati.isValid());
        TabellaDiagnosi = {};
        ParametriAggiuntivi = {};
        VersioneMinimaDiagnosi = -1;
        const sim::EcuModel* m = sim::FindEcuModel(tipo);
        ASSERT_NE(m, nullptr);
        ecu = std::make_unique<sim::SimEcu>();
        sim::InstallModel(*ecu, *m);
        peer = std::make_unique<sim::EcuOnLine>(*ecu, line);
        servizi().loop = &loop;
        servizi().creoPorta = [this] { return line.createTesterPort(); };
        CollegoSottosistemi();
        OpzioniAvvio o;
        o.orologio = &loop;
        o.cartellaDati = std::filesystem::path(dati.path().toStdString()) / "gasecu";
        o.cartellaSpedita = GASECU_SHARE_DIR;
        o.mostroCalendario = [](QDate) { return 1; };
        o.aproFinestraPrincipale = [this] {
            finestra = std::make_unique<MDISeqF>();
            finestra->show();
            RegistroPagine::istanza().mostro(Pagina::SeqFasato);
        };
        ASSERT_EQ(Main(o).esito, EsitoAvvio::Avviato);
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override
    {
        RegistroPagine::istanza().azzero();
        finestra.reset();
        DistruggoTimerCollegamento();
        servizi().loop = nullptr;
        peer.reset();
        TabellaDiagnosi = {};
        ParametriAggiuntivi = {};
        VersioneMinimaDiagnosi = -1;
    }

    QTemporaryDir dati;
    VirtualLoop loop;
    SimulatedLine line{loop, "COM1"};
    std::unique_ptr<sim::SimEcu> ecu;
    std::unique_ptr<sim::EcuOnLine> peer;
    std::unique_ptr<MDISeqF> finestra;
    QWidget* home = nullptr;
};

TEST_F(ProgrammaCalibrazione, LIdentificazioneCostruisceLaTabellaDalDatabaseSpedito)
{
    avvio("QKS");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(VersioneMinimaDiagnosi, -1);
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return StatoCollegamento.CollegamentoAttivo; }, 5000));
    loop.advance(1000);
    ASSERT_EQ(ConfigurazioneCentralina.TipoCentralina, "QKS");
    EXPECT_EQ(TabellaDiagnosi[0].Codice, "P1105");
    EXPECT_TRUE(TabellaDiagnosi[0].Previsto);
    EXPECT_TRUE(TabellaDiagnosi[47].Previsto);
    EXPECT_EQ(VersioneMinimaDiagnosi, 5);
    EXPECT_TRUE(ParametriAggiuntivi[22].Usato);
}

} // namespace
} // namespace gasecu::test
