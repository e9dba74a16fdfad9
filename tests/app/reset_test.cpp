/*
 * Tests that the program's global reset, InizializzoVariabiliGlobali, puts the globals of many
 * modules back to their starting values. Each test dirties some globals, runs the reset directly
 * or through the program's own start and NXQ change, then compares the globals with fixed values
 * or with a freshly built object. A table pairs each owner named in the reset with a way to dirty
 * its state and a way to check it, and a separate test keeps table and reset in step. Because the
 * state is global and the reset writes a settings file, CartellaProgramma has to point at a
 * temporary folder before a test calls the reset directly.
 */
#include "app/reset.h"
#include "link/core/prova.h"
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

// Covers three different outcomes of one reset: link, page and map flags go back to idle, a
// parameter's value survives while its limits and width are filled in, and four saved-path keys in
// the settings file end up empty.
TEST(StartupReset, DescriptorsIdleLinkAndEmptySavePaths)
{
    QTemporaryDir cartella;
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    // The reset finds the settings file through this name and CartellaProgramma, so the literal
    // here and the one in the ini path below must stay the same. If they differed, the checks
    // would read a file the reset never touched.
    NomiFileEdizione.NomeFileImpostazioni = QStringLiteral("CORVANEQKD.INI");
    const auto ini = CartellaProgramma / "CORVANEQKD.INI";
    // Only SALVAONLINE gets an old value. It shows that an existing path is overwritten, while the
    // other three keys checked below show that the reset also writes keys that were not there.
    ScrivoProfilo(ini, QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAONLINE"), QStringLiteral("/old"));
    ImmagineParametri.ParametriC9[4].Valore = 12;
    CodicePagina = 5;
    prova::ImpostoCodice(300);
    MappeLette = true;
    // Nothing is dirtied again between the passes. The first pass shows that the reset clears what
    // was set above, the second that running it on an already reset program gives the same
    // results, with the value 12 still in place.
    for (int volta = 0; volta < 2; ++volta) {
        InizializzoVariabiliGlobali();
        EXPECT_EQ(CodicePagina, 0);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
        EXPECT_FALSE(PossoInviare());
        EXPECT_FALSE(MappeLette);
        EXPECT_EQ(ModoCalibrazione(), -1);
        EXPECT_EQ(ImmagineParametri.IndiceMassimoCommutazione, 25);
        // values stay, descriptors are given
        EXPECT_EQ(ImmagineParametri.ParametriC9[4].Valore, 12);
        // The expected minimum, 900, is above the expected maximum, -900. Code that takes these
        // two as an ordered range cannot rely on Minimo being the smaller one.
        EXPECT_EQ(ImmagineParametri.ParametriC9[12].Minimo, 900);
        EXPECT_EQ(ImmagineParametri.ParametriC9[12].Massimo, -900);
        EXPECT_EQ(ImmagineParametri.ParametriD0[1].Larghezza, 4);
        EXPECT_EQ(ImmagineParametri.DescrittoreMappaAnt.Massimo, 65535);
        // The fallback text tells an emptied key from an absent one: a key written as empty reads
        // back as an empty string, while an absent key would give "missing" and fail the
        // comparison.
        for (const char* k : {"SALVAONLINE", "SALVAFILEONLINE", "SALVAOFFLINE", "SALVAFILEOFFLINE"})
            EXPECT_EQ(LeggoProfilo(ini, QStringLiteral("ULTIMI_PERCORSI"), QString::fromLatin1(k), QStringLiteral("missing")),
                      QString());
    }
}

// All the states are set before a single call, so the reset has to clear them together. The
// edition is the exception: it must come through unchanged.
TEST(StartupReset, EveryOwnerClearsItsPageStateAndTheEditionReadStays)
{
    QTemporaryDir cartella;
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    // Starts from an edition with no flags and then sets RVM alone, so the check after the reset
    // depends on this test and not on what an earlier one left behind.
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
    // The cleared value differs from field to field: -1 for these two, 0 for SondaPaginaLambda and
    // for the corrections. Filling the state with zeros would therefore not pass as a reset.
    EXPECT_EQ(StatoDeformazione.SondaSelezionata, -1);
    EXPECT_EQ(StatoDeformazione.TempoGrafico, -1);
    EXPECT_EQ(SondaPaginaLambda, 0);
    // the start and the NXQ selector set the edition before this reset
    EXPECT_TRUE(FlagEdizione.RVM);
    // The reset leaves the edition alone, so RVM would carry over into later tests of the same
    // process unless it is cleared separately. The folder path is emptied too, because the
    // temporary folder is deleted when the test returns.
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
    // Each value set in this function must differ from the one the reset gives, or its check would
    // pass without any reset. That is why some fields get numbers while CopiaSerbatoioInviata and
    // the function keys, which reset to true, get false.
    SensoreSerbatoio.Tipo.Valore = 2;
    CopiaSerbatoioInviata = false;
    NodoUltimoPercorso = 4;
    TastiFunzioneAttivi.fill(false);
    LetturaMappa.Corrente = 0xE0100;
}
// Counterpart of LascioUnaSessione: it checks each global set there, so a field added to one
// belongs in the other as well. The argument only labels the failures.
void NullaDellaSessione(const char* dopo)
{
    // The same checks run after two different resets, and the trace adds to a failure message
    // which of them it was.
    SCOPED_TRACE(dopo);
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 0);
    EXPECT_EQ(StatoProceduraGuidata.NumeroPassi, 0);
    EXPECT_EQ(ConfigImpiantoVSR, 0);
    EXPECT_EQ(ConfigSensoreVSR, 0);
    // Comparing with a default-built object keeps the expected value in the type itself, so a
    // changed default needs no edit here.
    EXPECT_EQ(SensoreSerbatoio.Tipo.Valore, SensoreSerbatoioT{}.Tipo.Valore);
    EXPECT_TRUE(CopiaSerbatoioInviata);
    EXPECT_EQ(NodoUltimoPercorso, -1);
    // The outer parentheses are needed: the preprocessor does not treat angle brackets or braces
    // as grouping, so the commas inside would otherwise split the macro's arguments.
    EXPECT_EQ(TastiFunzioneAttivi, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(LetturaMappa.Corrente, LetturaMappaT{}.Corrente);
}
} // namespace

// The program resets itself at its start and when the fitter changes the NXQ
// version on the home page, with the reset the tests use: every owner's.
TEST_F(Programma, LAvvioEIlCambioNXQAzzeranoOgniProprietario)
{
    // The state is left before the program starts, so the start itself has to clear it. The test
    // never calls the reset directly.
    LascioUnaSessione();
    commentoBuild = QStringLiteral("NXQ");
    avvio(modello("QKS"));
    // A fatal assertion inside avvio returns only from avvio. Without this check the test would go
    // on and use the home page after a failed start.
    if (HasFatalFailure())
        return;
    NullaDellaSessione("the start");

    // The check after the start has just shown the state clean, so it must be dirtied again.
    // Otherwise the second check would pass even if the NXQ change reset nothing.
    LascioUnaSessione();
    // findChild looks up by type and object name and gives null when nothing matches, so renaming
    // either control stops the test at the assertion below instead of crashing it.
    auto* versione = home->findChild<QRadioButton*>(QStringLiteral("optVer_1"));
    auto* applico = home->findChild<QPushButton*>(QStringLiteral("cmdApplicaNXQ"));
    ASSERT_TRUE(versione && applico);
    versione->setChecked(true);
    // click runs directly connected handlers before it returns, and nothing here turns the event
    // loop afterwards. The new edition and the reset must both be complete by then for the checks
    // below to hold.
    applico->click();
    // The reset that goes with the change must not undo the choice: both flags have to be set
    // while the session state is gone.
    EXPECT_TRUE(FlagEdizione.NXQ && FlagEdizione.RVM) << "the version chosen is the edition now";
    NullaDellaSessione("an NXQ change");
}

// Every owner the reset runs, with a state a session leaves in it and the
// check that the reset cleared it; a new owner in the reset's list needs its row.
#include "diagnostics/calibration_map.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/faults_page.h"
#include "diagnostics/faults_texts.h"
#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "link_services/negative_responses.h"
#include "live/acquisition_blocks.h"
#include "live/channel_table.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "obd/obd_state.h"
#include "obd/settings_page.h"
#include "pages/finetuning/idle_calibration.h"
#include "pages/installation/installation_lookups.h"
#include "pages/live/chart_traces.h"
#include "pages/live/displayed_channels.h"
#include "pages/recording/export_picker.h"
#include "pages/rpm/sensor_calibration.h"
#include "pages/transients/transients_params.h"
#include "params/steps.h"
#include "reprogram/programming.h"
#include "shell/look.h"

#include <set>
#include <string>

namespace {

// One row of the table below. The two members are plain function pointers, so the lambdas given to
// them cannot capture and work on globals only. The name is both the key matched against the
// reset's list and the suffix of the test name, so it must be unique and made of letters, digits
// and underscores.
struct StatoProprietario {
    const char* proprietario;
    void (*lascio)();   // what a session leaves
    void (*verifico)(); // expectations once reset
};

// Each row sets values that differ from the expected ones: AzzeroIndicatoreDiagnosi, for example,
// leaves 5 and true and expects -1 and false. Where the reset value is not a constant, the row
// derives a different one: ColoreSfondo flips the low 24 bits of PrendoColoreSfondo, so 0xF0F0F0
// would become 0x0F0F0F and can never equal the original.
const StatoProprietario StatiProprietari[] = {
    {"AzzeroStatoMappe", [] { ModoFile = MappeLette = true; UltimaMappaSalvata = QStringLiteral("/m.map"); },
     [] { EXPECT_FALSE(ModoFile); EXPECT_FALSE(MappeLette); EXPECT_TRUE(UltimaMappaSalvata.isEmpty()); }},
    {"AzzeroIndicatoreDiagnosi", [] { ConteggioErrori = 5; DiagnosiBloccata = true; },
     [] { EXPECT_EQ(ConteggioErrori, -1); EXPECT_FALSE(DiagnosiBloccata); }},
    {"AzzeroCopiePrecedenti", [] { IdentificazioneCentralina.NumeroSeriePrecedente = QStringLiteral("SN1"); },
     [] { EXPECT_TRUE(IdentificazioneCentralina.NumeroSeriePrecedente.isEmpty()); }},
    {"AzzeroStatoCollegamento", [] { prova::ImpostoCodice(300); prova::ListaLettura().Indice = 3; },
     [] { EXPECT_EQ(CodiceRichiesta, -1); EXPECT_EQ(IndiceLista(Lista::Lettura), -1); }},
    {"RipetizioniRisultati", [] { RipetizioniRisultati = 7; }, [] { EXPECT_EQ(RipetizioniRisultati, 0); }},
    {"ModoCalibrazione", [] { ImpostoModoCalibrazione(2); }, [] { EXPECT_EQ(ModoCalibrazione(), -1); }},
    {"CodicePagina", [] { CodicePagina = 5; }, [] { EXPECT_EQ(CodicePagina, CodiceDi(Pagina::SeqFasato)); }},
    {"ConfigurazioneCentralina", [] { ConfigurazioneCentralina.Supportata = false; },
     [] { EXPECT_TRUE(ConfigurazioneCentralina.Supportata); }},
    {"AzzeroStatoMenu", [] { StatoMenu.FunzioneCorrente = 2; StatoMenu.MappeDaSalvare = true; },
     [] { EXPECT_EQ(StatoMenu.FunzioneCorrente, -1); EXPECT_FALSE(StatoMenu.MappeDaSalvare); }},
    {"ColoreSfondo", [] { ColoreSfondo = PrendoColoreSfondo() ^ 0xFFFFFF; },
     [] { EXPECT_EQ(ColoreSfondo, PrendoColoreSfondo()); }},
    {"AzzeroDescrittoriParametri", [] { ImmagineParametri.IndiceMassimoCommutazione = 3; ImmagineParametri.ParametriC9[12].Minimo = 0; },
     [] { EXPECT_EQ(ImmagineParametri.IndiceMassimoCommutazione, 25); EXPECT_EQ(ImmagineParametri.ParametriC9[12].Minimo, 900); }},
    {"AzzeroCanaliRichiesti", [] { ListaCanaliRichiesti[0].IdCanale = 7; },
     [] { EXPECT_EQ(ListaCanaliRichiesti[0].IdCanale, -1); }},
    {"CaricoTabellaCanali", [] { TabellaCanali[1].Nome = QStringLiteral("left by a session"); },
     [] { EXPECT_NE(TabellaCanali[1].Nome, QStringLiteral("left by a session")); }},
    {"AzzeroStatoOBD", [] { StatoOBD = FaseOBD::AttesaStato; BloccoOBD = true; },
     [] { EXPECT_EQ(StatoOBD, FaseOBD::Ferma); EXPECT_FALSE(BloccoOBD); }},
    {"Programmazione", [] { StatoScaricamento.NomeFileScarico = QStringLiteral("/s.dwl"); StatoScaricamento.ByteInviati = 64; },
     [] { EXPECT_TRUE(StatoScaricamento.NomeFileScarico.isEmpty()); EXPECT_EQ(StatoScaricamento.ByteInviati, 0); }},
    {"AzzeroStatoRegistrazione", [] { PercorsoRegistrazione = QStringLiteral("/r.rec"); EscludoPrecedenti = true; },
     [] { EXPECT_TRUE(PercorsoRegistrazione.isEmpty()); EXPECT_FALSE(EscludoPrecedenti); }},
    {"PercorsoEsportazione", [] { PercorsoEsportazione = QStringLiteral("/export"); },
     [] { EXPECT_TRUE(PercorsoEsportazione.isEmpty()); }},
    {"AzzeroCommutatore", [] { ChiedoCommutazione(); TrattengoIniettori(true); },
     [] { EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno); EXPECT_FALSE(IniettoriTrattenuti()); }},
    {"AzzeroCorrezioniModello", [] { CorrezioniModello[1] = -7; }, [] { EXPECT_EQ(CorrezioniModello[1], 0); }},
    {"AzzeroStatoCarburazione", [] { StatoCarburazione.Passo = PassoAutomappatura::Accelerate; },
     [] { EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno); }},
    {"AzzeroStatoAffinamento", [] { StatoAffinamento.Passo = PassoTaraturaMinimo::Finestra; },
     [] { EXPECT_EQ(StatoAffinamento.Passo, PassoTaraturaMinimo::Nessuno); }},
    {"AzzeroStatoDeformazione", [] { StatoDeformazione.SondaSelezionata = 1; },
     [] { EXPECT_EQ(StatoDeformazione.SondaSelezionata, -1); }},
    {"AzzeroStatoLambda", [] { SondaPaginaLambda = 1; }, [] { EXPECT_EQ(SondaPaginaLambda, 0); }},
    {"AzzeroProceduraGuidata", [] { StatoProceduraGuidata.ProceduraGuidata = true; StatoProceduraGuidata.PassoCorrente = 3; },
     [] { EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata); EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 0); }},
    {"AzzeroTaraturaMinimoInCorso", [] { TaraturaMinimoInCorso = true; }, [] { EXPECT_FALSE(TaraturaMinimoInCorso); }},
    {"AzzeroConfigurazioneVSR", [] { ConfigImpiantoVSR = 5; ConfigSensoreVSR = 0x30; },
     [] { EXPECT_EQ(ConfigImpiantoVSR, 0); EXPECT_EQ(ConfigSensoreVSR, 0); }},
    {"AzzeroSensoreSerbatoio", [] { SensoreSerbatoio.Tipo.Valore = 2; },
     [] { EXPECT_EQ(SensoreSerbatoio.Tipo.Valore, SensoreSerbatoioT{}.Tipo.Valore); }},
    {"AzzeroLetturaMappa", [] { LetturaMappa.Corrente = 0xE0100; },
     [] { EXPECT_EQ(LetturaMappa.Corrente, LetturaMappaT{}.Corrente); }},
    {"AzzeroVideataParOBD", [] { VideataParOBD.indiceTipo = 1; DefaultApplicato = true; },
     [] { EXPECT_EQ(VideataParOBD.indiceTipo, -1); EXPECT_FALSE(DefaultApplicato); }},
    {"AzzeroTabellaDiagnosi", [] { VersioneMinimaDiagnosi = 3; }, [] { EXPECT_EQ(VersioneMinimaDiagnosi, -1); }},
    {"Diagnostica", [] { ListaErrori[0].Codice = QStringLiteral("P0100"); },
     [] { EXPECT_TRUE(ListaErrori[0].vuoto()); }},
    {"AzzeroCampioni", [] { ContatoreCampioni = 5; StatoCampione = 2; },
     [] { EXPECT_EQ(ContatoreCampioni, 0); EXPECT_EQ(StatoCampione, -1); }},
    {"AzzeroSoglieGas", [] { SoglieGas.SogliaTemperaturaAcqua.Valore = 45; },
     [] { EXPECT_EQ(SoglieGas.SogliaTemperaturaAcqua.Valore, Parametro{}.Valore); }},
    {"AzzeroParoleStatoBlocco", [] { params::ParoleStatoBlocco[0] = 1; },
     [] { EXPECT_EQ(params::ParoleStatoBlocco[0], 999); }},
    {"AzzeroMascheraIniettori", [] { MascheraIniettori.NumeroIniettori = 4; },
     [] { EXPECT_EQ(MascheraIniettori.NumeroIniettori, 0); }},
    {"AzzeroMediaMinimo", [] { MediaMinimo.MediaMAP = 1.5; MediaMinimo.Pendenza = 2; },
     [] { EXPECT_EQ(MediaMinimo.MediaMAP, 0); EXPECT_EQ(MediaMinimo.Pendenza, 0); }},
    {"AzzeroGiriSensore", [] { GiriMinimo.Valore = 800; GiriSpento.Valore = 0; },
     [] { EXPECT_EQ(GiriMinimo.Valore, Parametro{}.Valore); }},
    {"AzzeroParolaImpiantoTranRil", [] { ParolaImpiantoTranRil.Valore = 8; },
     [] { EXPECT_EQ(ParolaImpiantoTranRil.Valore, Parametro{}.Valore); }},
    {"AzzeroTipiAcqua", [] { impianto::TipoSensoreAcqua = 2; impianto::TipoProdottoAcqua = 3; },
     [] { EXPECT_EQ(impianto::TipoSensoreAcqua, 0); EXPECT_EQ(impianto::TipoProdottoAcqua, 0); }},
    {"AzzeroCopiaSerbatoioInviata", [] { CopiaSerbatoioInviata = false; }, [] { EXPECT_TRUE(CopiaSerbatoioInviata); }},
    {"AzzeroNodoUltimoPercorso", [] { NodoUltimoPercorso = 4; }, [] { EXPECT_EQ(NodoUltimoPercorso, -1); }},
    {"AzzeroTracceVivo", [] { TracceVivo.ProfiliGrafico[0].Canale = 3; TracceVivo.NumeroProfili = 1; },
     [] { EXPECT_EQ(TracceVivo.ProfiliGrafico[0].Canale, -1); EXPECT_EQ(TracceVivo.NumeroProfili, 0); }},
    {"AzzeroVisualizzati", [] { Visualizzati.NumeroVisualizzati = 2; }, [] { EXPECT_EQ(Visualizzati.NumeroVisualizzati, 0); }},
    {"AzzeroTastiFunzione", [] { TastiFunzioneAttivi.fill(false); },
     [] { EXPECT_EQ(TastiFunzioneAttivi, (std::array<bool, 4>{true, true, true, true})); }},
    {"AzzeroCaratteristicaP1608", [] { CaratteristicaP1608 = {10, 2, 5}; },
     [] { EXPECT_EQ(CaratteristicaP1608.offset, 0); EXPECT_EQ(CaratteristicaP1608.guadagno, 0); }},
};

} // namespace

// Compares names in both directions. An owner added to the reset without a row fails the first
// loop over the sets, and a row whose owner was removed or renamed fails the second. It compares
// names only; whether the state is really cleared is tested row by row further down.
TEST(StartupReset, EachOwnerInTheResetHasAStateHereAndEachStateAnOwner)
{
    // Sets of std::string compare the text. The names come as char pointers from separate source
    // files, and comparing those would compare addresses.
    std::set<std::string> nelReset, qui;
    for (const AzzeramentoProprietario& a : AzzeramentiProprietari())
        EXPECT_TRUE(nelReset.insert(a.proprietario).second) << a.proprietario << " twice in the reset";
    // A name repeated in the table would merge silently here, but GoogleTest refuses duplicate
    // parameter names when the suite is instantiated.
    for (const StatoProprietario& s : StatiProprietari)
        qui.insert(s.proprietario);
    for (const std::string& p : nelReset)
        EXPECT_TRUE(qui.count(p)) << p << " is reset, but no case here sets its state";
    for (const std::string& p : qui)
        EXPECT_TRUE(nelReset.count(p)) << p << " is set here, but the reset no longer runs it";
}

// Does not derive from Programma, so the rows run on the bare globals without starting the program
// or opening its home page.
class StatoDiUnProprietario : public testing::TestWithParam<StatoProprietario> {};

// Runs once for each row as a test of its own, so one failing owner does not hide the others. It
// runs the whole reset and not just the owner named, so it proves that the state ends up cleared,
// not which owner cleared it.
TEST_P(StatoDiUnProprietario, LoAzzeraIlResetDelProgramma)
{
    // the reset writes the settings file of the program folder: a folder of its own
    QTemporaryDir cartella;
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    GetParam().lascio();
    InizializzoVariabiliGlobali();
    GetParam().verifico();
    // Reached even when a check fails, since a failed expectation does not leave the function. The
    // global path must not keep naming the folder that is deleted on return.
    CartellaProgramma.clear();
}

// The last argument names each case after its owner instead of its index, giving for instance
// StartupReset/StatoDiUnProprietario.LoAzzeraIlResetDelProgramma/CodicePagina, so a filter can
// pick one owner and inserting a row does not rename the rest.
INSTANTIATE_TEST_SUITE_P(StartupReset, StatoDiUnProprietario, testing::ValuesIn(StatiProprietari),
                         [](const testing::TestParamInfo<StatoProprietario>& i) { return std::string(i.param.proprietario); });
