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
            return flash->security.resets == 3 && !StatoCollegamento.CollegamentoAttivo;
        },
        20000))
        << "the last reset drops the link";
    ASSERT_TRUE(finoA(
        [&] {
            riaggancioDellaCancellazione = riaggancioDellaCancellazione || RiaggancioInCorso();
            return StatoCollegamento.CollegamentoAttivo && StatoCollegamento.PossoInviare;
        },
        20000))
        << "the link back";
    attendo(500);
    EXPECT_FALSE(riaggancioDellaCancellazione) << "the stopped erase's relink";
    EXPECT_EQ(CodiceRichiesta, -1) << "nothing of the erase in flight";
    EXPECT_EQ(conta({0x27, 0x01}), 3) << "no fourth seed";
    EXPECT_TRUE(flash->erases.empty());
}

} // namespace
} // namespace gasecu::test
