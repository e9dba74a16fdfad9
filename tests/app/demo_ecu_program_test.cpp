// The whole program against the simulator program's own ECU (the one
// scripts/run starts), in virtual time: the calibrations run to their end on
// its engine, and what the pages show agrees with it.
#include "pages/carburation/automapping_step.h"
#include "link/core/prova.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "tests/support/message_answers.h"
#include "tests/app/program_fixture.h"

#include "link/status.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/lambda/lambda_probes.h"
#include "widgets/value_field.h"
#include "pages/installation/installation_blocks.h"
#include "pages/installation/installation_page.h"
#include "pages/carburation/tps_page.h"
#include "pages/changeover/changeover_page.h"
#include "pages/changeover/tank_page.h"
#include "params/records.h"
#include "pages/finetuning/finetuning_page.h"
#include "pages/finetuning/idle_calibration.h"
#include "pages/finetuning/gas_model.h"
#include "pages/finetuning/refinement.h"
#include "shell/program.h"
#include "shell/engine_units.h"
#include "pages/lambda/lambda_page.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/pressure_page.h"
#include "pages/rpm/rpm_page.h"
#include "pages/rpm/rpm_params.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/pages.h"
#include "sim/demo_ecu.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <qcustomplot.h>
#include <memory>

namespace gasecu::test {
namespace {

class CentralinaDelProgramma : public Programma, public RisposteMessaggi {
protected:
    // The program started and the tuning function chosen: connected to the ECU.
    void avvioSu(sim::AvvioMotore avvioMotore, const char* tipo = "QKS")
    {
        avvio(modello(tipo));
        if (HasFatalFailure())
            return;
        centralina = std::make_unique<sim::CentralinaDimostrativa>(*ecu, modello(tipo), avvioMotore);
        if (preparo)
            preparo(*centralina);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    // A tuning option: the maps are read from the ECU first, then its page opens.
    template <class P>
    P* aproOpzione(int tasto, Pagina p)
    {
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        EXPECT_NE(home, nullptr);
        if (!home)
            return nullptr;
        QTest::keyClick(home, Qt::Key(tasto), Qt::ShiftModifier);
        EXPECT_TRUE(loop.runUntil([p] { return RegistroPagine::istanza().caricata(p); }, 60000));
        EXPECT_TRUE(MappeLette) << "the maps were read from the ECU";
        auto* pagina = dynamic_cast<P*>(RegistroPagine::istanza().pagina(p));
        EXPECT_NE(pagina, nullptr);
        if (pagina) {
            EXPECT_TRUE(loop.runUntil([pagina] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Scrittura) == -1; },
                                      8000));
        }
        return pagina;
    }
    std::vector<Bytes> scrittureC8() const
    {
        std::vector<Bytes> v;
        for (const Bytes& r : ecu->requests)
            if (r.size() > 2 && r[0] == 0x3B && r[1] == 0xC8)
                v.push_back(r);
        return v;
    }
    void TearDown() override
    {
        Programma::TearDown();
        centralina.reset();
    }
    // The language chosen on its page as the fitter chooses it: Return on its line.
    void scelgoLingua(const char* lingua)
    {
        const QString nome = QLatin1String(lingua);
        ASSERT_TRUE(RegistroPagine::istanza().mostro(Pagina::SceltaLingua));
        auto* pagina = RegistroPagine::istanza().pagina(Pagina::SceltaLingua);
        ASSERT_NE(pagina, nullptr);
        auto* elenco = pagina->findChild<QListWidget*>();
        ASSERT_NE(elenco, nullptr);
        for (int i = 0; i < elenco->count(); ++i)
            if (elenco->item(i)->data(Qt::UserRole).toString() == nome)
                elenco->setCurrentRow(i);
        ASSERT_NE(elenco->currentItem(), nullptr);
        ASSERT_EQ(elenco->currentItem()->data(Qt::UserRole).toString(), nome);
        elenco->setFocus();
        QTest::keyClick(elenco, Qt::Key_Return);
        ASSERT_EQ(LinguaCorrente, nome);
    }
    static QString testo(const char* sezione, const char* chiave)
    {
        return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }

    static constexpr int Si = 0, No = 1;
    std::function<void(sim::CentralinaDimostrativa&)> preparo;
    std::unique_ptr<sim::CentralinaDimostrativa> centralina;
};

sim::AvvioMotore Motore(sim::FaseMotore fase, bool fisso)
{
    sim::AvvioMotore a;
    a.fase = fase;
    a.fisso = fisso;
    return a;
}

// The automatic RPM calibration from the parameter box: it waits for the running
// engine, counts the impulses of a 2-impulse signal, finds that type in the
// sample sensor database and writes its defaults.
TEST_F(CentralinaDelProgramma, LaTaraturaGiriRiconosceIlSegnaleEScriveISuoiValori)
{
    preparo = [](sim::CentralinaDimostrativa& c) { c.motore.impulsiPerCiclo = 2; };
    avvioSu(Motore(sim::FaseMotore::Minimo, false));
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_Giri>(Qt::Key_F7, Pagina::T_Giri);
    ASSERT_NE(pagina, nullptr);
    pagina->Avanzate->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->TastoTarGiri->isVisible() && pagina->TastoTarGiri->isEnabled(); }, 3000));
    pagina->TastoTarGiri->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->TastoOKGiri[0]->isEnabled(); }, 12000))
        << "the ECU reports the engine running";
    pagina->TastoOKGiri[0]->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return !pagina->GiriUC->text().isEmpty(); }, 3000)) << "the ECU counts";
    EXPECT_TRUE(pagina->TastoOKGiri[1]->isEnabled());
    EXPECT_EQ(pagina->GiriUC->text(), "60");
    EXPECT_EQ(pagina->TipoSRPM->text(), testo("SEGNALEGIRI", "TIPOSEGNALEGIRI.2"));
    const std::size_t prima = scrittureC8().size();
    pagina->TastoOKGiri[1]->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->TastoOKGiri[2]->isVisible() && fermo(); }, 4000))
        << "the parameter box opens on the acknowledgement; " << pagina->SegnalazioneGiri[1]->text().toStdString();
    ASSERT_GT(scrittureC8().size(), prima);
    const Bytes c8 = scrittureC8().back();
    EXPECT_EQ(c8[2 + 4], 2) << "impulses per cycle of the type found";
    EXPECT_EQ(c8[2 + 5] + 256 * c8[2 + 6], 250) << "its safety time-out";
    EXPECT_EQ(pagina->TipoSegnaleGiri->currentText(), testo("SEGNALEGIRI", "TIPOSEGNALEGIRI.2"));
    EXPECT_EQ(pagina->PercSafTON->currentText().trimmed(), "25");
    EXPECT_EQ(pagina->PercWinDP->currentIndex(), 4) << "a list index, as the page expects";
    // OK of the box writes the values and closes the calibration.
    pagina->TastoOKGiri[2]->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return !pagina->BoxTaratura->isVisible() && fermo(); }, 4000));
    const Bytes fine = scrittureC8().back();
    EXPECT_EQ(fine[2 + 4], 2);
    ASSERT_NE(centralina->memoria.blocco(0xC8), nullptr);
    EXPECT_EQ((*centralina->memoria.blocco(0xC8))[4], 2) << "the ECU keeps what was written";
}

// A stopped engine keeps the calibration waiting: OK stays grey.
TEST_F(CentralinaDelProgramma, ConIlMotoreFermoLaTaraturaGiriAspetta)
{
    avvioSu(Motore(sim::FaseMotore::Fermo, true));
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_Giri>(Qt::Key_F7, Pagina::T_Giri);
    ASSERT_NE(pagina, nullptr);
    pagina->Avanzate->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->TastoTarGiri->isEnabled(); }, 3000));
    pagina->TastoTarGiri->click();
    loop.advance(11000);
    EXPECT_FALSE(pagina->TastoOKGiri[0]->isEnabled());
    EXPECT_TRUE(pagina->TastoEsciGiri[0]->isEnabled());
}

// The lambda-probe calibration on the engine as scripts/run starts it: idling
// on gas, then held at revs by itself. Start, Next once in the band, and the
// calibration ends with its message and the probe's measured extremes.
TEST_F(CentralinaDelProgramma, LaTaraturaSondaLambdaArrivaAllaFineSulMotoreDellaDimostrazione)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_Lambda>(Qt::Key_F11, Pagina::T_Lambda);
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(pagina->IniTarLambda->isEnabled());
    loop.advance(1000);
    pagina->IniTarLambda->click();
    EXPECT_NE(pagina->Msg_Lambda->text(), testo("T_Lambda", "MSG_LAMBDA.0")) << "the ECU says the engine runs";
    ASSERT_TRUE(pagina->AvantiLambda->isVisible());
    // The engine idles first: Next is refused until the revs are in the band.
    const auto inBanda = [pagina] {
        bool ok = false;
        const double g = pagina->DatiTarLambda[0]->text().toDouble(&ok);
        return ok && g >= 2100 && g <= 3900;
    };
    ASSERT_TRUE(loop.runUntil(inBanda, 40000)) << "the demonstration engine is held at revs";
    pagina->AvantiLambda->click();
    const QString fine = testo("SEGNALAZIONI", "SEGNALAZIONE_39");
    ASSERT_TRUE(loop.runUntil([pagina, fine] { return pagina->Msg_Lambda->text() == fine; }, 40000))
        << pagina->Msg_Lambda->text().toStdString();
    EXPECT_EQ(ModoCalibrazione(), -1);
    bool ok1 = false, ok2 = false;
    const double minimo = pagina->LambdaM[0]->text().toDouble(&ok1);
    const double massimo = pagina->LambdaM[1]->text().toDouble(&ok2);
    ASSERT_TRUE(ok1 && ok2);
    EXPECT_LT(minimo, 200) << "the closed loop's lean side";
    EXPECT_GT(massimo, 700) << "its rich side";
    EXPECT_TRUE(pagina->IniTarLambda->isVisible());
}

// A stopped engine: the probe calibration does not start.
TEST_F(CentralinaDelProgramma, ConIlMotoreFermoLaTaraturaSondaNonParte)
{
    avvioSu(Motore(sim::FaseMotore::Fermo, true));
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_Lambda>(Qt::Key_F11, Pagina::T_Lambda);
    ASSERT_NE(pagina, nullptr);
    loop.advance(1000);
    pagina->IniTarLambda->click();
    EXPECT_EQ(pagina->Msg_Lambda->text(), testo("T_Lambda", "MSG_LAMBDA.0"));
    EXPECT_FALSE(pagina->AvantiLambda->isVisible());
}

// The installation as the ECU holds it can be saved as it stands: its axes
// rise and its values are in range, so leaving with a change that is not of
// the engine's data writes the blocks read, without the limits box or a
// refused check.
TEST_F(CentralinaDelProgramma, LImpiantoDellaCentralinaSiSalvaSenzaCorreggereILimiti)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_Impianto>(Qt::Key_F1, Pagina::T_Impianto);
    ASSERT_NE(pagina, nullptr);
    EXPECT_TRUE(pagina->NCilindri->isEnabled()) << "on petrol the ECU does not lock the installation";
    ASSERT_GT(pagina->ListaCommutatori->count(), 1);
    const int altro = pagina->ListaCommutatori->currentIndex() == 1 ? 0 : 1;
    pagina->ListaCommutatori->setCurrentIndex(altro);
    emit pagina->ListaCommutatori->activated(altro);
    const std::size_t prima = ecu->requests.size();
    rispondo({Si}); // keep the changes
    pagina->Esci->click();
    EXPECT_FALSE(pagina->BoxLimiti->isVisible());
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::T_Impianto); }, 8000))
        << pagina->Segnalazione->text().toStdString();
    std::vector<int> scritti;
    for (std::size_t i = prima; i < ecu->requests.size(); ++i)
        if (ecu->requests[i].size() > 2 && ecu->requests[i][0] == 0x3B)
            scritti.push_back(ecu->requests[i][1]);
    EXPECT_EQ(scritti, (std::vector<int>{0xB4, 0xC5, 0xC6})) << domande.join("/").toStdString();
}

// A fresh connection to the simulator's ECU, whichever table of the sensor
// database its type reads the P1 element from: the installation shows no
// change, the database's data of its P1-TGAS sensor being the ECU's own, and
// leaving writes nothing.
class ImpiantoDellaCentralina : public CentralinaDelProgramma, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImpiantoDellaCentralina, SiMostraSenzaModifiche)
{
    avvioSu(sim::AvvioMotore{}, GetParam());
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_Impianto>(Qt::Key_F1, Pagina::T_Impianto);
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(pagina->SensoriP1TGAS->currentData().toInt(), 1);
    EXPECT_FALSE(impianto::VerificoVariazioniImpianto());
    const std::size_t prima = ecu->requests.size();
    rispondo(No); // a question where none is due, so the test does not wait on it
    pagina->Esci->click();
    EXPECT_TRUE(domande.isEmpty()) << "no change: no question";
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::T_Impianto));
    loop.advance(1000);
    for (std::size_t i = prima; i < ecu->requests.size(); ++i)
        EXPECT_NE(ecu->requests[i][0], 0x3B) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Tipi, ImpiantoDellaCentralina, ::testing::Values("C31MY07", "QKS"),
                         [](const auto& i) { return std::string(i.param); });

// The two-point pressure-sensor calibrations: the idle point with the engine
// idling, the engine-off point once the demonstration engine has been
// switched off; the sensor's new calibration reaches the ECU.
struct CasoSensore {
    const char* nome;
    int tasto;
    Pagina pagina;
    std::uint8_t blocco;
    int minimo, spento; // the electrical readings expected
};

class TaraturaSensore : public CentralinaDelProgramma, public ::testing::WithParamInterface<CasoSensore> {};

TEST_P(TaraturaSensore, PrendeIlMinimoEIlMotoreSpentoEScrive)
{
    const CasoSensore& c = GetParam();
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<PaginaTaraturaSensore>(c.tasto, c.pagina);
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->Acquisisci[0]->isEnabled(); }, 3000));
    ASSERT_TRUE(loop.runUntil([this] { return centralina->motore.fase() == sim::FaseMotore::Minimo; }, 120000));
    loop.advance(1000);
    pagina->acquisisco(0);
    bool ok = false;
    const int minimo = pagina->DatoEl[0]->text().toInt(&ok);
    ASSERT_TRUE(ok) << pagina->DatoEl[0]->text().toStdString();
    EXPECT_NEAR(minimo, c.minimo, 20);
    ASSERT_TRUE(loop.runUntil([this] { return centralina->motore.fase() == sim::FaseMotore::Fermo; }, 120000));
    loop.advance(1000);
    ASSERT_TRUE(pagina->Acquisisci[1]->isEnabled()) << "the engine-off point can be taken";
    pagina->acquisisco(1);
    const int spento = pagina->DatoEl[1]->text().toInt(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(spento, c.spento, 5);
    EXPECT_TRUE(pagina->Segnalazione_Spento->text().isEmpty());
    const std::size_t prima = ecu->requests.size();
    rispondo(Si);
    pagina->Esci->click();
    const Pagina p = c.pagina;
    ASSERT_TRUE(loop.runUntil([p] { return !RegistroPagine::istanza().caricata(p); }, 3000))
        << pagina->Segnalazione->text().toStdString() << " / " << domande.join("/").toStdString() << " / "
        << pagina->DatoFis[0]->text().toStdString() << " " << pagina->DatoFis[1]->text().toStdString();
    bool scritto = false;
    for (std::size_t i = prima; i < ecu->requests.size(); ++i)
        scritto = scritto || (ecu->requests[i].size() > 2 && ecu->requests[i][0] == 0x3B && ecu->requests[i][1] == c.blocco);
    EXPECT_TRUE(scritto) << "the calibration is written";
}

INSTANTIATE_TEST_SUITE_P(Sensori, TaraturaSensore,
                         ::testing::Values(CasoSensore{"MAP", Qt::Key_F8, Pagina::T_MAP, 0xD9, 100, 916},
                                           CasoSensore{"PressioneBenzina", Qt::Key_F9, Pagina::T_PressBenz, 0xDA, 287, 640}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The automatic carburation mapping, on the engine as scripts/run starts it,
// runs to its end message.
// The installation page and the lambda-probe page read one installation from
// the demonstration ECU: its C5 and its probe blocks BA say the same probes.
TEST_F(CentralinaDelProgramma, ImpiantoESondeLambdaDiconoLeStesseSonde)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* impianto = aproOpzione<T_Impianto>(Qt::Key_F1, Pagina::T_Impianto);
    ASSERT_NE(impianto, nullptr);
    const QString collegata = testo("T_Impianto", "LAMBDA.1");
    EXPECT_EQ(impianto->SegnaleLambda1->currentText(), collegata);
    EXPECT_EQ(impianto->SegnaleLambda2->currentText(), collegata);
    impianto->Esci->click();
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::T_Impianto) && fermo(); }, 15000));

    auto* sonde = aproOpzione<T_Lambda>(Qt::Key_F11, Pagina::T_Lambda);
    ASSERT_NE(sonde, nullptr);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(::testing::Message() << "probe " << p + 1);
        EXPECT_TRUE(lambda::Abilitata(p));
        sonde->Sonda[std::size_t(p)]->click();
        EXPECT_TRUE(sonde->AbilSensPrecat[std::size_t(p)][1]->isChecked()) << "sensor enabled";
    }
}

TEST_F(CentralinaDelProgramma, LaMappaturaDellaCarburazioneArrivaAllaFine)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_TPS>(Qt::Key_F2, Pagina::T_TPS);
    ASSERT_NE(pagina, nullptr);
    pagina->IniTarTPS->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->OkProseguo->isVisible(); }, 20000));
    pagina->OkProseguo->click();
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 600000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), testo("T_TPS", "MSG_TPS.7"));
    EXPECT_TRUE(pagina->IniTarTPS->isVisible());
}

// The carburation mapping's engine-stop path: the fitter switches the
// engine off while the mapping waits for the idle, the ECU reports the fuel
// state 0 and the mapping ends with its restore and the stop text.
TEST_F(CentralinaDelProgramma, ConIlMotoreSpentoLaMappaturaFinisceConIlRipristino)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<T_TPS>(Qt::Key_F2, Pagina::T_TPS);
    ASSERT_NE(pagina, nullptr);
    pagina->IniTarTPS->click();
    ASSERT_TRUE(loop.runUntil([pagina] { return pagina->OkProseguo->isVisible(); }, 20000));
    pagina->OkProseguo->click();
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo > PassoAutomappatura::AttesaStatoMappatura; }, 30000)) << int(StatoCarburazione.Passo);
    centralina->motore.spengo();
    ASSERT_TRUE(loop.runUntil([pagina] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno && fermo() && pagina->IniTarTPS->isVisible(); },
                              20000))
        << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(),
              testo("T_TPS", "MSG_TPS.6") + QStringLiteral("\r\n") + testo("T_TPS", "MSG_TPS.16"));
    EXPECT_EQ(centralina->automappatura.modo, 0) << "the mapping mode is given back";
}

class TaraturaMinimoDemo : public CentralinaDelProgramma {
protected:
    ModiLight* avvioTaratura(sim::AvvioMotore motore)
    {
        avvioSu(motore);
        if (HasFatalFailure())
            return nullptr;
        auto* pagina = aproOpzione<ModiLight>(Qt::Key_F3, Pagina::ModiLight);
        if (!pagina)
            return nullptr;
        pagina->aproMinimo();
        EXPECT_TRUE(pagina->BoxMinimo->isVisible());
        pagina->TastoStartM->click();
        EXPECT_TRUE(TaraturaMinimoInCorso);
        return pagina;
    }
    bool finita(ModiLight* p) const { return !TaraturaMinimoInCorso && StatoAffinamento.Passo == PassoTaraturaMinimo::Nessuno && fermo() && p->TastoStartM->isVisible(); }
    std::vector<Bytes> scrittureD0() const
    {
        std::vector<Bytes> v;
        for (const Bytes& r : ecu->requests)
            if (r.size() == 24 && r[0] == 0x3B && r[1] == 0xD0)
                v.push_back(r);
        return v;
    }
    std::optional<Bytes> ultimaModo() const
    {
        for (auto it = ecu->requests.rbegin(); it != ecu->requests.rend(); ++it)
            if (it->size() == 3 && (*it)[0] == 0x3B && (*it)[1] == 0xCE)
                return *it;
        return std::nullopt;
    }
};

// The idle calibration of the fine-tuning page, on the engine as scripts/run
// starts it: the petrol ECU's loop answers the written gains, the calibration
// converges and ends with its success text, and the ECU's model then gives
// the gas the idling engine needs at the expected petrol time.
TEST_F(TaraturaMinimoDemo, ArrivaAllaFineEIlModelloDaIlGasCheServe)
{
    ModiLight* pagina = avvioTaratura(sim::AvvioMotore{});
    if (HasFatalFailure() || !pagina)
        return;
    ASSERT_TRUE(loop.runUntil([&] { return finita(pagina); }, 180000))
        << TaraturaMinimoInCorso << " " << int(StatoAffinamento.Passo) << " " << pagina->SegnalazioneMinimo->text().toStdString();
    EXPECT_EQ(pagina->SegnalazioneMinimo->text(), testo("ModiLight", "SEGNALAZIONEMINIMO.1"));
    const auto& a = centralina->automappatura;
    const double attesa = a.tempoBenzina * 0.98 + 1.0 * 0.02; // the idle mean weighted by the pressure factor
    EXPECT_NEAR(a.guadagno() * attesa + a.offset(), a.mVero * a.tempoBenzina + a.qVero, 0.03);
    EXPECT_EQ(ultimaModo(), (Bytes{0x3B, 0xCE, 0x01})) << "gas without the held idle";
    EXPECT_TRUE(ModelloEntroLimiti(CampoD0(campod0::M).Valore, CampoD0(campod0::Q).Valore,
                                   CampoD0(campod0::TONMinGas).Valore));
    // The corrections shown measure the model against the one the ECU sent,
    // whose idle point gives the idling engine gas: the idle gas time grew by
    // the share it lacked, and the line, its zero plausible, kept its gain.
    EXPECT_GT(QDMinBase, 0) << "the model as read gives gas at its idle point";
    const double prima = CampoD0(campod0::M).ValoreLetto * ConvertoTickInMillisecondi(CampoD0(campod0::TONMinGas).ValoreLetto)
        + CampoD0(campod0::Q).ValoreLetto;
    const double dopo = a.guadagno() * ConvertoTickInMillisecondi(CampoD0(campod0::TONMinGas).Valore) + a.offset();
    EXPECT_NEAR(CorrezioneQD, (dopo / prima - 1) * 100, 1);
    EXPECT_EQ(pagina->DatoDC[3]->text().trimmed(), QString::number(CorrezioneQD));
    EXPECT_EQ(pagina->ModiQD->value(), CorrezioneQD) << "the bar stands on it, not at its end";
    EXPECT_EQ(CorrezioneM, 0);
    EXPECT_EQ(pagina->DatoDC[0]->text().trimmed(), QStringLiteral("0"));
}

// A runaway: the gas never reaches the engine, so the petrol ECU stays at its
// rich limit and every window raises Q. Its idle gas time being small, the
// idle correction soon leaves its 16-bit field: the calibration ends with its
// own text and the stop sequence, and that model is never written.
TEST_F(TaraturaMinimoDemo, UnaFugaDelModelloSiFermaPrimaDiUscireDaiValori)
{
    preparo = [](sim::CentralinaDimostrativa& c) {
        c.automappatura.gasAlMotore = false;
        Bytes d0 = *c.memoria.blocco(0xD0);
        d0[8] = 126; // the idle point at 1.008 ms, just past the line's zero at 1.0 ms
        d0[9] = 0;
        c.memoria.impostoBlocco(0xD0, d0);
    };
    ModiLight* pagina = avvioTaratura(sim::AvvioMotore{});
    if (HasFatalFailure() || !pagina)
        return;
    ASSERT_TRUE(loop.runUntil([&] { return finita(pagina); }, 300000))
        << TaraturaMinimoInCorso << " " << int(StatoAffinamento.Passo) << " " << pagina->SegnalazioneMinimo->text().toStdString();
    EXPECT_EQ(pagina->SegnalazioneMinimo->text(), testo("ModiLight", "SEGNALAZIONEMINIMO.4"));
    EXPECT_EQ(ultimaModo(), (Bytes{0x3B, 0xCE, 0x00})) << "the stop sequence gives the petrol mode back";
    const std::vector<Bytes> d0 = scrittureD0();
    ASSERT_GT(d0.size(), 5u) << "the windows raised Q first";
    // Every model written stays within what the page's fields hold.
    EXPECT_LE(std::abs(CorrezioneQD), 32767);
    EXPECT_GT(std::abs(CorrezioneQD), 1000) << "it did run away";
    EXPECT_TRUE(ModelloEntroLimiti(CampoD0(campod0::M).Valore, CampoD0(campod0::Q).Valore,
                                   CampoD0(campod0::TONMinGas).Valore));
    EXPECT_NEAR(centralina->automappatura.offset(), CampoD0(campod0::Q).Valore, 0.001)
        << "the ECU holds the last model the page shows";
}

// The fine-tuning page's fuel trims are the petrol ECU's, as the car's OBD
// line gives them: +1.6 % short term and -3.1 % long term on bank 1.
TEST_F(CentralinaDelProgramma, ICorrettoriDellaTaraturaFineSonoQuelliDellOBD)
{
    avvioSu(Motore(sim::FaseMotore::Minimo, true));
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<ModiLight>(Qt::Key_F3, Pagina::ModiLight);
    ASSERT_NE(pagina, nullptr);
    // the OBD relay finds the car's line on its own schedule: wait for its first trims
    loop.runUntil(
        [&] {
            const QString t = pagina->DatoCorrettore[1]->text().trimmed();
            return !t.isEmpty() && !t.contains(QStringLiteral("--"));
        },
        20000);
    EXPECT_EQ(pagina->DatoCorrettore[0]->text().trimmed(), QStringLiteral("1.6"));
    EXPECT_EQ(pagina->DatoCorrettore[1]->text().trimmed(), QStringLiteral("-3.1"));
}

// The assisted refinement on the demonstration car: START, the engine runs
// its cycle (idle and revs on gas, a stop, a start on petrol, the change to
// gas), the points of both fuels are gathered and plotted, and STOP writes
// them to their point files.
TEST_F(CentralinaDelProgramma, LAffinamentoRaccoglieIPuntiEAlloStopLiScrive)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<ModiLight>(Qt::Key_F3, Pagina::ModiLight);
    ASSERT_NE(pagina, nullptr);
    pagina->aproAffinamento();
    ASSERT_TRUE(pagina->StartAcq->isVisible());
    pagina->startAcq();
    ASSERT_TRUE(loop.runUntil([this] { return centralina->motore.fase() == sim::FaseMotore::Fermo; }, 150000));
    ASSERT_TRUE(loop.runUntil([this] { return centralina->motore.suGas(); }, 60000)) << "on gas again after the start";
    loop.advance(3000);
    EXPECT_GT(pagina->GraficoAffinamento->graph(0)->dataCount(), 5) << "petrol points";
    EXPECT_GT(pagina->GraficoAffinamento->graph(1)->dataCount(), 100) << "gas points";
    pagina->StopAcq->click();
    EXPECT_TRUE(pagina->StartAcq->isVisible());
    auto righe = [](const char* nome) {
        const auto f = CartellaProgramma / nome;
        return std::filesystem::exists(f) ? std::int64_t(std::filesystem::file_size(f)) / LunghezzaRecordPunto : -1;
    };
    EXPECT_GT(righe(FilePuntiBenzina), 5);
    EXPECT_GT(righe(FilePuntiGas), 100);
    pagina->Chiudi->click();
    EXPECT_TRUE(pagina->Aff_Facile->isEnabled());
}

// The sample database's LPG tank set is in the sensor's units, like the
// page's own set and the ECU's block: taking it keeps the gauge usable.
TEST_F(CentralinaDelProgramma, IValoriPredefinitiDelSerbatoioSonoNelleUnitaDelSensore)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    auto* pagina = aproOpzione<Serbatoio>(Qt::Key_F6, Pagina::Serbatoio);
    ASSERT_NE(pagina, nullptr);
    RisposteMessaggi risposte; // the defaults are applied without a refusal: any box answered, and counted
    risposte.rispondo(std::vector<int>(4, 0));
    pagina->clickPredefiniti(0);
    EXPECT_TRUE(risposte.domande.isEmpty()) << risposte.domande.join(" | ").toStdString();
    const auto& t = ImmagineParametri.TabellaSerbatoio;
    EXPECT_EQ(t[0].Grezzo.Valore, 50) << "empty";
    EXPECT_EQ(t[0].Percentuale.Valore, 0) << "the page's empty is 0 %";
    EXPECT_EQ(t[1].Grezzo.Valore, 980) << "full";
    EXPECT_EQ(t[1].Percentuale.Valore, 80);
    for (int i = 3; i <= 6; ++i)
        EXPECT_GT(t[std::size_t(i)].Percentuale.Valore, t[std::size_t(i - 1)].Percentuale.Valore) << i;
    EXPECT_GT(t[6].Percentuale.Valore, 80) << "extra full lies above full, as the page asks";
}

// The fault indicator tells the same count on the live page, whose live block
// carries it, as the keep-alive did before.
TEST_F(CentralinaDelProgramma, LaSegnalazioneGuastiEUgualeSullaPaginaDeiDatiVivi)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    centralina = std::make_unique<sim::CentralinaDimostrativa>(*ecu, modello("QKS"), sim::AvvioMotore{});
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    QString tre = testo("MDISEQF", "SEGNALAZIONEDIAGNOSI.2");
    tre.replace(QStringLiteral("XXX"), QStringLiteral("3"), Qt::CaseInsensitive);
    ASSERT_TRUE(loop.runUntil([tre] { return TestoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi) == tre; }, 3000));
    home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(home, nullptr);
    QTest::keyClick(home, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(loop.runUntil([] { return RegistroPagine::istanza().caricata(Pagina::VisualDati); }, 3000));
    const std::size_t prima = ecu->requests.size();
    loop.advance(4000);
    int blocchi = 0;
    for (std::size_t i = prima; i < ecu->requests.size(); ++i)
        blocchi += ecu->requests[i].size() >= 2 && ecu->requests[i][0] == 0x21 && ecu->requests[i][1] == 0xA1;
    ASSERT_GT(blocchi, 3) << "the live page reads its block";
    EXPECT_EQ(TestoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi), tre);
}

// After a lost link the indicator tells the ECU's count again, also on a page
// whose blocks carry none: the keep-alive answered before the new
// identification counts once the ECU is known.
TEST_F(CentralinaDelProgramma, LaSegnalazioneGuastiTornaDopoUnCollegamentoPerso)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    QString tre = testo("MDISEQF", "SEGNALAZIONEDIAGNOSI.2");
    tre.replace(QStringLiteral("XXX"), QStringLiteral("3"), Qt::CaseInsensitive);
    const auto stato = [] { return TestoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi); };
    ASSERT_TRUE(loop.runUntil([&] { return stato() == tre; }, 3000));
    auto* pagina = aproOpzione<Commutazione>(Qt::Key_F5, Pagina::Commutazione);
    ASSERT_NE(pagina, nullptr);
    ecu->setMute(true);
    ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 30000)) << "the link goes";
    ASSERT_TRUE(lasciatoAndare(30000)) << "and comes back";
    ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::Commutazione));
    attendo(3000);
    EXPECT_EQ(stato().toStdString(), tre.toStdString());
}

// A language chosen on the language page is at once the language of the
// status fields: the fault count and the connection, which the ECU's replies
// would not write again while they stay the same.
TEST_F(CentralinaDelProgramma, IlCampoDiStatoSegueSubitoLaLinguaScelta)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    const auto guasti = [] {
        QString t = testo("MDISEQF", "SEGNALAZIONEDIAGNOSI.2");
        return t.replace(QStringLiteral("XXX"), QStringLiteral("3"), Qt::CaseInsensitive);
    };
    const QString inglese = guasti();
    ASSERT_TRUE(loop.runUntil([&] { return TestoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi) == inglese; }, 3000));
    ASSERT_TRUE(TestoStato(FinestraPrincipale::Campo::Segnalazione).startsWith(TestoSegnalazione(QStringLiteral("SEGNALAZIONE_6"))));
    scelgoLingua("ITALIANO");
    if (HasFatalFailure())
        return;
    const QString italiano = guasti();
    ASSERT_NE(italiano, inglese);
    EXPECT_EQ(TestoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi), italiano);
    const QString collegato = TestoSegnalazione(QStringLiteral("SEGNALAZIONE_6"));
    EXPECT_TRUE(TestoStato(FinestraPrincipale::Campo::Segnalazione).startsWith(collegato))
        << TestoStato(FinestraPrincipale::Campo::Segnalazione).toStdString();
}

// The ECU gone silent: the status line says the program is not connected and
// how many attempts have failed; a language chosen then rewrites it at once,
// the count kept.
TEST_F(CentralinaDelProgramma, IlNonCollegatoConITentativiSegueSubitoLaLinguaScelta)
{
    avvioSu(sim::AvvioMotore{});
    if (HasFatalFailure())
        return;
    const auto nonCollegato = [](int tentativi) {
        return TestoSegnalazione(QStringLiteral("NON_COLLEGATO")) + QStringLiteral(" - ") + QString::number(tentativi)
            + TestoSegnalazione(QStringLiteral("SEGNALAZIONE_3"));
    };
    ecu->setMute(true);
    int tentativi = 0;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            tentativi = Tentativi();
            return tentativi > 0 && !RegistroPagine::istanza().caricata(Pagina::OutAgganci) && finestra->isEnabled()
                && TestoStato(FinestraPrincipale::Campo::Segnalazione) == nonCollegato(tentativi);
        },
        30000))
        << TestoStato(FinestraPrincipale::Campo::Segnalazione).toStdString();
    const QString inglese = nonCollegato(tentativi);
    scelgoLingua("ITALIANO");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Tentativi(), tentativi);
    const QString italiano = nonCollegato(tentativi);
    ASSERT_NE(italiano, inglese);
    EXPECT_EQ(TestoStato(FinestraPrincipale::Campo::Segnalazione).toStdString(), italiano.toStdString());
}

// The map offer and the pages it leads to, as the fitter reaches them: the
// changeover's first value changed and sent, the page left keeping the change.
class OffertaMappa : public CentralinaDelProgramma {
protected:
    void cambioCommutazione()
    {
        avvioSu(sim::AvvioMotore{});
        if (HasFatalFailure())
            return;
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        auto* pagina = aproOpzione<Commutazione>(Qt::Key_F5, Pagina::Commutazione);
        ASSERT_NE(pagina, nullptr);
        QLineEdit* impulsi = pagina->DatoComm[0];
        ASSERT_TRUE(impulsi->isEnabled() && impulsi->isVisible());
        impulsi->setFocus();
        const int prima = impulsi->text().trimmed().toInt();
        impulsi->selectAll();
        QTest::keyClicks(impulsi, QString::number(prima > 1 ? prima - 1 : prima + 1));
        const std::size_t richieste = ecu->requests.size();
        QTest::keyClick(impulsi, Qt::Key_Return);
        ASSERT_TRUE(loop.runUntil(
            [&] {
                for (std::size_t i = richieste; i < ecu->requests.size(); ++i)
                    if (ecu->requests[i].size() > 2 && ecu->requests[i][0] == 0x3B && ecu->requests[i][1] == 0xC3)
                        return fermo();
                return false;
            },
            5000))
            << "Return sends the changed value";
        rispondo(Si); // keep the changes
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::Commutazione); }, 5000));
        ASSERT_TRUE(StatoMenu.MappeDaSalvare);
        ASSERT_TRUE(loop.runUntil([this] { return casaPronta(); }, 5000));
        // the window system's own events: the window is given the keys back after the box
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == finestra.get(); }, 2000));
    }
    bool casaPronta()
    {
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        return home && home->isVisible() && home->isEnabled() && fermo();
    }
    QWidget* davanti() const
    {
        QMdiSubWindow* s = finestra->areaPagine()->activeSubWindow();
        return s ? s->widget() : nullptr;
    }
    QWidget* inCima() const
    {
        const auto l = finestra->areaPagine()->subWindowList(QMdiArea::StackingOrder);
        return l.isEmpty() ? nullptr : l.last()->widget();
    }
    static bool haITasti(QWidget* pagina)
    {
        QWidget* f = QApplication::focusWidget();
        return pagina && f && (f == pagina || pagina->isAncestorOf(f));
    }
    // Each page in turn: loaded, shown in front of every other, with the keys.
    ::testing::AssertionResult davantiConITasti(Pagina p)
    {
        QWidget* w = nullptr;
        loop.runUntil(
            [&] {
                w = RegistroPagine::istanza().pagina(p);
                return w && w->isVisible() && w->isEnabled() && davanti() == w && inCima() == w && haITasti(w);
            },
            10000);
        if (!w)
            return ::testing::AssertionFailure() << NomeForm(p).toStdString() << " is not loaded";
        QWidget* f = QApplication::focusWidget();
        if (davanti() != w || inCima() != w || !w->isVisible() || !haITasti(w))
            return ::testing::AssertionFailure()
                   << NomeForm(p).toStdString() << ": visible " << w->isVisible() << ", enabled " << w->isEnabled()
                   << ", in front: " << (davanti() ? davanti()->objectName().toStdString() : "nothing")
                   << ", on top: " << (inCima() ? inCima()->objectName().toStdString() : "nothing")
                   << ", keys: " << (f ? f->objectName().toStdString() : "nothing") << ", active window: "
                   << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        return ::testing::AssertionSuccess();
    }
    // A tuning option that offers to save the maps changed on another page.
    static int altraOpzione()
    {
        for (int n : {2, 1})
            if (StatoMenu.Funzioni[1].Opzioni[std::size_t(n)].Abilitata)
                return n;
        return -1;
    }
};

// Once the changes are kept, a tuning option chosen with the mouse or with its
// key shows the map offer in front of the home page, with the keys in it.
class OffertaDaUnAltraOpzione : public OffertaMappa, public ::testing::WithParamInterface<bool> {};

TEST_P(OffertaDaUnAltraOpzione, EDavantiAllaPaginaInizialeConITasti)
{
    const bool mouse = GetParam();
    cambioCommutazione();
    if (HasFatalFailure())
        return;
    const int n = altraOpzione();
    ASSERT_GE(n, 0);
    if (mouse) {
        auto* opzione = home->findChild<QWidget*>(QStringLiteral("Opzioni_%1").arg(n));
        ASSERT_NE(opzione, nullptr);
        ASSERT_TRUE(opzione->isVisible() && opzione->isEnabled());
        QTest::mouseMove(opzione, opzione->rect().center());
        QTest::mouseClick(opzione, Qt::LeftButton, {}, opzione->rect().center());
    } else {
        QTest::keyClick(home, Qt::Key(Qt::Key_F1 + n), Qt::ShiftModifier);
    }
    EXPECT_TRUE(davantiConITasti(Pagina::SalvaOWL));
    // a key reaches the offer, not the home page below it
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::SalvaOWL); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Percorsi, OffertaDaUnAltraOpzione, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Mouse" : "Tasti"; });

// The actuator test asked for with maps to save: the offer is refused, and the
// actuator test opens once the ECU is back, not the ECU information.
TEST_F(OffertaMappa, RifiutataLOffertaSiApreIlTestAttuatori)
{
    cambioCommutazione();
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([this] { return StatoMenu.FunzioneCorrente == 2 && casaPronta(); }, 5000));
    QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_TRUE(davantiConITasti(Pagina::SalvaOWL));
    QWidget* offerta = RegistroPagine::istanza().pagina(Pagina::SalvaOWL);
    auto* no = offerta->findChild<QPushButton*>(QStringLiteral("NoF"));
    ASSERT_NE(no, nullptr);
    // the offer asks the ECU's state before it offers anything
    ASSERT_TRUE(loop.runUntil([&] { return no->isVisible() && no->isEnabled() && offerta->isEnabled(); }, 10000));
    no->click();
    QPushButton* ok = nullptr;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            ok = offerta->findChild<QPushButton*>(QStringLiteral("TastoOK"));
            return ok && ok->isVisible() && ok->isEnabled() && offerta->isEnabled() && fermo();
        },
        30000))
        << "the refusal ends";
    EXPECT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(davantiConITasti(Pagina::TestAttuatori));
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::VisInf));
    EXPECT_EQ(StatoMenu.OpzioneCorrente, 1);
}

} // namespace
} // namespace gasecu::test
