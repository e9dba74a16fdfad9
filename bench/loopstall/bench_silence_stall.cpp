// The longest time the event loop did not turn through a silence of the ECU
// and the relink after it, run through the whole program's wiring in real
// time against the simulated ECU on a pseudo-terminal: the longest gap between
// two ticks of a 1 ms timer, less 1 ms. While the ECU is silent the link
// makes one fast initialisation attempt after another (the wake-up pattern,
// then StartCommunication); the window must keep painting and taking keys
// through each. Goal: under 16 ms.
// Usage: QT_QPA_PLATFORM=offscreen bench_silence_stall [seconds of silence, 10 by default]
#include "bench/support/program_bench.h"
#include "link/scheduler.h"
#include "sim/ecu_models.h"
#include "sim/pty_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace gasecu;
using namespace gasecu::bench;

namespace {

// The loop's lateness: the gaps between ticks of a 1 ms timer, less 1 ms.
class Sonda {
public:
    Sonda()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 ora = orologio_.nsecsElapsed();
            if (ultimo_ >= 0)
                ritardi_.push_back(std::max(0.0, double(ora - ultimo_) / 1e6 - 1.0));
            ultimo_ = ora;
        });
    }
    void avvio()
    {
        ritardi_.clear();
        ultimo_ = -1;
        orologio_.start();
        timer_.start();
    }
    void fermo() { timer_.stop(); }
    double peggiore() const { return ritardi_.empty() ? 0 : *std::max_element(ritardi_.begin(), ritardi_.end()); }
    // How many gaps were longer than ms.
    long oltre(double ms) const { return std::count_if(ritardi_.begin(), ritardi_.end(), [ms](double r) { return r > ms; }); }

private:
    QTimer timer_;
    QElapsedTimer orologio_;
    qint64 ultimo_ = -1;
    std::vector<double> ritardi_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int secondi = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    auto pty = sim::openPtyMaster();
    if (!pty) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    auto ecu = sim::CreateEcuModel("QKS");
    ecu->requireWakeup = false; // no break crosses a pseudo-terminal
    // The ECU's thread asks, at each request, whether it is silent now.
    std::atomic<bool> silenzio{false};
    std::atomic<int> avvii{0};
    ecu->requestWatcher = [&](const Bytes& d) {
        ecu->setMute(silenzio.load());
        if (d.size() == 1 && d[0] == 0x81)
            ++avvii;
    };
    auto servitore = std::make_unique<sim::PtyServerThread>(*ecu, *pty);
    ProgrammaBench programma(pty->slavePath, {{"SERIALE", "BAUDRATE", "38400"}});
    if (!programma.avviato() || !programma.collego())
        return 1;
    auto inattivo = [] { return CodiceRichiesta == -1 && PossoInviare() && CollegamentoAttivo(); };
    Attendo(inattivo, 30000);

    Sonda sonda;
    sonda.avvio();
    Attendo([] { return false; }, 2000);
    sonda.fermo();
    const double collegato = sonda.peggiore();

    sonda.avvio();
    silenzio = true;
    const int primaDelSilenzio = avvii.load();
    Attendo([] { return false; }, secondi * 1000);
    const int tentativi = avvii.load() - primaDelSilenzio;
    sonda.fermo();
    const double nelSilenzio = sonda.peggiore();
    const long oltreNelSilenzio = sonda.oltre(16.0);

    sonda.avvio();
    silenzio = false;
    QElapsedTimer riaggancio;
    riaggancio.start();
    const bool ripreso = [&] {
        Attendo(inattivo, 30000);
        return inattivo();
    }();
    const double msRiaggancio = double(riaggancio.elapsed());
    Attendo([] { return false; }, 1000);
    sonda.fermo();

    std::printf("longest wait of the event loop (a 1 ms timer's lateness), goal under 16 ms\n");
    std::printf("%-30s %8.1f ms\n", "connected and polling, 2 s", collegato);
    std::printf("%-30s %8.1f ms  (%d StartCommunication attempts; waits over 16 ms: %ld)\n",
                (std::to_string(secondi) + " s silence").c_str(), nelSilenzio, tentativi, oltreNelSilenzio);
    std::printf("%-30s %8.1f ms  (waits over 16 ms: %ld; up again after %.0f ms%s)\n", "the relink, then 1 s idle",
                sonda.peggiore(), sonda.oltre(16.0), msRiaggancio, ripreso ? "" : ", did not relink");
    servitore.reset();
    return ripreso ? 0 : 1;
}
