// The whole program, wired as main() wires it, started on an empty data folder
// in virtual time against the simulated ECU on the simulated line.
#include "tests/support/widget_app.h"
#include "app/wiring.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "params/hooks.h"
#include "platform/services.h"
#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"
#include "sim/ecu_models.h"
#include "sim/sim_line.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace gasecu;
using gasecu::test::WidgetApp;

TEST(Programma, DallAvvioAlCollegamentoConLaCentralina)
{
    WidgetApp();
    QTemporaryDir dati;
    ASSERT_TRUE(dati.isValid());
    VirtualLoop loop;
    SimulatedLine line(loop, "COM1");
    auto ecu = sim::CreateEcuModel("QKS");
    ASSERT_TRUE(ecu);
    sim::EcuOnLine peer(*ecu, line);
    // The link's timers are program-wide; they must go before this loop does.
    struct Pulizia {
        ~Pulizia()
        {
            RegistroPagine::istanza().azzero();
            InvioMessaggio.reset();
            TimeOutReq.reset();
            DurataNeg.reset();
            servizi().loop = nullptr;
        }
    } pulizia;
    servizi().loop = &loop;
    servizi().creoPorta = [&line] { return line.createTesterPort(); };

    CollegoSottosistemi();

    std::unique_ptr<MDISeqF> finestra;
    OpzioniAvvio o;
    o.orologio = &loop;
    o.cartellaDati = std::filesystem::path(dati.path().toStdString()) / "gasecu";
    o.cartellaSpedita = GASECU_SHARE_DIR;
    o.commentoBuild = QString();
    o.mostroCalendario = [](QDate) { return 1; };
    o.aproFinestraPrincipale = [&finestra] {
        finestra = std::make_unique<MDISeqF>();
        finestra->resize(1024, 768);
        finestra->show();
        RegistroPagine::istanza().mostro(QStringLiteral("SeqFasato"));
    };
    const Avvio avvio = Main(o);
    ASSERT_EQ(avvio.esito, EsitoAvvio::Avviato);
    ASSERT_TRUE(finestra);
    QWidget* home = RegistroPagine::istanza().pagina(QStringLiteral("SeqFasato"));
    ASSERT_NE(home, nullptr);

    // The tuning function starts the link.
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return StatoCollegamento.CollegamentoAttivo; }, 5000));
    loop.advance(1000);

    ASSERT_GE(ecu->requests.size(), 5u);
    EXPECT_EQ(ecu->requests[0], (Bytes{0x81}));
    EXPECT_EQ(ecu->requests[1], (Bytes{0x3E}));
    EXPECT_EQ(ecu->requests[2], (Bytes{0x1A, 0x80}));
    EXPECT_EQ(ecu->requests[3], (Bytes{0x10, 0x86, 0x03}));
    // polling goes on at the working rate after the session
    EXPECT_EQ(ecu->requests.back(), (Bytes{0x3E}));
    EXPECT_EQ(line.wire().back().baud, 38400);
    EXPECT_TRUE(finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1).contains("41260001"));
    // the link colours the connection text blue and gives the page back
    EXPECT_EQ(finestra->findChild<QLabel*>("Segnalazione")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(home->isEnabled());
    // the parameter decoders see the identified ECU
    EXPECT_EQ(Pagine().tipoCentralina(), "QKS");
    EXPECT_EQ(Pagine().codiceCentralina(), "41260001");

    RegistroPagine::istanza().azzero();
}
