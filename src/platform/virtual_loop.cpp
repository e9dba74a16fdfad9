/*
 * Keeps a queue of events ordered by virtual time and runs them one by one, moving the clock to
 * each event's time as it is taken. Timers, posted calls and line events share the queue through
 * schedule, and runOne takes them out for advance, runUntil, runPending and waitUntil. A wait made
 * inside a handler comes back into runOne through waitUntil, where only line events may run. The
 * queue has no lock of its own.
 */
#include "platform/virtual_loop.h"

#include <cmath>
#include <thread>
#include <utility>

namespace gasecu {

double Clock::secondsSinceMidnight() const
{
    const QTime t = now().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

void Clock::waitMillis(double ms)
{
    if (ms <= 0)
        return;
    waitUntil(monotonicMicros() + static_cast<std::int64_t>(std::llround(ms * 1000.0)));
}

class VirtualTimer : public Timer {
public:
    explicit VirtualTimer(VirtualLoop& loop) : loop_(loop) {}
    ~VirtualTimer() override { unschedule(); }

    void setInterval(int ms) override
    {
        interval_ = ms;
        if (enabled_)
            arm(loop_.now_);
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override
    {
        if (on == enabled_)
            return;
        enabled_ = on;
        if (on)
            arm(loop_.now_);
        else
            unschedule();
    }
    bool isEnabled() const override { return enabled_; }
    void setHandler(std::function<void()> h) override { handler_ = std::move(h); }

private:
    void unschedule()
    {
        if (id_) {
            loop_.cancel(id_);
            id_ = 0;
        }
    }
    // Starts a full interval at from and drops a tick already queued. An interval of 0 or less
    // queues nothing, though the timer stays enabled.
    void arm(std::int64_t from)
    {
        unschedule();
        if (!enabled_ || interval_ <= 0)
            return;
        const std::int64_t due = from + std::int64_t(interval_) * 1000;
        id_ = loop_.schedule(due, VirtualLoop::Kind::Timer, [this, due] { fire(due); });
    }
    void fire(std::int64_t due)
    {
        // Cleared before the handler runs, so that a non-zero id afterwards means the handler
        // armed the timer again.
        id_ = 0;
        // The handler may destroy this timer (a page closing itself).
        std::weak_ptr<bool> alive = alive_;
        // A copy is called, so a handler that sets another handler does not destroy the function
        // it is running in.
        if (auto h = handler_)
            h();
        if (alive.expired())
            return;
        // The handler may have restarted or stopped us; then its choice stands.
        if (id_ != 0 || !enabled_ || interval_ <= 0)
            return;
        // Ticks missed while a handler busy-waited are not made up: window
        // timers coalesce, and the next tick keeps the timer's own rhythm.
        const std::int64_t step = std::int64_t(interval_) * 1000;
        // With a 100 ms interval, a tick due at 1000 ms and a handler that waited until 1250 ms,
        // 1100 is past, so two steps are added and the next tick is at 1300 ms.
        std::int64_t next = due + step;
        if (next <= loop_.now_)
            next += ((loop_.now_ - next) / step + 1) * step;
        id_ = loop_.schedule(next, VirtualLoop::Kind::Timer, [this, next] { fire(next); });
    }

    VirtualLoop& loop_;
    std::function<void()> handler_;
    int interval_ = 0;
    bool enabled_ = false;
    std::uint64_t id_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

VirtualLoop::VirtualLoop(QDateTime start) : wallStart_(std::move(start)) {}
VirtualLoop::~VirtualLoop() = default;

QDateTime VirtualLoop::now() const
{
    return wallStart_.addMSecs((now_ - wallStartMicros_) / 1000);
}

// Both anchors move together: wall time counts on from the new date, while queued events keep
// their due times.
void VirtualLoop::setDateTime(const QDateTime& wall)
{
    wallStart_ = wall;
    wallStartMicros_ = now_;
}

std::unique_ptr<Timer> VirtualLoop::createTimer()
{
    return std::make_unique<VirtualTimer>(*this);
}

void VirtualLoop::post(std::function<void()> fn)
{
    schedule(now_, Kind::Posted, std::move(fn));
}

void VirtualLoop::aside(std::function<void()> work, std::function<void()> done)
{
    // The join ends the work before done is posted; done itself runs only when the loop next takes
    // events.
    std::thread(std::move(work)).join();
    post(std::move(done));
}

std::uint64_t VirtualLoop::scheduleLine(std::int64_t atMicros, std::function<void()> fn)
{
    return schedule(atMicros < now_ ? now_ : atMicros, Kind::Line, std::move(fn));
}

std::uint64_t VirtualLoop::schedule(std::int64_t at, Kind kind, std::function<void()> fn)
{
    const std::uint64_t id = nextId_++;
    queue_.emplace(std::make_pair(at, id), Event{at, kind, std::move(fn)});
    byId_[id] = at;
    return id;
}

// An id that already ran or was cancelled is no longer in byId_, so cancelling it does nothing.
void VirtualLoop::cancel(std::uint64_t id)
{
    auto it = byId_.find(id);
    if (it == byId_.end())
        return;
    queue_.erase({it->second, id});
    byId_.erase(it);
}

bool VirtualLoop::runOne(std::int64_t limit, bool linesOnly)
{
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->first.first > limit)
            return false;
        if (linesOnly && it->second.kind != Kind::Line)
            continue;
        // The entry leaves both maps before the call, because the function may schedule, cancel or
        // wait and so change the queue.
        auto fn = std::move(it->second.fn);
        const std::int64_t at = it->first.first;
        byId_.erase(it->first.second);
        // An event overtaken by a busy wait runs late, at the present time; the clock is not set
        // back.
        queue_.erase(it);
        if (at > now_)
            now_ = at;
        // The destructor lowers the depth even when the event throws.
        struct Dentro {
            int& d;
            explicit Dentro(int& x) : d(x) { ++d; }
            ~Dentro() { --d; }
        } dentro(depth_);
        fn();
        return true;
    }
    return false;
}

namespace {
std::function<void(std::int64_t)>& handlerWaitWatcher()
{
    static std::function<void(std::int64_t)> w;
    return w;
}
} // namespace

std::function<void(std::int64_t)> VirtualLoop::setHandlerWaitWatcher(std::function<void(std::int64_t micros)> watcher)
{
    return std::exchange(handlerWaitWatcher(), std::move(watcher));
}

void VirtualLoop::waitUntil(std::int64_t deadline)
{
    if (depth_ > 0 && deadline > now_) {
        const std::int64_t wait = deadline - now_;
        if (wait > longestHandlerWait_)
            longestHandlerWait_ = wait;
        if (handlerWaitWatcher())
            handlerWaitWatcher()(wait);
    }
    // Timers and posted calls that fall due here stay queued until the loop runs them later.
    while (runOne(deadline, true)) {
    }
    if (deadline > now_)
        now_ = deadline;
}

void VirtualLoop::advance(double ms)
{
    const std::int64_t limit = now_ + static_cast<std::int64_t>(std::llround(ms * 1000.0));
    // Events that handlers add during this loop run in it too when they are due by limit.
    while (runOne(limit, false)) {
    }
    if (limit > now_)
        now_ = limit;
}

bool VirtualLoop::runUntil(const std::function<bool()>& pred, double maxMs)
{
    const std::int64_t limit = now_ + static_cast<std::int64_t>(std::llround(maxMs * 1000.0));
    if (pred())
        return true;
    while (runOne(limit, false)) {
        if (pred())
            return true;
    }
    if (limit > now_)
        now_ = limit;
    // Asked once more because the clock may just have moved to limit, and pred may depend on the
    // time.
    return pred();
}

void VirtualLoop::runPending()
{
    while (runOne(now_, false)) {
    }
}

} // namespace gasecu
