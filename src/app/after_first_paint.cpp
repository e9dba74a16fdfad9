/*
 * Holds back a job until window redraw requests pause, a time limit passes or the user acts. Two
 * timers and an application-wide event filter all lead to eseguo, which runs the job once and then
 * removes the filter and stops both timers.
 */
#include "app/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

#include <malloc.h>

namespace gasecu {

namespace {
constexpr int QuieteMs = 30;
constexpr int AttesaMassimaMs = 1000;
} // namespace

DopoPrimoDisegno::DopoPrimoDisegno(std::function<void()> lavoro, EventLoop& loop)
    : lavoro_(std::move(lavoro)), quiete_(loop.createTimer()), massimo_(loop.createTimer())
{
    quiete_->setInterval(QuieteMs);
    quiete_->setHandler([this] { eseguo(); });
    massimo_->setInterval(AttesaMassimaMs);
    massimo_->setHandler([this] { eseguo(); });
    QCoreApplication::instance()->installEventFilter(this);
    // Only the limit starts here; the quiet timer waits for a first UpdateRequest.
    massimo_->setEnabled(true);
}

bool DopoPrimoDisegno::eventFilter(QObject* oggetto, QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::UpdateRequest:
        // Each request restarts the wait: redraws at 0, 20 and 40 ms run the job at about 70 ms.
        if (oggetto->isWidgetType() && static_cast<QWidget*>(oggetto)->isWindow())
            quiete_->restart(QuieteMs);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        eseguo();
        break;
    default:
        break;
    }
    return false;
}

void DopoPrimoDisegno::eseguo()
{
    // The flag is set before the job runs, so events handled inside the job cannot start it again.
    if (std::exchange(fatto_, true))
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    quiete_->setEnabled(false);
    massimo_->setEnabled(false);
    // Moving the job into l frees its captures before the heap is trimmed.
    if (auto l = std::exchange(lavoro_, {}))
        l();
    // The copies' buffers and the start's other passing blocks leave holes in
    // the heap: their pages go back to the system.
    malloc_trim(0);
}

} // namespace gasecu
