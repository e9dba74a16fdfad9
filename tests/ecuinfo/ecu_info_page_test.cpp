// The identification and counters page in the whole program, opened from the
// home menu, against the simulated ECU with its counters and a car behind it.
#include "tests/ecuinfo/page_fixture.h"
#include "link/core/prova.h"
#include "tests/support/message_answers.h"
#include "tests/support/destructive_controls.h"
#include "tests/support/qt_events.h"

#include "app/reset.h"
#include "mapfiles/map_image.h"
#include "obd/obd_state.h"
#include "pages/ecuinfo/ecu_info_page.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "sim/sim_counters.h"
#include "sim/sim_obd.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

namespace gasecu::test {
namespace {

class PaginaInfo : public ProgrammaPagina {
protected:
    void apro(const char* tipo = "QKS", bool rvm = false, std::size_t lunghezzaRisposta = 100)
    {
        sim::EcuModel m = modello(tipo);
        m.replyLength = lunghezzaRisposta;
        avvio(m);
        if (HasFatalFailure())
            return;
        FlagEdizione.RVM = rvm;
        contatori = sim::InstalloContatori(*ecu, m);
        // the maps read before: record 16 carries the calibration mark
        std::vector<std::uint16_t> parole(4000, 0);
        parole[15] = 123;
        const QByteArray immagine = CreoImmagineMappa(parole);
        QFile f(QString::fromStdString(PercorsoImmagineMappa().string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(immagine);
        f.close();
        car.tipoImpostato = 16;
        car.opzione = 1;
        car.installo(*ecu);
        collego();
        if (HasFatalFailure())
            return;
        QTest::keyClick(home, Qt::Key_F1, Qt::ShiftModifier);
        pagina = qobject_cast<VisInf*>(RegistroPagine::istanza().pagina(Pagina::VisInf));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the identification page";
        if (appenaAperta)
            appenaAperta();
        // the OBD settings are read first, then the identification is polled
        ASSERT_TRUE(loop.runUntil([this] { return conta({0x21, 0xE0}) == 1 && fermo() && pagina->isEnabled(); }, 5000));
        avanzo(1100);
    }
    void avanzo(int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            loop.advance(100);
            QCoreApplication::processEvents();
        }
    }
    // Position of the first such request from `da` on; -1 when none.
    int posizione(const Bytes& richiesta, int da = 0) const
    {
        for (std::size_t i = std::size_t(da); i < ecu->requests.size(); ++i)
            if (ecu->requests[i] == richiesta)
                return int(i);
        return -1;
    }
    void rispostaCorta(std::size_t lunghezza, bool minuti);
    QString riga(int i) const { return pagina->InfVis[std::size_t(i)]->text(); }
    bool rossa(int i) const
    {
        return pagina->InfVis[std::size_t(i)]->palette().color(QPalette::Window) == QColor(255, 0, 0);
    }

    sim::AutoOBD car;
    std::shared_ptr<sim::ContatoriEcu> contatori;
    VisInf* pagina = nullptr;
    // Run as the page has opened, before its first read.
    std::function<void()> appenaAperta;
};

TEST_F(PaginaInfo, ShowsTheEcuAndFollowsIt)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the page takes the home page's place";
    EXPECT_EQ(CodicePagina, VisInf::Codice);
    EXPECT_TRUE(riga(0).startsWith("41260001"));
    EXPECT_EQ(riga(1), "QKS");
    EXPECT_EQ(riga(4), "QKS01");
    EXPECT_EQ(pagina->NumVis[1]->text(), "012");
    EXPECT_EQ(pagina->NumVis[2]->text(), "001");
    EXPECT_EQ(riga(3), "LDR0000");
    EXPECT_EQ(riga(8), "15/03/2026");
    EXPECT_EQ(riga(9), "01/04/2026");
    EXPECT_EQ(riga(10), "VTRSTD3.06");
    EXPECT_EQ(riga(14), "1-01:00");
    EXPECT_EQ(riga(15), "1-13:15");
    EXPECT_EQ(riga(16), "3/4");
    // the red mark beside row 6 says what its number is, and shows whole
    EXPECT_EQ(pagina->lblVersioneCalOEMBK->text(), LeggoTestoLingua("VisInf", "SEGNOCALIBRAZIONE").replace("%1", "23"));
    EXPECT_NE(pagina->lblVersioneCalOEMBK->text(), "23");
    EXPECT_GE(pagina->lblVersioneCalOEMBK->width(), pagina->lblVersioneCalOEMBK->sizeHint().width());
    for (int i : {0, 1, 3, 4, 8, 9, 10, 11, 14, 15, 16})
        EXPECT_FALSE(rossa(i)) << i;
    EXPECT_EQ(pagina->LabInfC[14]->text(), LeggoTestoLingua("VisInf", "LABINFC.14"));
    // the second unit's rows are for the two-unit type only; the reserved row never shows
    EXPECT_FALSE(pagina->InfVis[17]->isVisible());
    EXPECT_FALSE(pagina->InfVis[7]->isVisible());
    EXPECT_TRUE(pagina->InfVis[5]->isVisible());
    EXPECT_EQ(pagina->InfVis[5]->y() - pagina->InfVis[4]->y(), Twip(480)) << "row 5 right under row 4";
    EXPECT_EQ(pagina->InfVis[8]->y() - pagina->InfVis[6]->y(), Twip(480)) << "the reserved row takes no room";
    EXPECT_EQ(pagina->LabInfC[4]->x() + pagina->LabInfC[4]->width() + Twip(105), pagina->InfVis[4]->x());
    EXPECT_FALSE(pagina->CancellaContatori->isVisible()) << "outside the RVM edition";
    EXPECT_FALSE(pagina->LblMicro->isVisible());
    EXPECT_TRUE(pagina->CancellaContatoriF->isVisible());
    EXPECT_TRUE(pagina->TastoCOMOBD->isVisible());

    // The identification is asked every 300 ms and the boxes follow it every second.
    const int prima = conta({0x1A, 0x80});
    contatori->minuti1 = 2000;
    contatori->contatore3 = 9;
    avanzo(3000);
    EXPECT_GE(conta({0x1A, 0x80}) - prima, 8);
    EXPECT_EQ(riga(14), "1-09:20");
    EXPECT_EQ(riga(16), "9/4");
}

// A reply too short for the counters leaves them missing: empty and red.
void PaginaInfo::rispostaCorta(std::size_t lunghezza, bool minuti)
{
    apro("QKS", false, lunghezza);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(riga(0).left(8), "41260001");
    EXPECT_EQ(riga(14), minuti ? "1-01:00" : "");
    EXPECT_EQ(rossa(14), !minuti);
    EXPECT_EQ(rossa(15), !minuti);
    EXPECT_EQ(riga(16), "");
    EXPECT_TRUE(rossa(16));
}

TEST_F(PaginaInfo, ReplyWithoutTheEventCountersShowsThemMissing) { rispostaCorta(96, true); }

TEST_F(PaginaInfo, ReplyWithoutAnyCounterShowsThemAllMissing) { rispostaCorta(64, false); }

TEST_F(PaginaInfo, TwoUnitTypeShowsTheSecondUnitUnderTheSoftware)
{
    apro("QKA");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pagina->InfVis[17]->isVisible());
    ASSERT_TRUE(pagina->InfVis[18]->isVisible());
    EXPECT_EQ(riga(17), "TLD00");
    EXPECT_EQ(riga(18), "QKAT1");
    // the second unit's beta mark says it is a beta version
    EXPECT_EQ(pagina->lblBetaCarTap->text(), LeggoTestoLingua("VisInf", "VERSIONEBETA").replace("%1", "B0001"));
    const int y4 = pagina->InfVis[4]->y();
    EXPECT_GT(pagina->InfVis[17]->y(), y4);
    EXPECT_GT(pagina->InfVis[18]->y(), pagina->InfVis[17]->y());
    EXPECT_GT(pagina->InfVis[5]->y(), pagina->InfVis[18]->y()) << "row 5 goes under the second unit's rows";
}

TEST_F(PaginaInfo, CounterResetWritesBothBlocksInOneQueue)
{
    apro("QKS", true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pagina->CancellaContatori->isVisible());
    EXPECT_TRUE(pagina->LblMicro->isVisible());
    EXPECT_EQ(pagina->LblMicro->text(), LeggoTestoLingua(QStringLiteral("VisInf"), QStringLiteral("MICROP")).arg(IdentificazioneCentralina.CodiceMicro))
        << "the code after its caption in words";
    // beside the row it belongs to, also as soon as the rows move
    auto beside = [this] {
        EXPECT_EQ(pagina->LblMicro->y(), pagina->InfVis[12]->y());
        EXPECT_EQ(pagina->LblMicro->x(), pagina->InfVis[12]->x() + pagina->InfVis[12]->width() + Twip(30));
    };
    beside();
    pagina->resize(pagina->width() + 300, pagina->height());
    QApplication::processEvents();
    beside();
    const int da = int(ecu->requests.size());
    // both clicked (and confirmed) before the sender acts: one queue, the minute counters first
    RisposteMessaggi si;
    si.rispondo({0, 0});
    pagina->CancellaContatoriF->click();
    pagina->CancellaContatori->click();
    EXPECT_EQ(si.domande.size(), 2);
    EXPECT_EQ(pagina->richiestaCancellazione(), 3);
    ASSERT_TRUE(loop.runUntil([this] { return conta({0x3B, 0x9B}) == 1; }, 3000));
    EXPECT_EQ(pagina->richiestaCancellazione(), 0);
    const int p9C = posizione({0x3B, 0x9C}, da), p9B = posizione({0x3B, 0x9B}, da);
    ASSERT_GE(p9C, 0);
    EXPECT_EQ(p9B, p9C + 1) << "3B 9B follows the acknowledgement of 3B 9C";
    EXPECT_EQ(contatori->azzeramenti, (std::vector<std::uint8_t>{0x9C, 0x9B}));
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 3000));
    avanzo(1500);
    EXPECT_EQ(riga(14), "0-00:00");
    EXPECT_EQ(riga(15), "0-00:00");
    EXPECT_EQ(riga(16), "0/0");
    EXPECT_EQ(conta({0x3B, 0x9C}), 1);
}

// What the ECU has counted is reset only when the fitter says Yes: Return on
// either question keeps it, and the question names the ECU.
TEST_F(PaginaInfo, ReturnOnAResetQuestionKeepsTheCounters)
{
    apro("QKS", true);
    if (HasFatalFailure())
        return;
    const QString centralina = IdentificazioneCentralina.CodiceCentralina.trimmed();
    ASSERT_FALSE(centralina.isEmpty());
    for (QPushButton* b : {pagina->CancellaContatori, pagina->CancellaContatoriF}) {
        SCOPED_TRACE(b->objectName().toStdString());
        {
            InvioSullaDomanda invio;
            b->click();
            ASSERT_EQ(invio.testi.size(), 1) << "reset without a question";
            EXPECT_TRUE(invio.testi[0].contains(centralina)) << invio.testi[0].toStdString();
        }
        EXPECT_EQ(pagina->richiestaCancellazione(), 0);
        avanzo(1500);
        EXPECT_EQ(conta({0x3B, 0x9C}), 0);
        EXPECT_EQ(conta({0x3B, 0x9B}), 0);
        EXPECT_TRUE(contatori->azzeramenti.empty());
    }
}

TEST_F(PaginaInfo, ResetClickedWhileTheLinkIsBusyWaitsForIt)
{
    apro();
    if (HasFatalFailure())
        return;
    prova::Stato().PossoInviare = false;
    RisposteMessaggi si;
    si.rispondo(0);
    pagina->CancellaContatoriF->click();
    avanzo(500);
    EXPECT_EQ(conta({0x3B, 0x9B}), 0);
    EXPECT_EQ(pagina->richiestaCancellazione(), 2);
    prova::Stato().PossoInviare = true;
    ASSERT_TRUE(loop.runUntil([this] { return conta({0x3B, 0x9B}) == 1; }, 3000));
    EXPECT_EQ(conta({0x3B, 0x9C}), 0);
}

TEST_F(PaginaInfo, EobdOffLastsWhileThePanelIsOpen)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->TastoCOMOBD->click();
    EXPECT_TRUE(pagina->DisabCOMOBD->isVisible());
    EXPECT_FALSE(pagina->TastoCOMOBD->isEnabled());
    EXPECT_FALSE(pagina->CancellaContatoriF->isEnabled());
    EXPECT_EQ(pagina->SegnaloDisab->text(), LeggoTestoLingua("VisInf", "SEGNALODISAB.CAPTION"));
    // the switch-off write takes the identification's place in the cycle
    const int id = conta({0x1A, 0x80});
    avanzo(1500);
    EXPECT_GE(conta({0x3B, 0xE0, 0x00, 0x01}), 3);
    EXPECT_EQ(conta({0x1A, 0x80}), id);
    EXPECT_EQ(car.tipoImpostato, 0);

    pagina->TastoAnnulla->click();
    ASSERT_TRUE(loop.runUntil([this] { return conta({0x3B, 0xE0, 0x10, 0x01}) == 1; }, 3000));
    EXPECT_FALSE(pagina->DisabCOMOBD->isVisible());
    avanzo(1500);
    EXPECT_TRUE(pagina->TastoCOMOBD->isEnabled());
    EXPECT_GT(conta({0x1A, 0x80}), id) << "the identification is polled again";
    EXPECT_EQ(car.tipoImpostato, 16);
    EXPECT_TRUE(pagina->isEnabled());
}

TEST_F(PaginaInfo, LeavingWritesTheSettingsBackAndClosesOnTheAcknowledgement)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->TastoCOMOBD->click();
    avanzo(700);
    ASSERT_EQ(car.tipoImpostato, 0);
    // Esc with Shift does nothing; Esc alone closes the innermost level, the
    // notice, as its Exit does (EOBD on again); the next Esc leaves the page
    QTest::keyClick(pagina, Qt::Key_Escape, Qt::ShiftModifier);
    avanzo(500);
    EXPECT_EQ(conta({0x3B, 0xE0, 0x10, 0x01}), 0);
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([this] { return conta({0x3B, 0xE0, 0x10, 0x01}) == 1; }, 3000));
    EXPECT_FALSE(pagina->DisabCOMOBD->isVisible());
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::VisInf)) << "one Escape, one level";
    avanzo(1500);
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::VisInf); }, 3000));
    EXPECT_EQ(conta({0x3B, 0xE0, 0x10, 0x01}), 2) << "the notice's Exit, then the page's own way out";
    EXPECT_EQ(car.tipoImpostato, 16);
    EXPECT_EQ(car.opzione, 1);
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_EQ(VisteOBD.identificazione, nullptr);
}


TEST_F(PaginaInfo, LinkLostWhileEobdIsOffStillRestoresTheSettingsAsFirstRead)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->TastoCOMOBD->click();
    avanzo(700);
    ASSERT_EQ(car.tipoImpostato, 0);
    ecu->setMute(true);
    avanzo(4000);
    ASSERT_FALSE(CollegamentoAttivo());
    ecu->setMute(false);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 15000));
    EXPECT_EQ(conta({0x21, 0xE0}), 2) << "the new link reads the switched-off settings";
    avanzo(1000);
    // the notice first, then the page
    QTest::keyClick(pagina, Qt::Key_Escape);
    avanzo(1500);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::VisInf)) << "one Escape, one level";
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::VisInf); }, 5000));
    EXPECT_EQ(conta({0x3B, 0xE0, 0x10, 0x01}), 2) << "the type read when the page opened goes back, at each level";
    EXPECT_EQ(car.tipoImpostato, 16);
}

// Reset counters, Reset counters F and EOBD off act at one Return: the keys
// never land on them by themselves.
TEST_F(PaginaInfo, IPulsantiCheAzzeranoOSpengonoNonPrendonoMaiITastiDaSoli)
{
    apro();
    if (HasFatalFailure())
        return;
    ControlliDistruttiviMaiConITasti(pagina, {pagina->CancellaContatori, pagina->CancellaContatoriF, pagina->TastoCOMOBD},
                                     [this](int ms) { avanzo(ms); });
}

// The page opens with the keys on Exit, its one button that destroys
// nothing: as it opens, before its first read greys it, once it is back, and
// after the EOBD panel goes; they never rest on a reset or on EOBD off, and
// Return then resets nothing.
TEST_F(PaginaInfo, SiApreConITastiSuEsciMaiSuUnAzzeramento)
{
    std::vector<std::string> visti;
    const auto guardo = [&](const char* quando) {
        QWidget* f = pagina->window()->focusWidget();
        visti.push_back(std::string(quando) + ": " + (f ? f->objectName().toStdString() : "nothing"));
    };
    appenaAperta = [&] {
        guardo("opened");
        for (int i = 0; i < 50 && pagina->isEnabled(); ++i)
            loop.advance(20);
        EXPECT_FALSE(pagina->isEnabled()) << "the page is not greyed for its first read";
    };
    apro();
    if (HasFatalFailure())
        return;
    QApplication::setActiveWindow(finestra.get());
    EventiSmaltiti();
    guardo("read");
    pagina->TastoCOMOBD->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pagina->TastoCOMOBD, Qt::Key_Return);
    ASSERT_TRUE(pagina->DisabCOMOBD->isVisible()) << "Return on EOBD off opens its panel";
    EventiSmaltiti();
    QTest::keyClick(pagina->TastoAnnulla, Qt::Key_Return);
    ASSERT_FALSE(pagina->DisabCOMOBD->isVisible());
    avanzo(1500);
    EventiSmaltiti();
    guardo("panel closed");
    const std::string esci = pagina->TastoOK->objectName().toStdString();
    EXPECT_EQ(visti, (std::vector<std::string>{"opened: " + esci, "read: " + esci, "panel closed: " + esci}));
    // Return where the keys are, Yes to any question: the page is left, nothing reset
    RisposteMessaggi si;
    si.rispondo(0);
    QTest::keyClick(pagina->window()->focusWidget(), Qt::Key_Return);
    avanzo(1500);
    EXPECT_EQ(conta({0x3B, 0x9B}) + conta({0x3B, 0x9C}), 0);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::VisInf));
}

} // namespace
} // namespace gasecu::test
