// The erase page over the relinks around its process, in the whole program
// against the simulated ECU with its flash.
#include "tests/ecuinfo/page_fixture.h"

#include "link/scheduler.h"
#include "pages/ecuinfo/ecu_erase_page.h"
#include "reprogram/programming.h"
#include "shell/language.h"
#include "sim/sim_flash.h"

#include <QLabel>
#include <QPushButton>

namespace gasecu::test {
namespace {

class CancellazioneERiaggancio : public ProgrammaPagina {
protected:
    void apro()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        flash = sim::InstallFlash(*ecu, "QKS");
        collego();
        if (HasFatalFailure())
            return;
        QTest::keyClick(home, Qt::Key_F4);
        QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
        pagina = qobject_cast<CancECU*>(RegistroPagine::istanza().pagina(Pagina::CancECU));
        ASSERT_NE(pagina, nullptr);
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua("CancECU", chiave); }

    std::shared_ptr<sim::FlashState> flash;
    CancECU* pagina = nullptr;
};

// The erase the page stops after its rounds of refused seeds is over: the
// reset of its last round only brings the link back. Nothing of the erase is
// in flight over the new link, which is the link's own, not a step of the erase.
TEST_F(CancellazioneERiaggancio, TheLastRefusedSeedsResetOnlyBringsTheLinkBack)
{
    apro();
    if (HasFatalFailure())
        return;
    flash->seedRefusals = 3;
    pagina->Cancella->click();
    ASSERT_TRUE(finoA([&] { return pagina->Segnalazione->text() == testo("CANCELLAZIONE_FERMATA_INTATTA"); }, 90000))
        << "the erase stopped after its rounds";
    bool riaggancioDellaCancellazione = false;
    ASSERT_TRUE(finoA(
        [&] {
            riaggancioDellaCancellazione = riaggancioDellaCancellazione || RiaggancioInCorso();
            return flash->security.resets == 3 && !CollegamentoAttivo();
        },
        20000))
        << "the last reset drops the link";
    ASSERT_TRUE(finoA(
        [&] {
            riaggancioDellaCancellazione = riaggancioDellaCancellazione || RiaggancioInCorso();
            return CollegamentoAttivo() && PossoInviare();
        },
        20000))
        << "the link back";
    attendo(500);
    EXPECT_FALSE(riaggancioDellaCancellazione) << "the stopped erase's relink";
    EXPECT_EQ(CodiceRichiesta, -1) << "nothing of the erase in flight";
    EXPECT_EQ(conta({0x27, 0x01}), 3) << "no fourth seed";
    EXPECT_TRUE(flash->erases.empty());
}

// The ECU restarting at the erase's own request (its final reset, or a reset
// after a refused seed) may leave some attempts unanswered: that is the
// erase's wait, not a silence that stops it, and the erase ends as it should.
TEST_F(CancellazioneERiaggancio, TheEraseWaitsOverUnansweredAttemptsAfterItsOwnResets)
{
    struct Caso {
        const char* nome;
        int semiRifiutati;
    };
    const Caso casi[] = {
        {"after the final reset", 0},
        {"after a refused seed's reset", 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro();
        if (HasFatalFailure())
            return;
        flash->seedRefusals = c.semiRifiutati;
        // silent from the first request after the reset's answer, for some attempts
        ecu->requestWatcher = [this, prima = ecu->requestWatcher, reset = false](const Bytes& d) mutable {
            if (prima)
                prima(d);
            if (reset)
                ecu->setMute(true);
            reset = d == Bytes{0x11, 0x01};
        };
        pagina->Cancella->click();
        ASSERT_TRUE(finoA([] { return Tentativi() >= 3; }, 120000)) << "attempts unanswered";
        ecu->requestWatcher = nullptr;
        ecu->setMute(false);
        ASSERT_TRUE(finoA([&] { return fermo() && !Programmazione.inCorso() && pagina->isEnabled(); }, 120000));
        EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0"));
        EXPECT_EQ(flash->erases.size(), 1u);
        EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::OutAgganci)) << "the erase's own restart is no lost link";
        TearDown();
        esito = {};
    }
}

// An erase posted behind a TesterPresent the ECU leaves unanswered (as the
// process posts its first step, should it ever start before the poll is
// answered): the poll's silence stops it. Its posted step is dropped with the
// link, so nothing of it reaches the ECU once the link is back, and the page
// says the erase stopped with the ECU unchanged.
TEST_F(CancellazioneERiaggancio, AnErasePostedBehindAnUnansweredPollIsDroppedWithTheLink)
{
    apro();
    if (HasFatalFailure())
        return;
    const std::size_t prima = ecu->requests.size();
    silenzioDa({0x3E});
    ASSERT_TRUE(finoA([&] { return ecu->requests.size() > prima && !PossoInviare(); }, 5000))
        << "a TesterPresent the ECU leaves unanswered";
    const std::size_t inizio = ecu->requests.size();
    RichiestaProcesso r;
    r.tipo = TipoProcesso::Cancellazione;
    ASSERT_TRUE(Programmazione.avvio(r).avviato);
    ASSERT_FALSE(prova::RichiestaSingola().Messaggio.empty()) << "the erase's first step waits behind the poll";
    ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 10000)) << "the poll's silence drops the link";
    ASSERT_TRUE(lasciatoAndare(60000)) << "the link is back";
    attendo(15000);
    EXPECT_EQ(richiesteDi(inizio, {0x27, 0x31, 0x33, 0x11, 0x3B}), "") << "requests of the stopped erase";
    EXPECT_FALSE(Programmazione.inCorso());
    EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_FERMATA_INTATTA"));
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(flash->erases.empty());
}

// The relink after a refused seed's reset belongs to that reset: once the
// ECU is back it is over, and the seed the erase asks again goes out as a
// request of its own. The ECU silent on that seed stops the erase like any
// silence: the link-lost page opens, and nothing more of the erase reaches
// the ECU over the next link.
TEST_F(CancellazioneERiaggancio, ASilenceOnTheSeedAskedAfterTheRelinkStopsTheErase)
{
    apro();
    if (HasFatalFailure())
        return;
    flash->seedRefusals = 1;
    silenzioDa({0x27, 0x01}, 2);
    pagina->Cancella->click();
    ASSERT_TRUE(finoA([&] { return conta({0x27, 0x01}) == 2; }, 60000)) << "the seed asked again after the relink";
    const std::size_t inizio = ecu->requests.size();
    // stopped on the seed's own time-out, before the link tries again
    ASSERT_TRUE(finoA(
        [&] {
            return pagina->Segnalazione->text() == testo("CANCELLAZIONE_FERMATA_INTATTA")
                || ecu->requests.size() > inizio;
        },
        30000));
    EXPECT_EQ(richiesteDi(inizio, {0x81}), "") << "the silence waited on as the ECU's restart";
    EXPECT_EQ(pagina->Segnalazione->text().toStdString(), testo("CANCELLAZIONE_FERMATA_INTATTA").toStdString());
    EXPECT_FALSE(Programmazione.inCorso());
    ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); }, 30000))
        << "the link-lost page opens";
    ASSERT_TRUE(lasciatoAndare(30000)) << "the link is back";
    attendo(15000);
    EXPECT_EQ(richiesteDi(inizio, {0x27, 0x31, 0x33, 0x11, 0x3B}), "") << "requests of the stopped erase";
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(flash->erases.empty());
}

} // namespace
} // namespace gasecu::test
