#include "platform/qt_platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <sys/ioctl.h>
#include <unistd.h>

namespace gasecu {

namespace {

class QtTimer : public Timer {
public:
    QtTimer() : timer_(new QTimer)
    {
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [this] { fire(); });
    }
    ~QtTimer() override
    {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        // The handler may be destroying us from inside the QTimer's own signal.
        if (QCoreApplication::instance())
            timer_->deleteLater();
        else
            delete timer_;
    }
    void setInterval(int ms) override
    {
        interval_ = ms;
        arm();
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override
    {
        if (on == enabled_)
            return;
        enabled_ = on;
        arm();
    }
    bool isEnabled() const override { return enabled_; }
    void setHandler(std::function<void()> h) override { handler_ = std::move(h); }

private:
    // A QTimer of interval 0 fires on every pass of the loop; ours never fires.
    void arm()
    {
        if (enabled_ && interval_ > 0)
            timer_->start(interval_); // (re)starts: always a full interval
        else
            timer_->stop();
    }
    void fire()
    {
        // A copy: the handler may destroy this timer.
        auto h = handler_;
        if (h)
            h();
    }

    QTimer* timer_;
    std::function<void()> handler_;
    int interval_ = 0;
    bool enabled_ = false;
};

// The wake-up pattern runs on a short-lived thread of its own, on the port's
// descriptor alone: QSerialPort is not touched off its thread, and the edges
// are timed where no window event can delay them.
class PatternThread {
public:
    ~PatternThread() { stop(); }
    // Starts the pattern on fd; finished runs on the pattern's thread at its end.
    void start(int fd, std::int64_t lowMicros, std::int64_t highMicros, std::function<void(bool)> finished)
    {
        stop();
        cancel_ = false;
        thread_ = std::thread([this, fd, lowMicros, highMicros, finished = std::move(finished)] {
            finished(run(fd, lowMicros, highMicros));
        });
    }
    // Ends a running pattern with the line high and waits for its thread.
    void stop()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(m_);
            cancel_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // The thread has told its end: only its return is left.
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    bool run(int fd, std::int64_t lowMicros, std::int64_t highMicros)
    {
        const Clock::time_point start = Clock::now();
        if (::ioctl(fd, TIOCSBRK) != 0)
            return false;
        const bool low = waitUntil(start + std::chrono::microseconds(lowMicros));
        const bool released = ::ioctl(fd, TIOCCBRK) == 0;
        return low && released && waitUntil(start + std::chrono::microseconds(lowMicros + highMicros));
    }
    // Sleeps to just before the deadline, then spins the last stretch: the
    // sleep wakes late by the scheduler's latency, the spin is exact. False
    // when the pattern is stopped meanwhile.
    bool waitUntil(Clock::time_point deadline)
    {
        constexpr auto spin = std::chrono::microseconds(300);
        {
            std::unique_lock<std::mutex> l(m_);
            if (cv_.wait_until(l, deadline - spin, [this] { return cancel_; }))
                return false;
        }
        while (Clock::now() < deadline) {
        }
        std::lock_guard<std::mutex> l(m_);
        return !cancel_;
    }

    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    bool cancel_ = false;
};

class QtSerialPort : public SerialPort {
public:
    QtSerialPort()
    {
        QObject::connect(&port_, &QSerialPort::readyRead, [this] { scheduleNotify(); });
        // Queued: the port is never reopened from inside its own notification.
        QObject::connect(
            &port_, &QSerialPort::errorOccurred, &port_,
            [this](QSerialPort::SerialPortError e) { onError(e); }, Qt::QueuedConnection);
    }
    ~QtSerialPort() override
    {
        *alive_ = false;
        pattern_.stop();
        QObject::disconnect(&port_, nullptr, nullptr, nullptr);
        close();
        release();
    }

    bool open(const std::string& name) override
    {
        const std::string path = serialDevicePath(name);
        // Closed and opened again in one pass of the loop: the device is kept,
        // written its settings again and emptied both ways, as a fresh open
        // leaves it, without giving up its lock (a file written to the disk).
        if (held_ && !path.empty() && path == opened_ && reopenHeld()) {
            name_ = name;
            return true;
        }
        release();
        if (port_.isOpen())
            port_.close();
        name_ = name;
        if (path.empty()) {
            error_ = "not a serial port name: " + name;
            fault_ = Fault::NotFound;
            return false;
        }
        port_.setPortName(QString::fromStdString(path));
        if (!port_.open(QIODevice::ReadWrite)) {
            error_ = path + ": " + port_.errorString().toStdString();
            fault_ = faultOf(port_.error(), path);
            // gone since it was last open: the cable was pulled out
            if (fault_ == Fault::NotFound && path == opened_)
                fault_ = Fault::Removed;
            return false;
        }
        if (!configure()) {
            error_ = path + ": " + port_.errorString().toStdString();
            fault_ = Fault::Other;
            port_.close();
            return false;
        }
        error_.clear();
        fault_ = Fault::None;
        opened_ = path;
        return true;
    }
    // The device is given up on the next pass of the loop, unless it is opened
    // again first; for the program it is closed at once.
    void close() override
    {
        name_.clear();
        endWakeUp();
        if (!port_.isOpen() || held_)
            return;
        held_ = true;
        port_.setBreakEnabled(false);
        std::weak_ptr<bool> alive = alive_;
        const std::uint64_t hold = ++hold_;
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                &port_,
                [this, alive, hold] {
                    if (!alive.expired() && held_ && hold == hold_)
                        release();
                },
                Qt::QueuedConnection);
        else
            release();
    }
    bool isOpen() const override { return live(); }
    bool setBaudRate(int baud) override
    {
        if (baud <= 0)
            return false;
        if (live() && !port_.setBaudRate(baud)) {
            error_ = port_.errorString().toStdString();
            return false;
        }
        baud_ = baud;
        return true;
    }
    int baudRate() const override { return baud_; }
    bool setBreak(bool on) override
    {
        if (wakeUp_)
            return false;
        if (!live() || !port_.setBreakEnabled(on)) {
            error_ = port_.errorString().toStdString();
            return false;
        }
        return true;
    }
    bool startWakeUp(std::int64_t lowMicros, std::int64_t highMicros, std::function<void(bool)> done) override
    {
        if (!live() || wakeUp_)
            return false;
        const int fd = port_.handle();
        if (fd < 0)
            return false;
        pattern_.join(); // the last one has told its end
        wakeUp_ = true;
        done_ = std::move(done);
        const std::uint64_t run = ++run_;
        std::weak_ptr<bool> alive = alive_;
        QSerialPort* port = &port_;
        pattern_.start(fd, lowMicros, highMicros, [this, port, alive, run](bool ok) {
            // from the pattern's thread: its end is told on the port's own
            QMetaObject::invokeMethod(
                port,
                [this, alive, run, ok] {
                    if (alive.expired() || !wakeUp_ || run != run_)
                        return;
                    pattern_.join();
                    wakeUp_ = false;
                    if (auto d = std::exchange(done_, nullptr))
                        d(ok);
                },
                Qt::QueuedConnection);
        });
        return true;
    }
    bool wakeUpRunning() const override { return wakeUp_; }
    bool write(const Bytes& data) override
    {
        if (!live() || wakeUp_)
            return false;
        const qint64 n = port_.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
        if (n != static_cast<qint64>(data.size())) {
            error_ = port_.errorString().toStdString();
            return false;
        }
        // Out at once: the caller may busy-wait next, and the loop would not run.
        while (port_.bytesToWrite() > 0 && port_.flush()) {
        }
        return true;
    }
    std::size_t bytesAvailable() override
    {
        if (!live())
            return 0;
        pull();
        return static_cast<std::size_t>(port_.bytesAvailable());
    }
    Bytes readAll() override
    {
        if (!live())
            return {};
        pull();
        const QByteArray b = port_.readAll();
        return Bytes(b.begin(), b.end());
    }
    void clearInput() override
    {
        if (!live())
            return;
        pull();
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
    void setReceiveThreshold(int n) override
    {
        threshold_ = n;
        if (n > 0)
            scheduleNotify();
    }
    void setReceiveHandler(std::function<void()> h) override { handler_ = std::move(h); }
    std::string errorText() const override { return error_; }
    Fault fault() const override { return error_.empty() ? Fault::None : fault_; }
    // Qt reports a port held by another program (its lock file, EBUSY) as
    // a permission error too: only a device the user may not open is one.
    static Fault faultOf(QSerialPort::SerialPortError e, const std::string& path)
    {
        switch (e) {
        case QSerialPort::DeviceNotFoundError: return Fault::NotFound;
        case QSerialPort::OpenError: return Fault::Busy;
        case QSerialPort::ResourceError: return Fault::Removed;
        case QSerialPort::PermissionError:
            if (::access(path.c_str(), F_OK) != 0)
                return Fault::NotFound;
            return ::access(path.c_str(), R_OK | W_OK) != 0 ? Fault::NoPermission : Fault::Busy;
        default: return Fault::Other;
        }
    }

private:
    bool live() const { return port_.isOpen() && !held_; }
    bool configure()
    {
        return port_.setBaudRate(baud_) && port_.setDataBits(QSerialPort::Data8) && port_.setParity(QSerialPort::NoParity)
            && port_.setStopBits(QSerialPort::OneStop) && port_.setFlowControl(QSerialPort::NoFlowControl);
    }
    bool reopenHeld()
    {
        held_ = false;
        ++hold_;
        if (!configure() || !port_.clear(QSerialPort::AllDirections)) {
            held_ = true;
            return false;
        }
        port_.readAll();
        port_.setBreakEnabled(false);
        port_.clearError();
        error_.clear();
        fault_ = Fault::None;
        return true;
    }
    void release()
    {
        if (!held_)
            return;
        held_ = false;
        ++hold_;
        port_.close();
    }
    // Stops a running pattern, the line left high; told tells its failure from the loop.
    void endWakeUp(bool told = false)
    {
        if (!wakeUp_)
            return;
        pattern_.stop();
        wakeUp_ = false;
        ++run_;
        auto d = std::exchange(done_, nullptr);
        if (told && d)
            QMetaObject::invokeMethod(&port_, [d] { d(false); }, Qt::QueuedConnection);
    }
    // During a busy wait the event loop does not run: take what the system
    // holds into the port's buffer directly. Never inside the receive event:
    // Qt's own read notice may still be pending there, and a notice that then
    // finds nothing to read switches the port's reading off.
    void pull()
    {
        if (!live() || inReceiveEvent_)
            return;
        while (port_.waitForReadyRead(0)) {
        }
    }
    // The receive event runs from the loop, never inside a read or a busy
    // wait, and only when input is still waiting then.
    void scheduleNotify()
    {
        if (notifyPending_ || threshold_ <= 0 || !handler_)
            return;
        notifyPending_ = true;
        std::weak_ptr<bool> alive = alive_;
        QMetaObject::invokeMethod(
            &port_,
            [this, alive] {
                if (alive.expired())
                    return;
                notifyPending_ = false;
                if (threshold_ > 0 && handler_ && live() && port_.bytesAvailable() > 0) {
                    auto h = handler_;
                    struct Dentro {
                        bool& b;
                        ~Dentro() { b = false; }
                    } dentro{inReceiveEvent_ = true};
                    h();
                }
            },
            Qt::QueuedConnection);
    }

    // A port that stopped reading or writing is opened again; one that cannot
    // be stays closed with the system's reason, so the link reports it.
    void onError(QSerialPort::SerialPortError e)
    {
        if (e == QSerialPort::NoError || e == QSerialPort::TimeoutError || !live() || name_.empty())
            return;
        const std::string motivo = port_.errorString().toStdString();
        port_.clearError();
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError && e != QSerialPort::UnknownError)
            return;
        const std::string nome = name_;
        endWakeUp(true);
        port_.close();
        if (open(nome)) {
            scheduleNotify();
            return;
        }
        const std::string perche = error_.empty() ? motivo : error_;
        close();
        error_ = perche;
        fault_ = Fault::Removed;
    }

    QSerialPort port_;
    std::string name_;
    bool inReceiveEvent_ = false;
    int baud_ = 9600;
    int threshold_ = 0;
    bool notifyPending_ = false;
    std::function<void()> handler_;
    std::string error_;
    Fault fault_ = Fault::None;
    std::string opened_;
    // Closed for the program, the device still held until the loop's next pass.
    bool held_ = false;
    std::uint64_t hold_ = 0;
    PatternThread pattern_;
    bool wakeUp_ = false;
    std::uint64_t run_ = 0;
    std::function<void(bool)> done_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

struct QtEventLoop::Impl {
    QElapsedTimer elapsed;
    QObject context;
    std::mutex asideLock;
    std::uint64_t asideNext = 0;
    std::map<std::uint64_t, std::thread> asideThreads;
    // the thread of one piece of work, once it has ended
    void join(std::uint64_t id)
    {
        std::thread t;
        {
            const std::lock_guard<std::mutex> l(asideLock);
            const auto it = asideThreads.find(id);
            if (it == asideThreads.end())
                return;
            t = std::move(it->second);
            asideThreads.erase(it);
        }
        if (t.joinable())
            t.join();
    }
};

QtEventLoop::QtEventLoop() : d_(std::make_unique<Impl>())
{
    d_->elapsed.start();
}

QtEventLoop::~QtEventLoop() { finishAside(); }

std::int64_t QtEventLoop::monotonicMicros() const
{
    return d_->elapsed.nsecsElapsed() / 1000;
}

QDateTime QtEventLoop::now() const
{
    return QDateTime::currentDateTime();
}

void QtEventLoop::waitUntil(std::int64_t deadlineMicros)
{
    // Sleep while the deadline is far, spin for the last stretch: the sleep's
    // wake-up is late by the timer slack and the scheduler's latency (tens of
    // microseconds on high-resolution timers), the spin is exact. The spin
    // runs twice per wake-up attempt, so it is kept short.
    constexpr std::int64_t kSpinMicros = 500;
    for (;;) {
        const std::int64_t left = deadlineMicros - monotonicMicros();
        if (left <= 0)
            return;
        if (left > kSpinMicros)
            std::this_thread::sleep_for(std::chrono::microseconds(left - kSpinMicros));
    }
}

std::unique_ptr<Timer> QtEventLoop::createTimer()
{
    return std::make_unique<QtTimer>();
}

void QtEventLoop::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(&d_->context, std::move(fn), Qt::QueuedConnection);
}

void QtEventLoop::aside(std::function<void()> work, std::function<void()> done)
{
    const std::lock_guard<std::mutex> l(d_->asideLock);
    const std::uint64_t id = ++d_->asideNext;
    // The loop is this thread: what the work posts runs only once this returns.
    d_->asideThreads.emplace(id, std::thread([this, id, work = std::move(work), done = std::move(done)]() mutable {
        work();
        work = nullptr;
        post([this, id, done = std::move(done)] {
            d_->join(id);
            if (done)
                done();
        });
    }));
}

void QtEventLoop::finishAside()
{
    std::map<std::uint64_t, std::thread> threads;
    {
        const std::lock_guard<std::mutex> l(d_->asideLock);
        threads.swap(d_->asideThreads);
    }
    for (auto& [id, t] : threads)
        if (t.joinable())
            t.join();
}

std::unique_ptr<SerialPort> createQtSerialPort()
{
    return std::make_unique<QtSerialPort>();
}

} // namespace gasecu
