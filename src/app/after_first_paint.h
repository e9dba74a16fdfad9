#pragma once
#include <QObject>
#include <QTimer>

#include <functional>

namespace gasecu {

// Runs the start's remaining work once the first drawing of the windows has
// settled (no window asked to be redrawn for a moment), or after a second
// should nothing be drawn. The first click, key or wheel turn runs it at once,
// before it is handled, so nothing the fitter asks for finds it undone.
// Afterwards the heap pages the start used only for a while are given back.
class DopoPrimoDisegno : public QObject {
public:
    explicit DopoPrimoDisegno(std::function<void()> lavoro);
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    bool fatto() const { return fatto_; }

private:
    void eseguo();
    std::function<void()> lavoro_;
    QTimer quiete_;
    bool fatto_ = false;
};

} // namespace gasecu
