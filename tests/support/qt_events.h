#pragma once
// What Qt holds queued, run through before a count is read: no real-time
// wait, so a busy machine cannot leave an event still to come.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace gasecu::test {

// Posted events, window system events and due timers run until a marker
// posted behind them, at the lowest priority, comes back; twice, for what
// the first round posted in turn.
inline void EventiSmaltiti()
{
    struct Segno : QObject {
        bool visto = false;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            visto = true;
            return true;
        }
    };
    for (int giro = 0; giro < 2; ++giro) {
        Segno s;
        QCoreApplication::postEvent(&s, new QEvent(QEvent::User), Qt::LowEventPriority);
        while (!s.visto)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace gasecu::test
