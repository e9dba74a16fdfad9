/*
 * Puts the two ends of a benchmark in place: a forked child answers as the ECU on a
 * pseudo-terminal, and this process runs the whole program against it. EcuInProcesso comes first,
 * since its porta() is what ProgrammaBench writes into the profile the program reads at startup.
 * collego then presses the key that starts the link and waits on the event loop. The program lives
 * in process-wide services and registries, which the destructor empties again.
 */
#include "bench/support/program_bench.h"

#include "app/wiring.h"
#include "ident/configuration.h"
#include "link/scheduler.h"
#include "platform/qt_platform.h"
#include "platform/services.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "sim/ecu_models.h"
#include "sim/pty_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gasecu::bench {

// User plus system time of all this process's threads, in seconds: 1.5 s user and 0.25 s system
// give 1.75. RUSAGE_SELF leaves child processes out.
double SecondiProcessore()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Attendo(const std::function<bool()>& fatto, int ms)
{
    QEventLoop ciclo;
    QTimer controllo;
    QElapsedTimer t;
    t.start();
    // fatto is tested only on the 20 ms ticks, so even a condition already true waits for the
    // first one. A timeout ends the wait the same way, so callers check the outcome themselves, as
    // collego does.
    QObject::connect(&controllo, &QTimer::timeout, &ciclo, [&] {
        if (fatto() || t.elapsed() >= ms)
            ciclo.quit();
    });
    controllo.start(20);
    ciclo.exec();
}

EcuInProcesso::EcuInProcesso(const std::function<void(sim::SimEcu&)>& preparo)
{
    pty_ = sim::openPtyMaster();
    if (!pty_) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return;
    }
    auto ecu = sim::CreateEcuModel("QKS");
    ecu->requireWakeup = false;
    ritardoMs_ = ecu->responseDelayMs;
    figlio_ = ::fork();
    if (figlio_ < 0) {
        std::perror("fork");
        return;
    }
    // The child never leaves this block, or it would run the benchmark a second time; it sleeps
    // until the destructor's SIGTERM while the server thread answers.
    if (figlio_ == 0) {
        if (preparo)
            preparo(*ecu);
        auto servitore = std::make_unique<sim::PtyServerThread>(*ecu, *pty_);
        for (;;)
            ::pause();
    }
}

EcuInProcesso::~EcuInProcesso()
{
    // The test matters: kill with -1 would signal every process it may reach. waitpid reaps the
    // child before the master is closed.
    if (figlio_ > 0) {
        ::kill(figlio_, SIGTERM);
        ::waitpid(figlio_, nullptr, 0);
    }
    if (pty_)
        sim::closePtyMaster(*pty_);
}

ProgrammaBench::ProgrammaBench(const std::string& porta, const QList<VoceProfilo>& impostazioni)
{
    const auto cartella = std::filesystem::path(dati_.path().toStdString()) / "gasecu";
    std::filesystem::create_directories(cartella);
    QList<VoceProfilo> voci{{"SERIALE", "PORTA", QString::fromStdString(porta)}};
    voci.append(impostazioni);
    ScrivoProfili(cartella / "CORVANEQKD.INI", voci);

    // Static, because the services keep its address after the constructor returns.
    static QtEventLoop loop;
    servizi().loop = &loop;
    servizi().creoPorta = [this] { return PortaCronometrata(createQtSerialPort(), tempi_); };
    CollegoSottosistemi();
    OpzioniAvvio o;
    o.orologio = &loop;
    o.cartellaDati = cartella;
    o.cartellaSpedita = GASECU_SHARE_DIR;
    o.mostroCalendario = [](QDate) { return 1; };
    std::unique_ptr<MDISeqF> finestra;
    o.aproFinestraPrincipale = [&finestra] {
        finestra = std::make_unique<MDISeqF>();
        finestra->resize(1280, 900);
        finestra->show();
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
    };
    if (Main(o).esito != EsitoAvvio::Avviato) {
        std::fprintf(stderr, "the program did not start\n");
        return;
    }
    finestra_ = std::move(finestra);
}

ProgrammaBench::~ProgrammaBench()
{
    RegistroPagine::istanza().azzero();
    finestra_.reset();
    DistruggoTimerCollegamento();
    ScollegoSottosistemi();
    servizi() = {};
}

bool ProgrammaBench::collego(int ms)
{
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3);
    Attendo([] { return CollegamentoAttivo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty()
                        && PossoInviare() && CodiceRichiesta == -1; },
            ms);
    if (!CollegamentoAttivo()) {
        std::fprintf(stderr, "no connection\n");
        return false;
    }
    return true;
}

} // namespace gasecu::bench
