#pragma once
// Where an exchange's time goes, seen from the tester's port: when each
// request was written and when the echo and reply bytes were read. The
// benchmarks wrap the program's own port with it (the program does not know),
// and the bare tester of pty_floor.h fills one the same way.
#include "platform/serial_port.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gasecu::bench {

class TempiScambi {
public:
    // A request of n bytes written, or n bytes read, now.
    void scritto(std::size_t n) { eventi_.push_back({adesso(), true, n}); }
    void letto(std::size_t n)
    {
        if (n > 0)
            eventi_.push_back({adesso(), false, n});
    }
    // Forgets what was noted; the run starts now.
    void azzero()
    {
        eventi_.clear();
        inizio_ = adesso();
    }
    static std::int64_t adesso();

    // Means over the exchanges that got a reply, in ms. What the ECU's side
    // paces (its delay, its reply bytes at the baud rate) is taken out:
    struct Riepilogo {
        int scambi = 0;
        double avvioMs = 0;    // start -> first request written, over the pause meant before it
        double rispostaMs = 0; // request written -> reply's last byte read, over the delay and the reply's bytes
        double primoMs = 0;    // request written -> reply's first byte read, over the delay and one byte
        double giroMs = 0;     // reply's last byte read -> next request written, over the pause meant there
        double rispostaMaxMs = 0;
        double giroMaxMs = 0;
        int giroMaxIndice = -1; // the request that followed the longest turn
    };
    // pause: the seconds meant before each request (P3 and the like); only the
    // first len(pause) requests count when it is given.
    Riepilogo riepilogo(double byteMs, double ritardoMs, const std::vector<double>& pause = {}) const;

private:
    struct Evento {
        std::int64_t ns;
        bool scritto;
        std::size_t n;
    };
    std::vector<Evento> eventi_;
    std::int64_t inizio_ = adesso();
};

// The port, with every write and read noted in tempi.
std::unique_ptr<SerialPort> PortaCronometrata(std::unique_ptr<SerialPort> porta, TempiScambi& tempi);

} // namespace gasecu::bench
