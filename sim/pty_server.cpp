/*
 * Runs the ECU from a poll loop: step() fires due calls, writes due bytes, sleeps until the next
 * deadline or input, and reads the tester. What it reads is echoed first and then passed to the
 * ECU, which answers through the sender and scheduler set in the constructor. Those two only fill
 * the queues out_ and calls_, and a later pass of runDueCalls() or writeDue() empties them. The
 * queues have no lock, so step() and the ECU's callbacks belong on one thread.
 */
#include "sim/pty_server.h"

#include "platform/simulated_line.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace gasecu::sim {

namespace {

std::int64_t monotonic()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

} // namespace

PtyServer::PtyServer(SimEcu& ecu, const PtyMaster& pty, std::FILE* trace)
    : ecu_(ecu), fd_(pty.fd), trace_(trace), start_(monotonic())
{
    ecu_.setSender([this](const Bytes& b, int baud, double delayMs) { send(b, baud, delayMs); });
    ecu_.setScheduler([this](double delayMs, std::function<void()> fn) {
        calls_.emplace(nowMicros() + static_cast<std::int64_t>(delayMs * 1000.0), std::move(fn));
    });
}

PtyServer::~PtyServer()
{
    // Both callbacks capture this, and the ECU outlives the server, so they must not stay behind.
    ecu_.setSender({});
    ecu_.setScheduler({});
}

std::int64_t PtyServer::nowMicros() const
{
    return monotonic() - start_;
}

void PtyServer::send(const Bytes& bytes, int baud, double delayMs)
{
    trace(">", bytes);
    // A reply starts after its delay or once the one before has left, whichever is later, which
    // keeps out_ in due order. At 1000 us a delay of 2 ms gives 3000, but with busyUntil_ at 5000
    // it waits for 5000.
    std::int64_t t = std::max(nowMicros() + static_cast<std::int64_t>(delayMs * 1000.0), busyUntil_);
    for (std::uint8_t b : bytes) {
        // Time is added before queueing, so a byte falls due when its last bit would have arrived.
        t += SimulatedLine::byteMicros(baud);
        out_.push_back({t, b, baud});
    }
    busyUntil_ = t;
}

void PtyServer::runDueCalls()
{
    while (!calls_.empty() && calls_.begin()->first <= nowMicros()) {
        // The call is taken out of the map before it runs, since it may schedule another and
        // change which entry comes first.
        auto fn = std::move(calls_.begin()->second);
        calls_.erase(calls_.begin());
        fn();
    }
}

bool PtyServer::step(int timeoutMs, int extraFd)
{
    runDueCalls();
    writeDue();
    std::int64_t next = -1;
    if (!out_.empty())
        next = out_.front().due;
    if (!calls_.empty() && (next < 0 || calls_.begin()->first < next))
        next = calls_.begin()->first;
    int wait = timeoutMs;
    // Rounded up to whole milliseconds so that poll() does not wake early and spin: 1200 us left
    // become 2 ms. An overdue deadline gives 0.
    if (next >= 0)
        wait = std::clamp(static_cast<int>((next - nowMicros() + 999) / 1000), 0, timeoutMs);
    pollfd fds[2] = {{fd_, POLLIN, 0}, {extraFd, POLLIN, 0}};
    const int n = ::poll(fds, extraFd >= 0 ? 2 : 1, wait);
    if (n > 0 && (fds[0].revents & POLLIN))
        readTester();
    runDueCalls();
    writeDue();
    return n > 0 && extraFd >= 0 && fds[1].revents != 0;
}

void PtyServer::readTester()
{
    std::uint8_t buf[512];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0)
        return;
    const Bytes got(buf, buf + n);
    trace("<", got);
    // The line echoes the tester's own bytes before anything else can answer.
    std::size_t done = 0;
    while (done < got.size()) {
        const ssize_t w = ::write(fd_, got.data() + done, got.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<std::size_t>(w);
    }
    int baud = ptyBaudRate(fd_);
    if (baud <= 0)
        baud = 10400;
    // The bytes of one read share one arrival time.
    const std::int64_t at = nowMicros();
    for (std::uint8_t b : got)
        ecu_.onByte(b, baud, at);
}

void PtyServer::writeDue()
{
    const std::int64_t now = nowMicros();
    Bytes chunk;
    const int testerBaud = ptyBaudRate(fd_);
    while (!out_.empty() && out_.front().due <= now) {
        const Out o = out_.front();
        out_.pop_front();
        // A rate mismatch flips fixed bits, so 0x55 goes out as 0xF0. When the tester's rate
        // cannot be read, bytes go out unchanged.
        chunk.push_back(testerBaud > 0 && o.baud != testerBaud ? static_cast<std::uint8_t>(o.byte ^ 0xA5) : o.byte);
    }
    if (chunk.empty())
        return;
    std::size_t done = 0;
    while (done < chunk.size()) {
        const ssize_t w = ::write(fd_, chunk.data() + done, chunk.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break; // the tester's input is full: the rest is lost, as on a wire nobody reads
        done += static_cast<std::size_t>(w);
    }
}

void PtyServer::trace(const char* dir, const Bytes& bytes)
{
    if (!trace_)
        return;
    const double s = nowMicros() / 1e6;
    std::fprintf(trace_, "%10.3f %s", s, dir);
    for (std::uint8_t b : bytes)
        std::fprintf(trace_, " %02X", b);
    std::fputc('\n', trace_);
    std::fflush(trace_);
}

} // namespace gasecu::sim
