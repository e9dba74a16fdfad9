// The live data page of the whole program polling gasecu's simulated ECU over
// a pseudo-terminal, in real time, with three charts of ten traces: the live
// blocks per second against what the polling period allows, and the
// processor time the program uses. The ECU runs in a child process.
// Usage: QT_QPA_PLATFORM=offscreen bench_live_page [seconds] [TempoAcqDati ms]
#include "app/wiring.h"
#include "ident/configuration.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "live/sample.h"
#include "pages/live/chart_traces.h"
#include "pages/live/live_chart.h"
#include "pages/live/live_page.h"
#include "platform/ini_profile.h"
#include "platform/qt_platform.h"
#include "platform/services.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"
#include "sim/ecu_models.h"
#include "sim/pty_server.h"
#include "sim/sim_live.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gasecu;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, idle between events, until fatto or ms have passed.
void attendo(const std::function<bool()>& fatto, int ms)
{
    QEventLoop ciclo;
    QTimer controllo;
    QElapsedTimer t;
    t.start();
    QObject::connect(&controllo, &QTimer::timeout, &ciclo, [&] {
        if (fatto() || t.elapsed() >= ms)
            ciclo.quit();
    });
    controllo.start(50);
    ciclo.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int secondi = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int periodo = argc > 2 ? std::max(1, std::atoi(argv[2])) : 150;

    auto pty = sim::openPtyMaster();
    if (!pty) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    auto ecu = sim::CreateEcuModel("QKS");
    ecu->requireWakeup = false;
    const double ritardoEcu = ecu->responseDelayMs;
    const pid_t figlio = ::fork();
    if (figlio < 0) {
        std::perror("fork");
        return 1;
    }
    if (figlio == 0) {
        sim::MotoreSimulato motore;
        motore.animato = true;
        motore.installo(*ecu);
        auto servitore = std::make_unique<sim::PtyServerThread>(*ecu, *pty);
        for (;;)
            ::pause();
    }
    const auto fermoEcu = [figlio] {
        ::kill(figlio, SIGTERM);
        ::waitpid(figlio, nullptr, 0);
    };

    QTemporaryDir dati;
    const auto cartella = std::filesystem::path(dati.path().toStdString()) / "gasecu";
    std::filesystem::create_directories(cartella);
    // Three charts of ten traces and the port of the simulated ECU.
    const auto ini = cartella / "CORVANEQKD.INI";
    QList<VoceProfilo> voci{{"SERIALE", "PORTA", QString::fromStdString(pty->slavePath)},
                            {"GRAFICI", "NGrafici", "3"}};
    const int canali[MassimoProfili] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 12};
    for (int k = 0; k < MassimoProfili; ++k) {
        voci.append({"GRAFICI", QStringLiteral("CanaleP%1").arg(k + 1), QString::number(canali[k])});
        voci.append({"GRAFICI", QStringLiteral("GraficoP%1").arg(k + 1), QString::number(k % 3 + 1)});
    }
    ScrivoProfili(ini, voci);

    QtEventLoop loop;
    servizi().loop = &loop;
    servizi().creoPorta = [] { return createQtSerialPort(); };
    CollegoSottosistemi();
    std::unique_ptr<MDISeqF> finestra;
    OpzioniAvvio o;
    o.orologio = &loop;
    o.cartellaDati = cartella;
    o.cartellaSpedita = GASECU_SHARE_DIR;
    o.mostroCalendario = [](QDate) { return 1; };
    o.aproFinestraPrincipale = [&finestra] {
        finestra = std::make_unique<MDISeqF>();
        finestra->resize(1280, 900);
        finestra->show();
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
    };
    if (Main(o).esito != EsitoAvvio::Avviato) {
        std::fprintf(stderr, "the program did not start\n");
        fermoEcu();
        return 1;
    }
    ScrivoProfilo(FileCollegamento(), "5_BAUD", "TempoAcqDati", QString::number(periodo));
    LeggoParametriCinqueBaud(Parametri5Baud, false);

    // The diagnostics function starts the link, its third option opens the page.
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3);
    attendo([] { return StatoCollegamento.CollegamentoAttivo && !ConfigurazioneCentralina.TipoCentralina.isEmpty()
                        && StatoCollegamento.PossoInviare && CodiceRichiesta == -1; },
            15000);
    if (!StatoCollegamento.CollegamentoAttivo) {
        std::fprintf(stderr, "no connection\n");
        fermoEcu();
        return 1;
    }
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3, Qt::ShiftModifier);
    auto* pagina = qobject_cast<VisualDati*>(RegistroPagine::istanza().pagina(Pagina::VisualDati));
    if (!pagina) {
        std::fprintf(stderr, "the live page did not open\n");
        fermoEcu();
        return 1;
    }
    // What the page's load asks first (the relayed OBD list) is over after a few seconds.
    attendo([] { return false; }, 5000);
    std::printf("charts %d, traces %d\n", TracceVivo.NGrafici, TracceVivo.NumeroProfili);

    const int n0 = ContatoreCampioni;
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    attendo([] { return false; }, secondi * 1000);
    const double s = t.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    const int blocchi = ContatoreCampioni - n0;
    // The send tick comes every period and the exchange (request and reply at
    // 10 bits a byte, the ECU's delay) fits in it; entries 1..3 of the cycle
    // share the ticks with the live block.
    int richieste = 0;
    for (const auto& m : ListaCiclica.Messaggio)
        richieste += m.empty() ? 0 : 1;
    const double filoMs = double(CreoTrama({0x21, 0xA1}).size() + 49) * 10.0 * 1000.0 / 38400.0;
    const double permessi = 1000.0 / periodo / std::max(1, richieste);
    std::printf("live blocks: %d in %.2f s = %.2f per second; allowed %.2f (one per %d ms, %d cyclic requests; "
                "exchange %.2f ms wire + %.1f ms ECU): %.1f%%\n",
                blocchi, s, blocchi / s, permessi, periodo, richieste, filoMs, ritardoEcu, 100.0 * (blocchi / s) / permessi);
    std::printf("program's processor time: %.2f s (%.1f%% of one core); chart points of profile 1: %d\n", cpu,
                100.0 * cpu / s, pagina->GraficoDati->punti(1));

    RegistroPagine::istanza().azzero();
    finestra.reset();
    DistruggoTimerCollegamento();
    ScollegoSottosistemi();
    servizi() = {};
    fermoEcu();
    sim::closePtyMaster(*pty);
    return 0;
}
