// The actuator test page in the whole program, opened from the home menu's
// diagnosis function, against the simulated ECU and its actuator tests.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "app/reset.h"
#include "link/request.h"
#include "link/scheduler.h"
#include "params/changeover_switch.h"

#include "live/sample.h"
#include "pages/changeover/actuator_test_page.h"
#include "params/ports.h"
#include "params/records.h"
#include "sim/ecu_memory.h"
#include "sim/sim_actuators.h"
#include "shell/language.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QApplication>
#include <QScrollBar>

namespace gasecu::test {
namespace {

// Drives the actuator test page through its widgets and checks the bytes that reach a simulated
// ECU. The fixture starts the program, connects, opens the page and waits until its first reads
// are done; a test then clicks, runs the loop until the link is idle and compares the recorded
// requests. That record is cleared just before an action, so that what follows belongs to it.
// Block CD carries the injector mask and delay, block A7 the polled status, and service 30 starts,
// queries and stops an actuator. The simulated memory and actuators stay reachable, so a test can
// change the ECU's answers while the page is open.
class PaginaTestAttuatori : public Programma {
protected:
    void apro(Bytes cd = {3, 0})
    {
        avvio(modello("QKS"));
        // A failed ASSERT leaves only the function it stands in, so after a helper that may fail
        // the caller has to ask for itself. The tests do the same after apro, avvioTest and esco.
        if (HasFatalFailure())
            return;
        // The block has to be in place before the page opens, since the page reads it first of
        // all.
        memoria.impostoBlocco(0xCD, cd);
        memoria.installo(*ecu);
        attuatori.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F3);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // Drops the traffic of the connection, so that the first request recorded afterwards is
        // the page's own.
        ecu->requests.clear();
        // The second option of the diagnosis function.
        QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
        pagina = dynamic_cast<TestAttuatori*>(RegistroPagine::istanza().pagina(Pagina::TestAttuatori));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the actuator test page";
        // An idle link is not enough: the page must also be enabled and its list of reads finished
        // (index -1), or a test would act on values not yet loaded.
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    }
    static bool fermo()
    {
        // Idle means that the link is up, no single request is waiting, none is unanswered and
        // sending is allowed. The cyclic polling is not considered, so status requests may still
        // be recorded after this turns true.
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::TestAttuatori); }
    // Requests of these services, in order, from the last clear.
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> v;
        // A running test's reports begin with 0x30 too, so they are picked up along with starts
        // and stops. That is why the tests of a start compare the first entry and not the whole
        // list.
        for (const Bytes& r : ecu->requests)
            if (!r.empty() && (r[0] == 0x30 || r[0] == 0x3B))
                v.push_back(r);
        return v;
    }
    int conta(const Bytes& richiesta) const
    {
        return int(std::count(ecu->requests.begin(), ecu->requests.end(), richiesta));
    }
    void avvioTest(int i)
    {
        // The number sent is the index plus one: button 9 sends 0x0A and button 26 sends 0x1B. The
        // third byte is 07 to start, 01 to ask for the report and 00 to stop.
        pagina->TestAttua[i]->click();
        ASSERT_TRUE(pagina->TestAttua[i]->isChecked());
        // Cleared between the choice and Start, so that the start command is the first entry of
        // scritture().
        ecu->requests.clear();
        pagina->StartStop[0]->click();
        // The Stop button is enabled once the ECU has accepted the start, so from here the test
        // counts as running.
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->StartStop[1]->isEnabled(); }, 3000));
    }
    void esco()
    {
        // What a test finds in scritture() after this is the exit's own stop and restore. The page
        // is gone by then, so its closing is checked through the registry and not through the
        // pointer.
        ecu->requests.clear();
        pagina->Esci->click();
        ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000)) << "the page closes";
    }

    sim::MemoriaEcu memoria;
    sim::AttuatoriSimulati attuatori;
    TestAttuatori* pagina = nullptr;
};

TEST_F(PaginaTestAttuatori, IlBloccoCDMostraGliIniettoriEIlRitardoFuoriLimiteDiventaTre)
{
    apro({3, 0});
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 7);
    EXPECT_EQ(ecu->requests.at(0), (Bytes{0x21, 0xCD}));
    // Three injectors give the three lowest bits, binary 111 = 7.
    EXPECT_EQ(MascheraIniettori.Maschera, 7);
    // The second byte of the block is 0, outside the delay's range, and is replaced by 3. This 3
    // is also what the exit writes back in other tests.
    EXPECT_EQ(MascheraIniettori.RitardoLetto, 3);
    EXPECT_EQ(pagina->ValRitardo->value(), 3);
    EXPECT_TRUE(pagina->ValRitardo->isEnabled());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pagina->Iniettore[i]->isChecked(), i < 3);
        // Injector boxes and their tests, which start at index 8, are shown for the injectors
        // present; the rest stay hidden.
        EXPECT_EQ(pagina->Iniettore[i]->isVisibleTo(pagina), i < 3);
        EXPECT_EQ(pagina->TestAttua[8 + i]->isVisibleTo(pagina), i < 3);
        EXPECT_FALSE(pagina->TestAttua[16 + i]->isVisibleTo(pagina)) << "modular tests only in one edition";
    }
    EXPECT_EQ(pagina->TestAttua[26]->text(), "Changeover switch test");
    EXPECT_EQ(pagina->StartStop[0]->text(), "Start");
    // The status block is polled and paints the lamps of the three injectors.
    ASSERT_TRUE(loop.runUntil([this] { return conta(Bytes{0x21, 0xA7}) >= 2; }, 2000));
    EXPECT_TRUE(pagina->Cilindro[2]->isVisibleTo(pagina));
    EXPECT_FALSE(pagina->Cilindro[3]->isVisibleTo(pagina));
}

TEST_F(PaginaTestAttuatori, UnTestSiAvviaSiInterrogaESiFerma)
{
    apro();
    if (HasFatalFailure())
        return;
    avvioTest(9);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(scritture().at(0), (Bytes{0x30, 0x0A, 0x07}));
    EXPECT_FALSE(pagina->BoxAttuatori[0]->isEnabled()) << "no mask change while a test runs";
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("TestAttuatori", "SEGNALAZIONE.1"));
    // The cycle alternates the status block and the test's report.
    ASSERT_TRUE(loop.runUntil([this] { return conta(Bytes{0x30, 0x0A, 0x01}) >= 2; }, 3000));
    // A click on another test while one runs must not move the choice, or Stop would no longer
    // match the actuator being driven.
    EXPECT_GE(conta(Bytes{0x21, 0xA7}), 1);
    // The selection stays on the running test.
    pagina->TestAttua[3]->click();
    EXPECT_TRUE(pagina->TestAttua[9]->isChecked());
    EXPECT_FALSE(pagina->TestAttua[3]->isChecked());

    ecu->requests.clear();
    pagina->StartStop[1]->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->StartStop[0]->isEnabled(); }, 3000));
    EXPECT_EQ(scritture().at(0), (Bytes{0x30, 0x0A, 0x00}));
    EXPECT_TRUE(pagina->BoxAttuatori[0]->isEnabled());
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    // Reports sent before the stop must not count, so the record starts afresh before the wait.
    ecu->requests.clear();
    loop.advance(1500);
    EXPECT_EQ(conta(Bytes{0x30, 0x0A, 0x01}), 0) << "the report left the cycle";
    EXPECT_GE(conta(Bytes{0x21, 0xA7}), 3);
}

// With a pause between messages, the test's answer shows on the page at once and
// the cycle takes the test's report after the pause, which runs on the loop with
// nothing sent in it; so does the stop.
TEST_F(PaginaTestAttuatori, LaPausaDopoAvvioEArrestoCorreSulCiclo)
{
    apro();
    if (HasFatalFailure())
        return;
    // The pause is a global setting. The destructor puts it back to 0 even when an ASSERT leaves
    // the test early.
    struct P3 {
        P3() { ImpostoPausaMessaggi(0.03f); }
        ~P3() { ImpostoPausaMessaggi(0); }
    } p3;
    // The order matters: the second case stops the test that the first one started. Button 0 is
    // Start and button 1 is Stop.
    const struct {
        int tasto;
        Bytes comando;
        bool inCorso;
    } casi[] = {{0, {0x30, 0x0A, 0x07}, true}, {1, {0x30, 0x0A, 0x00}, false}};
    pagina->TestAttua[9]->click();
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tasto);
        ecu->requests.clear();
        pagina->StartStop[c.tasto]->click();
        ASSERT_TRUE(loop.runUntil([] { return PausaInCorso(); }, 3000));
        const std::int64_t inizio = loop.monotonicMicros();
        // Taken as the pause begins and compared at its end; an equal count proves that the poll
        // was held back as well.
        const std::size_t inviate = ecu->requests.size();
        ASSERT_FALSE(scritture().empty());
        EXPECT_EQ(scritture().back(), c.comando);
        EXPECT_EQ(pagina->StartStop[1]->isEnabled(), c.inCorso) << "the page shows the answer while it waits";
        ASSERT_TRUE(loop.runUntil([] { return !PausaInCorso(); }, 1000));
        // 0.03 s is 30000 microseconds on the loop's own clock, so the comparison can be exact.
        EXPECT_EQ(loop.monotonicMicros() - inizio, 30000);
        EXPECT_EQ(ecu->requests.size(), inviate) << "nothing was sent during the pause";
        EXPECT_EQ(pagina->Segnalazione->text(), c.inCorso ? LeggoTestoLingua("TestAttuatori", "SEGNALAZIONE.1") : QString());
        ecu->requests.clear();
        loop.advance(1000);
        EXPECT_EQ(conta(Bytes{0x30, 0x0A, 0x01}) > 0, c.inCorso) << "the report is polled only while the test runs";
        EXPECT_GE(conta(Bytes{0x21, 0xA7}), 1);
    }
}

TEST_F(PaginaTestAttuatori, LaCentralinaCheFinisceIlTestRiportaLaPaginaAlRiposo)
{
    apro();
    if (HasFatalFailure())
        return;
    attuatori.stato = 1;
    // The simulated ECU ends the test by itself after two reports, without a Stop from the page.
    attuatori.fineDopoRapporti = 2;
    avvioTest(26);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(scritture().at(0), (Bytes{0x30, 0x1B, 0x07}));
    // The state text has to be caught while the test runs, because the page clears it when the
    // test ends.
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->StatoComm->text().isEmpty(); }, 3000));
    EXPECT_EQ(pagina->StatoComm->text(), "GAS") << "test 1B shows the switch state";
    ASSERT_TRUE(loop.runUntil([this] { return pagina->StartStop[0]->isEnabled(); }, 3000));
    EXPECT_FALSE(pagina->StartStop[1]->isEnabled());
    EXPECT_TRUE(pagina->StatoComm->text().isEmpty());
    // The second slot of the cyclic list holds the report request; left filled, it would go on
    // asking about a finished test.
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
}

TEST_F(PaginaTestAttuatori, UnTestNelloStatoSbagliatoNonParte)
{
    apro();
    if (HasFatalFailure())
        return;
    struct Caso {
        int test;
        std::uint8_t stato;
        const char* chiave;
    } casi[] = {{0, 1, "SEGNALAZIONE.0"}, {8, 2, "SEGNALAZIONE.0"}};
    // The two cases are opposite: test 0 is refused in state 1 and test 8 in state 2, both with
    // the same message.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.test);
        Bytes a7(7, 0);
        a7[0] = c.stato;
        memoria.impostoBlocco(0xA7, a7);
        // The page learns the state from the polled status block, so the new value must have
        // arrived before Start is pressed.
        ASSERT_TRUE(loop.runUntil([&] { return Campione[0].StatoCentralina[0] == c.stato; }, 2000));
        pagina->TestAttua[c.test]->click();
        ecu->requests.clear();
        pagina->StartStop[0]->click();
        loop.advance(500);
        EXPECT_TRUE(scritture().empty());
        EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("TestAttuatori", c.chiave));
    }
    // Without a test chosen, Start sends nothing either.
    pagina->TestAttua[8]->click();
    EXPECT_EQ(MascheraIniettori.TestScelto, -1);
    pagina->StartStop[0]->click();
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
}

TEST_F(PaginaTestAttuatori, UnIniettoreTolto)
{
    apro();
    if (HasFatalFailure())
        return;
    // A test is chosen first so that its deselection by the edit can be seen.
    pagina->TestAttua[2]->click();
    ecu->requests.clear();
    pagina->Iniettore[1]->click();
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    // Taking out the second injector clears bit 1: 7 - 2 = 5. The delay of 3 travels in the same
    // message.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xCD, 0x05, 0x03}}));
    EXPECT_FALSE(pagina->TestAttua[2]->isChecked()) << "an edit deselects the tests";
    ecu->requests.clear();
    pagina->ValRitardo->setValue(12);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    // The delay is written with the edited mask 5, not with the 7 read at the start.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xCD, 0x05, 12}}));
    EXPECT_EQ(pagina->ValRit->text(), "12");
}

// The delay is set from the keyboard too: Tab reaches its bar and an arrow writes it.
TEST_F(PaginaTestAttuatori, IlRitardoSiImpostaDallaTastiera)
{
    apro();
    if (HasFatalFailure())
        return;
    // Without an active window no widget holds the focus and the Tab keys would lead nowhere.
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    QWidget* w = QApplication::focusWidget();
    // The limit ends the search if the delay bar is not in the Tab order; the ASSERT after the
    // loop then reports it.
    for (int i = 0; i < 40 && w != pagina->ValRitardo; ++i) {
        QTest::keyClick(w ? w : pagina, Qt::Key_Tab);
        w = QApplication::focusWidget();
    }
    ASSERT_EQ(w, pagina->ValRitardo) << "Tab never reaches the delay";
    ecu->requests.clear();
    QTest::keyClick(w, Qt::Key_Right);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    // One arrow step takes the delay from 3 to 4; the mask goes along unchanged as 7.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xCD, 0x07, 0x04}}));
    EXPECT_EQ(pagina->ValRit->text(), "4");
}

TEST_F(PaginaTestAttuatori, UscireConUnTestInCorsoLoFermaERipristinaAncheColBloccoIniettori)
{
    apro();
    if (HasFatalFailure())
        return;
    // Makes the current mask differ from the one read (6 instead of 7), so that the restore on
    // exit has something to undo.
    pagina->Iniettore[0]->click();
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    TrattengoIniettori(true);
    avvioTest(4);
    if (HasFatalFailure())
        return;
    esco();
    if (HasFatalFailure())
        return;
    // The stop goes out first and the values read at entry follow. The hold on the injectors does
    // not prevent this restore when a test was running.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x30, 0x05, 0x00}, {0x3B, 0xCD, 0x07, 0x03}}));
    EXPECT_EQ(attuatori.inCorso, 0);
}

TEST_F(PaginaTestAttuatori, UscireConUnTestInCorsoSenzaBloccoCDLoFermaComunque)
{
    // Opened by hand and not with apro, which would supply the block that must be refused here.
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    memoria.installo(*ecu);
    attuatori.installo(*ecu);
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    // 7F 21 12 is a negative response to service 21. It is set before the page opens, so that the
    // page's first read already meets it.
    ecu->setService(0x21, 0xCD, [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return Bytes{0x7F, 0x21, 0x12}; });
    QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
    pagina = dynamic_cast<TestAttuatori*>(RegistroPagine::istanza().pagina(Pagina::TestAttuatori));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 8000));
    ASSERT_EQ(MascheraIniettori.MascheraLetta, -1) << "block CD refused";
    avvioTest(0);
    if (HasFatalFailure())
        return;
    esco();
    if (HasFatalFailure())
        return;
    // With no mask read (-1) there is nothing to restore, so the stop is the only message
    // expected.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x30, 0x01, 0x00}})) << "the actuator is not left driven";
    EXPECT_EQ(attuatori.inCorso, 0);
}

TEST_F(PaginaTestAttuatori, UscireSenzaTestRipristinaLaMascheraSalvoSeTenuta)
{
    for (int tenuta : {0, 1}) {
        SCOPED_TRACE(tenuta);
        // The first round starts the program. In the second it is already running and connected,
        // so the page is just opened again and the pointer taken anew, since the old page was
        // closed.
        if (!pagina)
            apro();
        else {
            QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F2, Qt::ShiftModifier);
            pagina = dynamic_cast<TestAttuatori*>(RegistroPagine::istanza().pagina(Pagina::TestAttuatori));
            ASSERT_NE(pagina, nullptr);
            ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; },
                                      8000));
        }
        if (HasFatalFailure())
            return;
        pagina->InjectorConfLock->setChecked(tenuta == 1);
        // setChecked does not emit clicked, so the hold is also set directly and does not depend
        // on which signal the page listens to.
        TrattengoIniettori(tenuta == 1);
        esco();
        if (HasFatalFailure())
            return;
        // Without the hold the exit writes mask 7 and delay 3 even though nothing was edited; with
        // it the ECU keeps what it has.
        if (tenuta)
            EXPECT_TRUE(scritture().empty());
        else
            EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xCD, 0x07, 0x03}}));
        EXPECT_EQ(CodicePagina, 0);
    }
}

TEST_F(PaginaTestAttuatori, IlCommutatoreCambiaBenzinaGasUnaVolta)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    pagina->clickCommutatore();
    // The loop has not run since the first click, so that command is still pending and this one
    // must be ignored.
    pagina->clickCommutatore();
    ASSERT_TRUE(loop.runUntil([this] { return conta(Bytes{0x3B, 0xCE, 0x01}) == 1 && fermo(); }, 3000));
    // Gives a wrongly queued second command time to go out before the count is taken again.
    loop.advance(1000);
    EXPECT_EQ(conta(Bytes{0x3B, 0xCE, 0x01}), 1);
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno);
}

} // namespace
} // namespace gasecu::test
