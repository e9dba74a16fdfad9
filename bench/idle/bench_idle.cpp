// The whole program's processor time while it waits: first with the ECU
// silent (the link retrying), then connected and polling on the home page.
// The simulated ECU runs in a child process over a pseudo-terminal; run under
// a display (xvfb-run) to count the painting too.
// Usage: bench_idle [seconds per phase]
#include "bench/support/program_bench.h"
#include "link/scheduler.h"
#include "shell/navigation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace gasecu;
using namespace gasecu::bench;

namespace {

// The share of one core used over ms of the program's own loop. One timer
// ends the wait: a polling check would wake the loop itself and be counted.
double Quota(int ms)
{
    const double cpu0 = SecondiProcessore();
    QElapsedTimer t;
    t.start();
    QEventLoop ciclo;
    QTimer::singleShot(ms, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    return 100.0 * (SecondiProcessore() - cpu0) / (double(t.nsecsElapsed()) / 1e9);
}

// Paint events by widget while counting, to see what a link attempt repaints.
struct ContoPitture : QObject {
    bool attivo = false;
    std::map<QString, int> perWidget;
    int totale = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (attivo && e->type() == QEvent::Paint && o->isWidgetType()) {
            ++totale;
            ++perWidget[QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName()];
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int secondi = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;

    // The child mutes its ECU until the parent writes a byte on the pipe.
    int tubo[2];
    if (::pipe(tubo) != 0)
        return 1;
    EcuInProcesso ecu([&tubo](sim::SimEcu& e) {
        e.setMute(true);
        ::close(tubo[1]);
        static sim::SimEcu* muta = &e;
        static int lettura = tubo[0];
        std::thread([] {
            char c;
            if (::read(lettura, &c, 1) == 1)
                muta->setMute(false);
        }).detach();
    });
    ::close(tubo[0]);
    if (!ecu.pronta())
        return 1;
    ProgrammaBench programma(ecu.porta());
    if (!programma.avviato())
        return 1;

    ContoPitture pitture;
    app.installEventFilter(&pitture);
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3);
    Attendo([] { return false; }, 3000);
    const int tentativi0 = Tentativi();
    pitture.attivo = true;
    const double silenzio = Quota(secondi * 1000);
    pitture.attivo = false;
    const int tentativi = Tentativi() - tentativi0;

    const char c = 1;
    if (::write(tubo[1], &c, 1) != 1)
        return 1;
    ::close(tubo[1]);
    // A link that comes back late on a busy machine still comes back.
    Attendo([] { return CollegamentoAttivo() && PossoInviare() && CodiceRichiesta == -1; },
            90000);
    if (!CollegamentoAttivo()) {
        std::fprintf(stderr, "no connection once the ECU answered\n");
        return 1;
    }
    Attendo([] { return false; }, 3000);
    const double collegato = Quota(secondi * 1000);

    std::printf("ECU silent, link retrying (%d attempts): %.2f%% of one core (goal: under 2%%)\n", tentativi,
                silenzio);
    std::printf("paint events while silent: %d; most painted:\n", pitture.totale);
    std::vector<std::pair<int, QString>> ordine;
    for (const auto& [w, n] : pitture.perWidget)
        ordine.push_back({n, w});
    std::sort(ordine.rbegin(), ordine.rend());
    for (std::size_t i = 0; i < std::min<std::size_t>(8, ordine.size()); ++i)
        std::printf("  %5d  %s\n", ordine[i].first, ordine[i].second.toLocal8Bit().constData());
    std::printf("connected and polling on the home page: %.2f%% of one core (goal: under 1%%)\n", collegato);
    return 0;
}
