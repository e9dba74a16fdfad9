#pragma once
#include "platform/clock.h"
#include "platform/serial_port.h"

#include <memory>

namespace gasecu {

// The real event loop: Qt timers, the monotonic clock, the system time.
// Busy waits sleep to just before the deadline, then spin.
class QtEventLoop : public EventLoop, public Clock {
public:
    QtEventLoop();
    ~QtEventLoop() override;
    std::int64_t monotonicMicros() const override;
    QDateTime now() const override;
    void waitUntil(std::int64_t deadlineMicros) override;
    Clock& clock() override { return *this; }
    std::unique_ptr<Timer> createTimer() override;
    void post(std::function<void()> fn) override;
    void aside(std::function<void()> work, std::function<void()> done) override;
    // Waits for the work handed aside to end: the program ends after it,
    // never in the middle of a write.
    void finishAside();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A real serial port through QSerialPort (any baud rate, 10400 included;
// 8 data bits, no parity, one stop bit, no flow control). Reading takes what
// the system holds even while the loop is not running (during a busy wait);
// the receive handler is called from the loop, never from inside a read.
std::unique_ptr<SerialPort> createQtSerialPort();

} // namespace gasecu
