// The program's link over a real pseudo-terminal: Qt loop, QSerialPort, and
// the simulated ECU served on the master side by its own thread.
#include "link_bench.h"

#include "platform/qt_platform.h"
#include "sim/pty_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

using namespace gasecu;
using namespace gasecu::test;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *a;
}

} // namespace

TEST(PseudoTerminal, ConnectsToTheSimulatedEcuAndKeepsTheLinkUp)
{
    app();
    BancoCollegamento b("", "RVM"); // the virtual loop stays unused here
    auto pty = sim::openPtyMaster();
    ASSERT_TRUE(pty);
    auto ecu = sim::CreateEcuModel("QKS");
    ecu->requireWakeup = false; // no break crosses a pseudo-terminal
    auto servitore = std::make_unique<sim::PtyServerThread>(*ecu, *pty);

    QtEventLoop loop;
    servizi().loop = &loop;
    servizi().creoPorta = [] { return createQtSerialPort(); };
    DistruggoTimerCollegamento();
    CreoTimerCollegamento();
    b.impostazione("SERIALE", "PORTA", QString::fromStdString(pty->slavePath));

    b.avvio();
    QElapsedTimer t;
    t.start();
    bool connesso = false;
    while (t.elapsed() < 4000 && !connesso) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        connesso = CollegamentoAttivo() && PossoInviare();
    }
    EXPECT_TRUE(connesso);
    int cadute = 0;
    t.restart();
    while (t.elapsed() < 1600) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!CollegamentoAttivo())
            ++cadute;
    }
    EXPECT_EQ(cadute, 0);
    EXPECT_EQ(ConfigurazioneCentralina.TipoCentralina, "QKS");
    DistruggoTimerCollegamento();
    ChiudoRegistroMessaggi();
    servitore.reset();
    sim::closePtyMaster(*pty);

    // every frame of the exchange is in the trace, in order
    QFile f(QString::fromStdString((CartellaProgramma / "MESSAGGI.TXT").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList frame;
    for (const QString& r : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        frame << r.section(QStringLiteral(" - "), 1).left(8);
    ASSERT_GE(frame.size(), 10);
    EXPECT_EQ(frame.mid(0, 8), (QStringList{"8191F181", "83F191C1", "8191F13E", "82F1917E", "8291F11A", "E4F1915A",
                                            "8391F110", "82F19150"}));
    for (int i = 8; i < frame.size(); ++i)
        EXPECT_EQ(frame[i], i % 2 == 0 ? QStringLiteral("8191F13E") : QStringLiteral("82F1917E")) << i;
    servizi() = {};
}

// The port's common faults as the system reports them, then in the fitter's
// language with the system's words after them as detail.
TEST(PseudoTerminal, ThePortsCommonFaultsAreTheFittersOwnWords)
{
    app();
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    const std::string chiuso = d.filePath("chiuso").toStdString();
    { std::ofstream(chiuso) << ""; }
    std::filesystem::permissions(chiuso, std::filesystem::perms::none);
    const bool radice = ::geteuid() == 0; // root opens anything

    struct Caso {
        const char* nome;
        std::string porta;
        SerialPort::Fault atteso;
    };
    std::vector<Caso> casi{{"not found", d.filePath("nessuno").toStdString(), SerialPort::Fault::NotFound}};
    if (!radice)
        casi.push_back({"no permission", chiuso, SerialPort::Fault::NoPermission});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto p = createQtSerialPort();
        ASSERT_FALSE(p->open(c.porta));
        EXPECT_EQ(p->fault(), c.atteso);
    }
    if (radice) {
        // root opens anything: a child that has become an ordinary user
        // (nobody) meets the device it may not open
        std::filesystem::permissions(d.path().toStdString(), std::filesystem::perms::owner_all
                                                                 | std::filesystem::perms::group_read | std::filesystem::perms::group_exec
                                                                 | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        const pid_t figlio = ::fork();
        ASSERT_GE(figlio, 0);
        if (figlio == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            auto p = createQtSerialPort();
            if (p->open(chiuso))
                ::_exit(4);
            ::_exit(p->fault() == SerialPort::Fault::NoPermission ? 0 : 5);
        }
        int stato = 0;
        ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
        ASSERT_TRUE(WIFEXITED(stato));
        EXPECT_EQ(WEXITSTATUS(stato), 0) << "3: could not become nobody, 4: it opened, 5: another fault";
    }
    // one device held by another program
    auto pty = sim::openPtyMaster();
    ASSERT_TRUE(pty);
    auto primo = createQtSerialPort();
    ASSERT_TRUE(primo->open(pty->slavePath));
    auto secondo = createQtSerialPort();
    ASSERT_FALSE(secondo->open(pty->slavePath));
    EXPECT_EQ(secondo->fault(), SerialPort::Fault::Busy);
}
