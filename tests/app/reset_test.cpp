#include "app/reset.h"
#include "link/scheduler.h"
#include "mapfiles/model_corrections.h"
#include "pages/carburation/automapping_step.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "pages/lambda/lambda_continuations.h"
#include "params/changeover_switch.h"
#include "params/records.h"
#include "shell/editions.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "platform/virtual_loop.h"
#include "platform/services.h"

#include "tests/app/program_fixture.h"
#include "mapfiles/user_maps.h"
#include "pages/changeover/tank_table.h"
#include "pages/deformation/vsr_params.h"
#include "params/acknowledgements.h"
#include "params/map_read.h"
#include "shell/menu_state.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "mapfiles/map_image.h"
#include "platform/ini_profile.h"

using namespace gasecu;
using gasecu::test::Programma;

TEST(StartupReset, DescriptorsIdleLinkAndEmptySavePaths)
{
    QTemporaryDir cartella;
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    NomiFileEdizione.NomeFileImpostazioni = QStringLiteral("CORVANEQKD.INI");
    const auto ini = CartellaProgramma / "CORVANEQKD.INI";
    ScrivoProfilo(ini, QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAONLINE"), QStringLiteral("/old"));
    ImmagineParametri.ParametriC9[4].Valore = 12;
    CodicePagina = 5;
    CodiceRichiesta = 300;
    MappeLette = true;
    for (int volta = 0; volta < 2; ++volta) {
        InizializzoVariabiliGlobali();
        EXPECT_EQ(CodicePagina, 0);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_EQ(ListaLettura.Indice, -1);
        EXPECT_FALSE(StatoCollegamento.PossoInviare);
        EXPECT_FALSE(MappeLette);
        EXPECT_EQ(ModoCalibrazione, -1);
        EXPECT_EQ(ImmagineParametri.IndiceMassimoCommutazione, 25);
        // values stay, descriptors are given
        EXPECT_EQ(ImmagineParametri.ParametriC9[4].Valore, 12);
        EXPECT_EQ(ImmagineParametri.ParametriC9[12].Minimo, 900);
        EXPECT_EQ(ImmagineParametri.ParametriC9[12].Massimo, -900);
        EXPECT_EQ(ImmagineParametri.ParametriD0[1].Larghezza, 4);
        EXPECT_EQ(ImmagineParametri.DescrittoreMappaAnt.Massimo, 65535);
        for (const char* k : {"SALVAONLINE", "SALVAFILEONLINE", "SALVAOFFLINE", "SALVAFILEOFFLINE"})
            EXPECT_EQ(LeggoProfilo(ini, QStringLiteral("ULTIMI_PERCORSI"), QString::fromLatin1(k), QStringLiteral("missing")),
                      QString());
    }
}

TEST(StartupReset, EveryOwnerClearsItsPageStateAndTheEditionReadStays)
{
    QTemporaryDir cartella;
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    FlagEdizione = {};
    FlagEdizione.RVM = true;
    ChiedoCommutazione();
    TrattengoIniettori(true);
    CorrezioniModello[0] = 12;
    CorrezioniModello[1] = -7;
    StatoCarburazione.Passo = PassoAutomappatura::Accelerate;
    StatoCarburazione.CorrezioneInizialeAutomappatura = -20;
    StatoCarburazione.AvvioAutomappaturaGuidata = true;
    StatoAffinamento.Passo = PassoTaraturaMinimo::Finestra;
    StatoAffinamento.QDMinModello = 5;
    StatoDeformazione.SondaSelezionata = 1;
    StatoDeformazione.TempoGrafico = 3.5;
    SondaPaginaLambda = 1;

    InizializzoVariabiliGlobali();
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno);
    EXPECT_FALSE(IniettoriTrattenuti());
    EXPECT_EQ(CorrezioniModello[0], 0);
    EXPECT_EQ(CorrezioniModello[1], 0);
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno);
    EXPECT_EQ(StatoCarburazione.CorrezioneInizialeAutomappatura, 0);
    EXPECT_FALSE(StatoCarburazione.AvvioAutomappaturaGuidata);
    EXPECT_EQ(StatoAffinamento.Passo, PassoTaraturaMinimo::Nessuno);
    EXPECT_EQ(StatoAffinamento.QDMinModello, 0);
    EXPECT_EQ(StatoDeformazione.SondaSelezionata, -1);
    EXPECT_EQ(StatoDeformazione.TempoGrafico, -1);
    EXPECT_EQ(SondaPaginaLambda, 0);
    // the start and the NXQ selector set the edition before this reset
    EXPECT_TRUE(FlagEdizione.RVM);
    AzzeroEdizione();
    CartellaProgramma.clear();
}

namespace {
// What a session leaves in the owners that neither a page nor the link clears.
void LascioUnaSessione()
{
    StatoProceduraGuidata.ProceduraGuidata = true; // the guided set-up part done
    StatoProceduraGuidata.PassoCorrente = 3;
    StatoProceduraGuidata.NumeroPassi = 10;
    ConfigImpiantoVSR = 5;
    ConfigSensoreVSR = 0x30;
    SensoreSerbatoio.Tipo.Valore = 2;
    CopiaSerbatoioInviata = false;
    NodoUltimoPercorso = 4;
    TastiFunzioneAttivi.fill(false);
    LetturaMappa.Corrente = 0xE0100;
}
void NullaDellaSessione(const char* dopo)
{
    SCOPED_TRACE(dopo);
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 0);
    EXPECT_EQ(StatoProceduraGuidata.NumeroPassi, 0);
    EXPECT_EQ(ConfigImpiantoVSR, 0);
    EXPECT_EQ(ConfigSensoreVSR, 0);
    EXPECT_EQ(SensoreSerbatoio.Tipo.Valore, SensoreSerbatoioT{}.Tipo.Valore);
    EXPECT_TRUE(CopiaSerbatoioInviata);
    EXPECT_EQ(NodoUltimoPercorso, -1);
    EXPECT_EQ(TastiFunzioneAttivi, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(LetturaMappa.Corrente, LetturaMappaT{}.Corrente);
}
} // namespace

// The program resets itself at its start and when the fitter changes the NXQ
// version on the home page, with the reset the tests use: every owner's.
TEST_F(Programma, LAvvioEIlCambioNXQAzzeranoOgniProprietario)
{
    LascioUnaSessione();
    commentoBuild = QStringLiteral("NXQ");
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    NullaDellaSessione("the start");

    LascioUnaSessione();
    auto* versione = home->findChild<QRadioButton*>(QStringLiteral("optVer_1"));
    auto* applico = home->findChild<QPushButton*>(QStringLiteral("cmdApplicaNXQ"));
    ASSERT_TRUE(versione && applico);
    versione->setChecked(true);
    applico->click();
    EXPECT_TRUE(FlagEdizione.NXQ && FlagEdizione.RVM) << "the version chosen is the edition now";
    NullaDellaSessione("an NXQ change");
}
