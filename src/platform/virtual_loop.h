#pragma once
#include "platform/clock.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace gasecu {

// Virtual time for tests. Time moves only in advance() / runUntil() (where
// timers, posted calls and line events run in time order) and in busy waits
// (where only line events run, as nothing else would on the real machine).
class VirtualLoop : public EventLoop, public Clock {
public:
    explicit VirtualLoop(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    ~VirtualLoop() override;

    // Clock
    std::int64_t monotonicMicros() const override { return now_; }
    QDateTime now() const override;
    void waitUntil(std::int64_t deadlineMicros) override;
    void setDateTime(const QDateTime& wall); // moves the wall clock only

    // EventLoop
    Clock& clock() override { return *this; }
    std::unique_ptr<Timer> createTimer() override;
    void post(std::function<void()> fn) override;
    // work on a thread of its own, as in the program, but ended before this
    // returns: no virtual time passes over it, and done is posted.
    void aside(std::function<void()> work, std::function<void()> done) override;

    // Runs everything due in the next ms milliseconds, then stops at now + ms.
    void advance(double ms);
    // Advances until pred() holds (checked after every event) or maxMs passes.
    bool runUntil(const std::function<bool()>& pred, double maxMs);
    // Runs posted calls and anything due now.
    void runPending();

    // Waits made inside an event this loop runs (a handler that blocks the loop
    // where it stands): the longest since the loop began, and a watcher told
    // of each, for every loop (tests hold the loop's stalls with it).
    std::int64_t longestHandlerWaitMicros() const { return longestHandlerWait_; }
    // Returns the watcher it replaces.
    static std::function<void(std::int64_t)> setHandlerWaitWatcher(std::function<void(std::int64_t micros)> watcher);

    // Line events: run in busy waits too. Returns an id for cancel().
    std::uint64_t scheduleLine(std::int64_t atMicros, std::function<void()> fn);
    void cancel(std::uint64_t id);

private:
    friend class VirtualTimer;
    enum class Kind { Line, Timer, Posted };
    struct Event {
        std::int64_t at;
        Kind kind;
        std::function<void()> fn;
    };
    std::uint64_t schedule(std::int64_t at, Kind kind, std::function<void()> fn);
    // Runs the earliest event due at or before limit (lines only when linesOnly).
    bool runOne(std::int64_t limit, bool linesOnly);

    std::int64_t now_ = 0;
    int depth_ = 0; // events running, one inside another in busy waits
    std::int64_t longestHandlerWait_ = 0;
    QDateTime wallStart_;
    std::int64_t wallStartMicros_ = 0;
    std::uint64_t nextId_ = 1;
    // ordered by (time, id): equal times run in the order they were scheduled
    std::map<std::pair<std::int64_t, std::uint64_t>, Event> queue_;
    std::map<std::uint64_t, std::int64_t> byId_;
};

} // namespace gasecu
