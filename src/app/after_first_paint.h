#pragma once
#include "platform/clock.h"

#include <QObject>

#include <functional>
#include <memory>

namespace gasecu {

// Runs the start's remaining work once the first drawing of the windows has
// settled (no window asked to be redrawn for a moment), or after a second
// should nothing be drawn. The first click, key or wheel turn runs it at once,
// before it is handled, so nothing the fitter asks for finds it undone.
// Afterwards the heap pages the start used only for a while are given back.
class DopoPrimoDisegno : public QObject {
public:
    // The timers come from loop (the Qt loop in the program).
    DopoPrimoDisegno(std::function<void()> lavoro, EventLoop& loop);
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    bool fatto() const { return fatto_; }

private:
    void eseguo();
    std::function<void()> lavoro_;
    std::unique_ptr<Timer> quiete_, massimo_;
    bool fatto_ = false;
};

} // namespace gasecu
