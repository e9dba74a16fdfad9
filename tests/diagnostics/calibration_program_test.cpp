// The whole program in virtual time against the simulated ECU: identifying a
// supported ECU builds the calibration table from the shipped diagnostic
// database of the edition.
#include "tests/app/program_fixture.h"
#include "diagnostics/diagnosis_table.h"

namespace gasecu::test {
namespace {

class ProgrammaCalibrazione : public Programma {
protected:
    void SetUp() override { AzzeroTabellaDiagnosi(); }
};

TEST_F(ProgrammaCalibrazione, LIdentificazioneCostruisceLaTabellaDalDatabaseSpedito)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(VersioneMinimaDiagnosi, -1);
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo(); }, 5000));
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
