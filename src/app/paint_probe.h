#pragma once
// With GASECU_PAINT_PROBE set, every flush of a top-level window is told on
// stderr as "painted <monotonic ns>", the clock the start-up benchmark reads
// too: the window's own events, not a poll from outside.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace gasecu {

class SondaDisegno : public QObject {
public:
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        if (evento->type() == QEvent::UpdateRequest) {
            auto* w = qobject_cast<QWidget*>(oggetto);
            if (w && w->isWindow() && w->isVisible()) {
                // After the update request has painted and flushed the window.
                QTimer::singleShot(0, [] {
                    timespec t{};
                    ::clock_gettime(CLOCK_MONOTONIC, &t);
                    std::fprintf(stderr, "painted %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
                    std::fflush(stderr);
                });
            }
        }
        return false;
    }
};

inline void InstalloSondaDisegno(QApplication& app)
{
    if (qEnvironmentVariableIsEmpty("GASECU_PAINT_PROBE"))
        return;
    static SondaDisegno sonda;
    app.installEventFilter(&sonda);
}

} // namespace gasecu
