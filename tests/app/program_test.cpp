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
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace gasecu;
using gasecu::test::WidgetApp;

// The program on an empty data folder, wired as main() wires it, with a
// simulated ECU of the given model on the line.
class Programma : public ::testing::Test {
protected:
    void avvio(const sim::EcuModel& modello)
    {
        WidgetApp();
        ASSERT_TRUE(dati.isValid());
        ecu = std::make_unique<sim::SimEcu>();
        sim::InstallModel(*ecu, modello);
        peer = std::make_unique<sim::EcuOnLine>(*ecu, line);
        servizi().loop = &loop;
        servizi().creoPorta = [this] { return line.createTesterPort(); };

        CollegoSottosistemi();

        OpzioniAvvio o;
        o.orologio = &loop;
        o.cartellaDati = std::filesystem::path(dati.path().toStdString()) / "gasecu";
        o.cartellaSpedita = GASECU_SHARE_DIR;
        o.mostroCalendario = [](QDate) { return 1; };
        o.aproFinestraPrincipale = [this] {
            finestra = std::make_unique<MDISeqF>();
            finestra->resize(1024, 768);
            finestra->show();
            RegistroPagine::istanza().mostro(QStringLiteral("SeqFasato"));
        };
        esito = Main(o);
        ASSERT_EQ(esito.esito, EsitoAvvio::Avviato);
        ASSERT_TRUE(finestra);
        home = RegistroPagine::istanza().pagina(QStringLiteral("SeqFasato"));
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override
    {
        // The link's timers and port are program-wide; they must go before
        // this loop and line do.
        RegistroPagine::istanza().azzero();
        finestra.reset();
        DistruggoTimerCollegamento();
        servizi().loop = nullptr;
        peer.reset();
    }
    static sim::EcuModel modello(const char* tipo)
    {
        const sim::EcuModel* m = sim::FindEcuModel(tipo);
        return m ? *m : sim::EcuModel{};
    }

    QTemporaryDir dati;
    VirtualLoop loop;
    SimulatedLine line{loop, "COM1"};
    std::unique_ptr<sim::SimEcu> ecu;
    std::unique_ptr<sim::EcuOnLine> peer;
    std::unique_ptr<MDISeqF> finestra;
    Avvio esito;
    QWidget* home = nullptr;
};

TEST_F(Programma, DallAvvioAlCollegamentoConLaCentralina)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;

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
}

TEST_F(Programma, UnaCentralinaDiUnAltroMarchioChiudeLaPaginaSenzaSessione)
{
    sim::EcuModel m = modello("QKS");
    m.tester = "QU STD3.06";
    avvio(m);
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F2);
    // a page of its own is open when the ECU answers
    RegistroPagine::istanza().mostro(QStringLiteral("Par5Baud"));
    CodicePagina = 5;
    ASSERT_TRUE(loop.runUntil([this] { return ecu->requests.size() >= 3; }, 5000));
    loop.advance(3000);

    for (const Bytes& r : ecu->requests)
        EXPECT_NE(r.front(), 0x10) << "no session for a refused ECU";
    EXPECT_FALSE(RegistroPagine::istanza().caricata(QStringLiteral("Par5Baud")));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(QStringLiteral("SeqFasato")));
}

TEST_F(Programma, UnAvvioTieneLeLettereDiUnFileDiImpostazioniDallaCodificaMista)
{
    // UTF-8 with one stray Windows-1252 byte, as an editor on another system may leave it.
    const std::filesystem::path cartella = std::filesystem::path(dati.path().toStdString()) / "gasecu";
    std::filesystem::create_directories(cartella);
    const QByteArray prima = "[DITTA]\r\nNome=Societ\xC3\xA0\r\nNota=\x96\r\n[ULTIMI_PERCORSI]\r\nSALVAONLINE=/old\r\n";
    {
        QFile f(QString::fromStdString((cartella / "CORVANEQKD.INI").string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prima);
    }
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    QFile f(QString::fromStdString((cartella / "CORVANEQKD.INI").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray dopo = f.readAll();
    EXPECT_TRUE(dopo.startsWith("[DITTA]\r\nNome=Societ\xC3\xA0\r\nNota=\x96\r\n[ULTIMI_PERCORSI]\r\nSALVAONLINE=\r\n"))
        << dopo.left(120).toStdString();
}
