#pragma once
// The floor under a benchmark over a pseudo-terminal: a bare tester (poll,
// read, write on the port; no event loop, no program) running the same
// exchanges against the same simulated ECU's server, with the same reply
// lengths, the same ECU delay and the same pauses. What it takes over the
// like-for-like expectation is the pseudo-terminal's and the server's, not the
// program's.
#include "bench/support/exchange_times.h"

#include <functional>
#include <vector>

namespace gasecu::bench {

struct PassoPavimento {
    Bytes richiesta;        // data part
    double pausa = 0;       // seconds before it, from the previous reply's last byte (or the start)
};

struct Pavimento {
    double secondi = -1; // start to the last reply's last byte; -1 when it failed
    TempiScambi tempi;
};

// Who answers the bare tester: the simulated ECU's own server (sim/pty_server),
// from a child process (as EcuInProcesso does) or from a thread (as the
// programming benchmark does); or a bare one on a thread that echoes at once
// and writes each reply byte alone at the very microsecond it is due (the
// pseudo-terminal alone).
enum class Servitore { SimulatoreFiglio, SimulatoreThread, Nudo };

// risposta gives the reply data part for a request's data part.
Pavimento MisuroPavimento(const std::vector<PassoPavimento>& passi, const std::function<Bytes(const Bytes&)>& risposta,
                          int baud, double ritardoMs, Servitore servitore);

// The three runs side by side: the program's figure and each floor against
// the like-for-like expectation, and where an exchange's time goes in each
// (means over the exchanges; pause: the seconds meant before each request).
void StampoPavimenti(double misurato, const TempiScambi& programma, double atteso, const Pavimento& simulatore,
                     const Pavimento& nudo, double byteMs, double ritardoMs, const std::vector<double>& pause);

} // namespace gasecu::bench
