// The probe calibration: its threshold rule, and whole runs against the
// simulated engine in virtual time, one step per live reply.
#include "lambda_fixture.h"

#include "pages/lambda/lambda_calibration.h"
#include "pages/lambda/lambda_continuations.h"

#include <cmath>

namespace gasecu::test {
namespace {

using namespace lambda;

// Ties the expected numbers to the rule: in the first row the mean is 4500 / 10 = 450 and the
// swing 900 - 100 = 800; the thresholds lie a fifteenth of the swing, 53.3333, either side of the
// mean.
TEST(SoglieLambda, RegolaEScala)
{
    struct Caso {
        std::int32_t minimo, massimo, somma, campioni;
        double inferiore, superiore, scalaMin, scalaMax;
    };
    // With no swing both thresholds fall on the mean, 500. In the last row the mean is 100, so the
    // lower threshold would be 46.6667 and is held at the minimum, 100, while the upper one stays
    // at 153.3333.
    const Caso casi[] = {
        {100, 900, 4500, 10, 396.6667, 503.3333, -100, 1000},
        {500, 500, 5000, 10, 500, 500, 400, 600},
        // a mean near an extreme: the thresholds stay inside the swing
        {100, 900, 1000, 10, 100, 153.3333, -100, 1000},
    };
    for (const Caso& k : casi) {
        StatoTaraturaLambda s;
        s.Minimo = k.minimo;
        s.Massimo = k.massimo;
        s.Somma = k.somma;
        s.NumeroCampioni = k.campioni;
        const Soglie g = CalcoloSoglie(s);
        EXPECT_NEAR(g.inferiore, k.inferiore, 1e-3);
        EXPECT_NEAR(g.superiore, k.superiore, 1e-3);
        const auto [a, b] = ScalaDopoMedia(k.minimo, k.massimo);
        EXPECT_EQ(a, k.scalaMin);
        EXPECT_EQ(b, k.scalaMax);
    }
    // A state as constructed, with nothing put in by the test: the call has to return, and its
    // result is not looked at.
    StatoTaraturaLambda vuoto;
    EXPECT_NO_FATAL_FAILURE(CalcoloSoglie(vuoto));
}

// Takes a run on the first probe as far as its averaging step and then feeds it a swinging signal.
// A test changes motore or memoria and lets virtual time pass, since the page learns of the change
// through its polling.
class TaraturaSonda : public PaginaLambda {
protected:
    void SetUp() override
    {
        // The base goes first: it sets the speed to 800, which the 3000 below must replace for the
        // run to get past its first step.
        PaginaLambda::SetUp();
        memoria.impostoBlocco(0xA7, Bytes{1, 0, 0, 0, 0, 0, 0}); // engine running
        motore.stato.giri = 3000;
        motore.stato.lambda1 = 100;
    }
    // Leaves the run in the averaging step. A failed ASSERT returns from this helper alone, so the
    // caller must test HasFatalFailure before it goes on.
    void avvioTaratura()
    {
        apro();
        if (HasFatalFailure())
            return;
        // Time for the polling to bring in the status block: Calibrate is refused while the page
        // knows the engine as stopped.
        loop.advance(800);
        pagina->IniTarLambda->click();
        // The mode is 4 for a run on the first probe, 5 on the second and -1 when there is none.
        ASSERT_EQ(ModoCalibrazione(), 4) << pagina->Msg_Lambda->text().toStdString();
        EXPECT_FALSE(pagina->Esci->isEnabled());
        EXPECT_EQ(pagina->Msg_Lambda->text(), segnalazione("SEGNALAZIONE_37"));
        loop.advance(600);
        EXPECT_EQ(pagina->DatiTarLambda[0]->text(), QStringLiteral("3000"));
        pagina->AvantiLambda->click();
        ASSERT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Media);
    }
    // The signal swings between two values, one live reply on each (500 ms apart).
    void oscillo(int basso, int alto, int ms)
    {
        // Half a second low, then half a second high: t = 0 and 250 give basso, 500 and 750 alto.
        // A full swing takes 1 s, so the signal crosses the thresholds about once each way per
        // second.
        for (int t = 0; t < ms; t += 250) {
            motore.stato.lambda1 = (t / 500) % 2 ? alto : basso;
            loop.advance(250);
        }
    }
};

TEST_F(TaraturaSonda, SondaInTensioneSoglieDaMediaEAttraversamenti)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    oscillo(100, 900, 6000);
    ASSERT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Oscillazioni) << "5 s of averaging";
    EXPECT_EQ(pagina->Msg_Lambda->text(), segnalazione("SEGNALAZIONE_38"));
    EXPECT_GT(SogliaSup(0).Valore, SogliaInf(0).Valore);
    EXPECT_EQ(pagina->GraficoLambda->yAxis->range().lower, -100);
    EXPECT_EQ(pagina->GraficoLambda->yAxis->range().upper, 1000);

    // Leaving the band restarts the crossing count with the thresholds kept.
    oscillo(100, 900, 3000);
    // Three seconds bring about three crossings each way, short of the ten that would end the run.
    // The threshold is noted here, after the averaging has set it, to be compared once the speed
    // has left the band.
    const double sup = SogliaSup(0).Valore;
    motore.stato.giri = 1500;
    loop.advance(500);
    EXPECT_EQ(pagina->taratura().stato().AttraversamentiSopra, 0);
    EXPECT_EQ(SogliaSup(0).Valore, sup);
    motore.stato.giri = 3000;

    // The count starts again from zero, so the ten crossings need about 10 s more; 12 s leave a
    // margin.
    oscillo(100, 900, 12000);
    EXPECT_EQ(ModoCalibrazione(), -1) << "ten crossings each way end the run";
    EXPECT_EQ(pagina->Msg_Lambda->text(), segnalazione("SEGNALAZIONE_39"));
    EXPECT_EQ(LambdaMin(0).Valore, 100);
    EXPECT_EQ(LambdaMax(0).Valore, 900);
    EXPECT_EQ(pagina->LambdaM[1]->text(), QStringLiteral("     900"));
    EXPECT_TRUE(pagina->IniTarLambda->isVisibleTo(pagina));
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_GT(pagina->GraficoLambda->graph(0)->dataCount(), 40);
    EXPECT_GE(pagina->GraficoLambda->xAxis->range().lower, 0);
    EXPECT_TRUE(scrittureBA().empty()) << "results reach the ECU only through the exit";
}

TEST_F(TaraturaSonda, SegnaleFermoTraLeSoglieFinisceSoloConAnnulla)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    oscillo(100, 900, 6000);
    ASSERT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Oscillazioni);
    // The even swing from 100 to 900 has its mean near 500 and thresholds about 53 either side, so
    // a steady 500 crosses neither.
    motore.stato.lambda1 = 500;
    loop.advance(20000);
    EXPECT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Oscillazioni);
    pagina->AnnullaLambda->click();
    EXPECT_EQ(ModoCalibrazione(), -1);
    // 400 and 500 are the last two values of the block that the base SetUp gives probe 1.
    EXPECT_EQ(SogliaSup(0).Valore, 500) << "cancel restores the values as read";
    EXPECT_EQ(SogliaInf(0).Valore, 400);
    EXPECT_EQ(pagina->SogliaLH->text(), QStringLiteral("     500"));
    EXPECT_EQ(pagina->Msg_Lambda->text(), segnalazione("SEGNALAZIONE_36"));
    EXPECT_TRUE(pagina->Esci->isEnabled());
}

// A run from the keys alone: each of its buttons that goes hands the keys to
// the one shown in its place, so Return goes on at once, without a Tab; once
// the run ends, by its crossings or by Cancel, they are on Calibrate again.
TEST_F(TaraturaSonda, ITastiPassanoDaUnTastoAllAltroFinoAllaFine)
{
    for (const bool annullo : {false, true}) {
        SCOPED_TRACE(annullo ? "cancelled" : "to its end");
        if (!home)
            apro();
        if (HasFatalFailure())
            return;
        // Qt reports no focus widget while none of the program's windows is active, so the checks
        // on the keys need this first.
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        loop.advance(800);
        auto tasti = [] { return QApplication::focusWidget(); };
        auto nome = [&] { return tasti() ? tasti()->objectName().toStdString() : std::string("nothing"); };
        pagina->IniTarLambda->setFocus();
        QTest::keyClick(tasti(), Qt::Key_Return);
        ASSERT_EQ(ModoCalibrazione(), 4);
        EXPECT_EQ(tasti(), pagina->AvantiLambda) << "keys on " << nome();
        loop.advance(600);
        QTest::keyClick(tasti() ? tasti() : pagina, Qt::Key_Return);
        ASSERT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Media) << "Return takes the step";
        EXPECT_EQ(tasti(), pagina->AnnullaLambda) << "keys on " << nome();
        // Cancel holds the keys here, so Return ends the run. Otherwise 24 s cover the 5 s of
        // averaging and the ten swings of 1 s.
        if (annullo)
            QTest::keyClick(tasti() ? tasti() : pagina, Qt::Key_Return);
        else
            oscillo(100, 900, 24000);
        ASSERT_EQ(ModoCalibrazione(), -1);
        EXPECT_EQ(tasti(), pagina->IniTarLambda) << "keys on " << nome();
    }
}

// A page closed under a run (the link lost) leaves no run behind for the next page's polling.
TEST_F(TaraturaSonda, ChiusuraDellaPaginaFinisceLaTaratura)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    // The run is still averaging at this point. Its end is read from ModoCalibrazione, which does
    // not need the closed page.
    ChiudoPagina(Pagina::T_Lambda, false);
    EXPECT_EQ(ModoCalibrazione(), -1);
}

TEST_F(TaraturaSonda, SondaInCorrenteOttoSecondi)
{
    // Option byte 0x01 in place of SetUp's 0x00 makes probe 1 a current probe. It must be set
    // before the page opens, because the page reads the block then.
    memoria.impostoBlocco(0xBA, 0, BloccoSonda(0, 0x30, 0x11, 0x22, 0x01, {100, 900, 400, 500}));
    avvioTaratura();
    if (HasFatalFailure())
        return;
    oscillo(300, 700, 6000);
    ASSERT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Oscillazioni);
    // The swing step began about 5 s into the first 6 s, so after these 7 s its 8 s are just about
    // to run out; the next 2 s take it past them.
    oscillo(250, 750, 7000);
    EXPECT_EQ(ModoCalibrazione(), 4);
    oscillo(250, 750, 2000);
    EXPECT_EQ(ModoCalibrazione(), -1);
    // 250 and 750 came after the averaging, which saw 300 and 700: the extremes go on widening
    // during the swing step. They also differ from the 100 and 900 read from the block.
    EXPECT_EQ(LambdaMin(0).Valore, 250);
    EXPECT_EQ(LambdaMax(0).Valore, 750);
}

TEST_F(TaraturaSonda, MotoreFermoOFuoriGiri)
{
    memoria.impostoBlocco(0xA7, Bytes{0, 0, 0, 0, 0, 0, 0});
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(800);
    pagina->IniTarLambda->click();
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_EQ(pagina->Msg_Lambda->text(), LeggoTestoLingua("T_Lambda", "MSG_LAMBDA.0"));

    memoria.impostoBlocco(0xA7, Bytes{1, 0, 0, 0, 0, 0, 0});
    // Just under the band. Calibrate still starts the run, as it asks for a running engine; the
    // speed is what Next checks.
    motore.stato.giri = 1999;
    loop.advance(800);
    pagina->IniTarLambda->click();
    ASSERT_EQ(ModoCalibrazione(), 4);
    loop.advance(600);
    pagina->AvantiLambda->click();
    EXPECT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::GiriInBanda) << "Next needs the speed in the band";
    EXPECT_TRUE(pagina->InformoS->isVisibleTo(pagina)) << "a refused Next is told";
    EXPECT_EQ(pagina->InformoS->text(), segnalazione("AVANTI_FUORI_GIRI").arg("1999"));
    EXPECT_EQ(pagina->Msg_Lambda->text(), segnalazione("SEGNALAZIONE_37"));
    // The same line first told of the refused Next; past 5 s out of the band the warning takes its
    // place.
    loop.advance(5500);
    EXPECT_TRUE(pagina->InformoS->isVisibleTo(pagina)) << "warned after 5 s out of the band";
    EXPECT_EQ(pagina->InformoS->text(), segnalazione("SEGNALAZIONE_31"));
    motore.stato.giri = 4000;
    loop.advance(600);
    EXPECT_FALSE(pagina->InformoS->isVisibleTo(pagina));
    pagina->AvantiLambda->click();
    EXPECT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Media);
    EXPECT_NE(pagina->Msg_Lambda->text(), segnalazione("SEGNALAZIONE_37")) << "the request met, its line goes";
}

// Probe 2 in the guided set-up: its own channel feeds the run, the trace scrolls
// by 25 s past the right edge, and a cancel keeps the fitter's use choices.
TEST_F(TaraturaSonda, SecondaSondaInProceduraGuidata)
{
    // a voltage probe: a steady signal between its thresholds keeps the run going
    memoria.impostoBlocco(0xBA, 1, BloccoSonda(1, 0x30, 0x11, 0x22, 0x00, {150, 850, 420, 480}));
    avvioProgramma();
    if (HasFatalFailure())
        return;
    // The program is started apart from apro so that the guided state is in place before the page
    // opens.
    passoGuidato();
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 4000));
    pagina->AbilSensPrecat[0][0]->click(); // the fitter: PRECAT1 not in use
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 4000));
    pagina->Sonda[1]->click();
    ASSERT_TRUE(pagina->BoxLambda->isVisibleTo(pagina));
    // Different signals on the two channels, so that the readout shows which one feeds the run.
    motore.stato.lambda1 = 100;
    motore.stato.lambda2 = 500;
    loop.advance(800);
    pagina->IniTarLambda->click();
    ASSERT_EQ(ModoCalibrazione(), 5);
    EXPECT_FALSE(pagina->AvantiTar->isEnabled());
    loop.advance(600);
    EXPECT_EQ(pagina->DatiTarLambda[1]->text(), QStringLiteral("500")) << "the second probe's signal";
    pagina->AvantiLambda->click();
    // Longer than the 75 s the chart shows, so the scale has to move.
    loop.advance(80000);
    EXPECT_EQ(pagina->taratura().stato().Passo, lambda::PassoTaraturaLambda::Oscillazioni) << "a steady signal never leaves the swing step";
    EXPECT_EQ(pagina->taratura().stato().LambdaAttuale, 500);
    // the scale keeps its 75 s width and moves in steps of 25 s behind the trace
    const QCPRange x = pagina->GraficoLambda->xAxis->range();
    const QCPGraph* traccia = pagina->GraficoLambda->graph(0);
    // Guards the step back from constEnd below, which needs at least one point.
    ASSERT_GT(traccia->dataCount(), 0);
    const double ultimo = (traccia->data()->constEnd() - 1)->key;
    EXPECT_EQ(x.upper - x.lower, 75);
    EXPECT_GT(x.lower, 0);
    EXPECT_EQ(std::fmod(x.lower, 25.0), 0);
    // Half a second is the time between two live replies. With steps of 25 s, a last point at 80 s
    // fits just one scale, 25 to 100.
    EXPECT_LE(ultimo, x.upper + 0.5);
    EXPECT_GT(ultimo, x.upper - 25);

    pagina->AnnullaLambda->click();
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_TRUE(pagina->AbilSensPrecat[0][0]->isChecked()) << "the choice made stays";
    EXPECT_TRUE(pagina->AbilSensPrecat[1][1]->isChecked());
    // 480 is the last value of the block given to probe 2 above. Cancel puts back the calibration
    // values but not the use choices.
    EXPECT_EQ(SogliaSup(1).Valore, 480) << "the values as read are back";
    EXPECT_TRUE(pagina->AvantiTar->isEnabled());
    EXPECT_TRUE(pagina->IniTarLambda->isVisibleTo(pagina->BoxLambda));
    EXPECT_EQ(SondaPaginaLambda, 0) << "the set-up shows the first fitted probe again";
}

} // namespace
} // namespace gasecu::test
