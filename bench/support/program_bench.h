#pragma once
// What the real-time benchmarks over a pseudo-terminal share: the simulated
// ECU served from a pseudo-terminal in a child process (so the processor time
// measured is the program's alone), the whole program started on a data folder
// pointed at it, and a wait on the program's own event loop.
#include "bench/support/exchange_times.h"
#include "platform/ini_profile.h"
#include "shell/ui.h"
#include "sim/pty_port.h"
#include "sim/sim_ecu.h"

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace gasecu::bench {

double SecondiProcessore();

// Runs the event loop, idle between events, until fatto or ms have passed.
void Attendo(const std::function<bool()>& fatto, int ms);

// A QKS ECU without the wake-up pattern (a pseudo-terminal sends no break),
// served in a child process until this goes. preparo runs in the child first.
class EcuInProcesso {
public:
    explicit EcuInProcesso(const std::function<void(sim::SimEcu&)>& preparo = {});
    ~EcuInProcesso();
    EcuInProcesso(const EcuInProcesso&) = delete;
    EcuInProcesso& operator=(const EcuInProcesso&) = delete;
    bool pronta() const { return figlio_ > 0; }
    std::string porta() const { return pty_ ? pty_->slavePath : std::string(); }
    double ritardoMs() const { return ritardoMs_; }

private:
    std::optional<sim::PtyMaster> pty_;
    pid_t figlio_ = -1;
    double ritardoMs_ = 0;
};

// The whole program (Main and the wiring) on a fresh data folder whose link
// settings name porta, with the main window and the home page shown. Its port
// notes when each request goes and each byte comes (tempi).
class ProgrammaBench {
public:
    ProgrammaBench(const std::string& porta, const QList<VoceProfilo>& impostazioni = {});
    ~ProgrammaBench();
    bool avviato() const { return finestra_ != nullptr; }
    // The diagnostics function: starts the link; true once the ECU is identified and
    // idle. The limit is generous: a busy machine delays the link, it does not break it.
    bool collego(int ms = 60000);
    TempiScambi& tempi() { return tempi_; }

private:
    TempiScambi tempi_;
    QTemporaryDir dati_;
    std::unique_ptr<MDISeqF> finestra_;
};

} // namespace gasecu::bench
