#pragma once
#include "sim/pty_port.h"
#include "sim/sim_ecu.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <thread>

namespace gasecu::sim {

// Serves a simulated ECU on the master side of a pseudo-terminal in real time:
// every byte the tester writes is echoed at once (the K-line echo) and fed to
// the ECU; the ECU's replies go out after their delays, paced at their baud
// rate. A byte sent at another rate than the tester's port is set to arrives
// garbled, as it would on the wire.
class PtyServer {
public:
    // ecu and pty must outlive the server. trace: hex log, or null: a line for
    // each read from the tester (<) and for each reply the ECU sends (>).
    PtyServer(SimEcu& ecu, const PtyMaster& pty, std::FILE* trace = nullptr);
    ~PtyServer();

    // Microseconds since the server started.
    std::int64_t nowMicros() const;
    // Handles what arrives or falls due within timeoutMs (at most), waiting
    // on extraFd too when given; true when extraFd became ready (or hung up).
    bool step(int timeoutMs, int extraFd = -1);

private:
    void send(const Bytes& bytes, int baud, double delayMs);
    void runDueCalls();
    void readTester();
    void writeDue();
    void trace(const char* dir, const Bytes& bytes);

    SimEcu& ecu_;
    int fd_;
    std::FILE* trace_;
    std::int64_t start_;
    struct Out {
        std::int64_t due;
        std::uint8_t byte;
        int baud;
    };
    std::deque<Out> out_;
    // Calls the ECU asked for later, in time order.
    std::multimap<std::int64_t, std::function<void()>> calls_;
    std::int64_t busyUntil_ = 0;
};

// A PtyServer stepping on a thread of its own, for tests and benchmarks that
// run the program's real loop on the main thread; stops when it goes.
class PtyServerThread {
public:
    PtyServerThread(SimEcu& ecu, const PtyMaster& pty)
        : thread_([this, &ecu, &pty] {
              PtyServer server(ecu, pty);
              while (!stop_)
                  server.step(5);
          })
    {
    }
    ~PtyServerThread()
    {
        stop_ = true;
        thread_.join();
    }
    PtyServerThread(const PtyServerThread&) = delete;
    PtyServerThread& operator=(const PtyServerThread&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace gasecu::sim
