// gasecu-sim: a simulated gas ECU on a pseudo-terminal, for trying the
// program without a car. Prints the terminal's path on the first line of
// stdout, then serves it until SIGTERM/SIGINT or until its parent goes away.
#include "sim/ecu_models.h"
#include "sim/map_memory_program.h"
#include "sim/sim_obd.h"
#include "sim/sim_rpm.h"
#include "sim/pty_port.h"
#include "sim/pty_server.h"
#include "sim/sim_ecu.h"
#include "sim/sim_actuators.h"
#include "sim/sim_live.h"
#include "sim/sim_carburation.h"
#include "sim/sim_faults.h"
#include "sim/sim_flash.h"
#include "sim/sim_flash_read.h"
#include "sim/sim_transients.h"
#include "sim/sim_deformation.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gasecu::sim;

namespace {

void usage(std::FILE* to)
{
    std::fputs("usage: gasecu-sim [--model CODE] [--trace] [--parent PID]\n"
               "  --model CODE  the ECU model to simulate, by type or code (default: the first)\n"
               "  --trace       hex log of what is heard (<) and said (>) on stderr\n"
               "  --parent PID  end when that process is gone\n",
               to);
}

// A pipe or socket on stdin belongs to the parent: its end means the parent is gone.
// A terminal or /dev/null says nothing about the parent.
bool stdinTiesToParent()
{
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// The ECU of a model of the sample ECU table; without --model, the first one.
std::unique_ptr<SimEcu> makeEcu(const std::string& model)
{
    if (model.empty())
        return EcuModels().empty() ? std::make_unique<SimEcu>() : CreateEcuModel(EcuModels().front().type);
    return CreateEcuModel(model);
}

void listModels(std::FILE* to)
{
    std::fputs("models:", to);
    for (const EcuModel& m : EcuModels())
        std::fprintf(to, " %s (%s)", m.type.c_str(), m.code.c_str());
    std::fputc('\n', to);
}

} // namespace

int main(int argc, char** argv)
{
    std::string model;
    bool traceOn = false;
    long parent = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (a == "--trace") {
            traceOn = true;
        } else if (a == "--parent" && i + 1 < argc) {
            char* end = nullptr;
            parent = std::strtol(argv[++i], &end, 10);
            if (!end || *end || parent <= 0) {
                std::fprintf(stderr, "gasecu-sim: bad --parent %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            listModels(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    std::unique_ptr<SimEcu> ecu = makeEcu(model);
    if (!ecu) {
        std::fprintf(stderr, "gasecu-sim: unknown ECU model %s\n", model.c_str());
        listModels(stderr);
        return 2;
    }
    // No break crosses a pseudo-terminal: the ECU cannot wait for a wake-up pattern.
    ecu->requireWakeup = false;
    MemoriaEcu& memoria = InstalloMemoriaProgramma(*ecu);
    InstalloTransitori(*ecu, memoria);
    MotoreSimulato motore;
    motore.animato = true;
    motore.installo(*ecu);
    MotoreAutomappatura automappatura(memoria); // the carburation page's mapping, ahead of the engine
    automappatura.liveSoloInMappatura = true;
    automappatura.blocchiPredefiniti();
    automappatura.installo(*ecu);
    SensoriGiri giri; // RPM signal and sensor calibration blocks
    giri.installo(*ecu, memoria);
    AutoOBD car; // a car behind the ECU for the OBD relay
    PreparoAutoCampione(car);
    car.installo(*ecu);
    // The programming services, so that a map can be programmed end to end.
    const EcuModel* tipo = FindEcuModel(model.empty() && !EcuModels().empty() ? EcuModels().front().type : model);
    // Parameter writes the programming services do not handle go to the block store,
    // so the tuning pages' writes are kept and read back.
    const auto flash = InstallFlash(*ecu, tipo ? tipo->type : std::string(),
                                    [&memoria](SimEcu&, const gasecu::Bytes& req) { return memoria.scrittura(req); });
    InstallFlashMapRead(*ecu, flash, memoria);
    // Three sample fault codes, with their context, for the fault-code page.
    FaultStore guasti;
    guasti.set({
        {0x0123, 0x24, gasecu::Bytes{0x10, 0x20, 0, 0, 0x45, 0x3C, 0x50, 0x64, 0x07}},
        {0x1700, 0x04, gasecu::Bytes{0x05, 0x10, 0, 0, 0xFF, 0x01, 0x02, 0x03, 0x01}},
        {0xC100, 0x60, gasecu::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}},
    });
    guasti.install(*ecu);
    AttuatoriSimulati attuatori; // the actuator tests
    attuatori.installo(*ecu);
    ImpostoBlocchiCommutazione(memoria);
    VivoDeformazione vivo; // the live blocks of the deformation and VSR pages
    ImpostoBlocchiVSR(memoria, vivo);
    vivo.installo(*ecu, &memoria);

    std::string error;
    auto pty = openPtyMaster(&error);
    if (!pty) {
        std::fprintf(stderr, "gasecu-sim: %s\n", error.c_str());
        return 1;
    }

    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGHUP);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int sigfd = ::signalfd(-1, &mask, SFD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", pty->slavePath.c_str());
    std::fflush(stdout);

    const bool watchStdin = stdinTiesToParent();
    {
        PtyServer server(*ecu, *pty, traceOn ? stderr : nullptr);
        std::int64_t nextParentCheck = 0;
        for (;;) {
            if (server.step(50, sigfd)) {
                signalfd_siginfo si{};
                if (::read(sigfd, &si, sizeof si) > 0)
                    break;
            }
            if (watchStdin) {
                char buf[256];
                pollfd p{STDIN_FILENO, POLLIN, 0};
                if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLIN))) {
                    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                    if (n <= 0)
                        break; // the parent closed our stdin or died
                }
            }
            if (parent > 0 && server.nowMicros() >= nextParentCheck) {
                nextParentCheck = server.nowMicros() + 250'000;
                if (::kill(static_cast<pid_t>(parent), 0) != 0 && errno == ESRCH)
                    break;
            }
        }
    }
    closePtyMaster(*pty);
    return 0;
}
