#pragma once
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

namespace gasecu {

// Monotonic counter and wall time. The busy waits of the link go through here:
// nothing else runs during them, but in virtual time the simulated line keeps
// delivering bytes into the port's input as the wire would.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t monotonicMicros() const = 0;
    // Local date and time (the date page can move it).
    virtual QDateTime now() const = 0;
    double secondsSinceMidnight() const;
    // Returns once monotonicMicros() >= deadline.
    virtual void waitUntil(std::int64_t deadlineMicros) = 0;
    void waitMillis(double ms);
};

// A window timer: fires every interval while enabled. Enabling a stopped timer,
// or changing the interval of a running one, starts a full interval. An interval
// of 0 or less never fires.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setHandler(std::function<void()> handler) = 0;
    // Stop, set the interval, start: always a full new interval.
    void restart(int ms)
    {
        setEnabled(false);
        setInterval(ms);
        setEnabled(true);
    }
};

// Where timers and deferred calls come from: the Qt event loop in the program,
// a virtual loop in tests.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual Clock& clock() = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    // Runs fn from the loop as soon as it is idle (used for receive events).
    virtual void post(std::function<void()> fn) = 0;
    // Runs work on a thread of its own, then done from the loop: what waits
    // for the disk (a sync may wait behind every other program's writes),
    // which no handler may do. work touches nothing the loop's handlers use
    // meanwhile, and throws nothing.
    virtual void aside(std::function<void()> work, std::function<void()> done) = 0;
};

} // namespace gasecu
