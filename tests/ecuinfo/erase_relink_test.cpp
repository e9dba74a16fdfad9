// The erase page over the relinks around its process, in the whole program
// against the simulated ECU with its flash.
#include "tests/ecuinfo/page_fixture.h"

#include "link/scheduler.h"
#include "pages/ecuinfo/ecu_erase_page.h"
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

} // namespace
} // namespace gasecu::test
