#pragma once
// With GASECU_PAINT_PROBE set, every paint of a shown window is told on
// stderr, once it has been flushed to the display, as
//   "painted <monotonic ns> <processor ns> <user us> <system us> <page faults>"
// the monotonic clock the start-up benchmark reads too, the processor time
// (user + system, every thread) the process has used since it began, its two
// parts as the kernel splits them, and the page faults it took.
// The window's own events, not a poll from outside: the paint an expose asks
// for is caught as well as the one an update request makes. Set to "exit",
// the process ends there, so that a profile covers the start alone.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>

namespace gasecu {

class SondaDisegno : public QObject {
public:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint && !inAttesa_) {
            // any widget: a window whose children cover it gets none itself
            auto* w = qobject_cast<QWidget*>(oggetto);
            if (w && w->window()->isVisible()) {
                inAttesa_ = true;
                // Runs once the paint in progress has been flushed.
                QTimer::singleShot(0, this, [this] {
                    inAttesa_ = false;
                    rusage u{};
                    ::getrusage(RUSAGE_SELF, &u);
                    std::fprintf(stderr, "painted %lld %lld %ld %ld %ld\n", Ns(CLOCK_MONOTONIC), Ns(CLOCK_PROCESS_CPUTIME_ID),
                                 long(u.ru_utime.tv_sec * 1000000 + u.ru_utime.tv_usec), long(u.ru_stime.tv_sec * 1000000 + u.ru_stime.tv_usec), u.ru_minflt);
                    std::fflush(stderr);
                    if (qgetenv("GASECU_PAINT_PROBE") == "exit")
                        std::_Exit(0);
                });
            }
        }
        return false;
    }

private:
    static long long Ns(clockid_t orologio)
    {
        timespec t{};
        ::clock_gettime(orologio, &t);
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    }
    bool inAttesa_ = false;
};

inline void InstalloSondaDisegno(QApplication& app)
{
    if (qEnvironmentVariableIsEmpty("GASECU_PAINT_PROBE"))
        return;
    static SondaDisegno sonda;
    app.installEventFilter(&sonda);
}

} // namespace gasecu
