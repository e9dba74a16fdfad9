// The live data page of the whole program polling gasecu's simulated ECU over
// a pseudo-terminal, in real time, with three charts of ten traces: the live
// blocks per second against what the polling period allows, and the
// processor time the program uses. The ECU runs in a child process.
// Usage: QT_QPA_PLATFORM=offscreen bench_live_page [seconds] [TempoAcqDati ms]
#include "bench/support/program_bench.h"
#include "link/core/prova.h"
#include "ident/configuration.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "live/sample.h"
#include "pages/live/chart_traces.h"
#include "pages/live/live_chart.h"
#include "pages/live/live_page.h"
#include "platform/ini_profile.h"
#include "shell/navigation.h"
#include "shell/ui.h"
#include "sim/sim_live.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

using namespace gasecu;
using namespace gasecu::bench;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int secondi = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int periodo = argc > 2 ? std::max(1, std::atoi(argv[2])) : 150;

    EcuInProcesso ecu([](sim::SimEcu& e) {
        static sim::MotoreSimulato motore;
        motore.animato = true;
        motore.installo(e);
    });
    if (!ecu.pronta())
        return 1;
    const double ritardoEcu = ecu.ritardoMs();
    // Three charts of ten traces.
    QList<VoceProfilo> voci{{"GRAFICI", "NGrafici", "3"}};
    const int canali[MassimoProfili] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 12};
    for (int k = 0; k < MassimoProfili; ++k) {
        voci.append({"GRAFICI", QStringLiteral("CanaleP%1").arg(k + 1), QString::number(canali[k])});
        voci.append({"GRAFICI", QStringLiteral("GraficoP%1").arg(k + 1), QString::number(k % 3 + 1)});
    }
    ProgrammaBench programma(ecu.porta(), voci);
    if (!programma.avviato())
        return 1;
    ScrivoProfilo(FileCollegamento(), "5_BAUD", "TempoAcqDati", QString::number(periodo));
    CaricoParametriCinqueBaud(false);

    // The diagnostics function starts the link, its third option opens the page.
    if (!programma.collego())
        return 1;
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3, Qt::ShiftModifier);
    auto* pagina = qobject_cast<VisualDati*>(RegistroPagine::istanza().pagina(Pagina::VisualDati));
    if (!pagina) {
        std::fprintf(stderr, "the live page did not open\n");
        return 1;
    }
    // What the page's load asks first (the relayed OBD list) is over after a few seconds.
    Attendo([] { return false; }, 5000);
    std::printf("charts %d, traces %d\n", TracceVivo.NGrafici, TracceVivo.NumeroProfili);

    const int n0 = ContatoreCampioni;
    const double cpu0 = SecondiProcessore();
    QElapsedTimer t;
    t.start();
    Attendo([] { return false; }, secondi * 1000);
    const double s = t.nsecsElapsed() / 1e9;
    const double cpu = SecondiProcessore() - cpu0;
    const int blocchi = ContatoreCampioni - n0;
    // The send tick comes every period and the exchange (request and reply at
    // 10 bits a byte, the ECU's delay) fits in it; entries 1..3 of the cycle
    // share the ticks with the live block.
    int richieste = 0;
    for (const auto& m : prova::ListaCiclica().Messaggio)
        richieste += m.empty() ? 0 : 1;
    const double filoMs = double(CreoTrama({0x21, 0xA1}).size() + 49) * 10.0 * 1000.0 / 38400.0;
    const double permessi = 1000.0 / periodo / std::max(1, richieste);
    std::printf("live blocks: %d in %.2f s = %.2f per second; allowed %.2f (one per %d ms, %d cyclic requests; "
                "exchange %.2f ms wire + %.1f ms ECU): %.1f%%\n",
                blocchi, s, blocchi / s, permessi, periodo, richieste, filoMs, ritardoEcu, 100.0 * (blocchi / s) / permessi);
    std::printf("program's processor time: %.2f s (%.1f%% of one core); chart points of profile 1: %d\n", cpu,
                100.0 * cpu / s, pagina->GraficoDati->punti(1));

    return 0;
}
