// gasecu-sim: a simulated gas ECU on a pseudo-terminal, for trying the
// program without a car. Prints the terminal's path on the first line of
// stdout, then serves it until SIGTERM/SIGINT or until its parent goes away.
#include "sim/demo_ecu.h"
#include "sim/pty_port.h"
#include "sim/pty_server.h"

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gasecu::sim;
using gasecu::Bytes;

namespace {

void usage(std::FILE* to)
{
    std::fputs("usage: gasecu-sim [--model CODE] [--engine STATE] [--raw CHANNEL=WORD]... [--block ID:POS=BYTES]...\n"
               "                  [--answer REQ=REPLY]... [--pending HEX:N]... [--dump-flash FILE] [--trace] [--parent PID]\n"
               "       gasecu-sim --help | --version\n"
               "  --model CODE       the ECU model to simulate, by type or code (default: the first)\n"
               "  --engine STATE     how the engine starts: idle (default), revving, cranking or stopped,\n"
               "                     optionally followed by ,petrol ,cold ,steady (idle,petrol,cold);\n"
               "                     a running engine idles, is held at revs, idles, stops and restarts\n"
               "                     over and over unless steady\n"
               "  --raw CHANNEL=WORD the live block sends that channel's word as it stands, in hex\n"
               "                     (2=8000: the gas temperature at 0x8000); channels 0 to 9, 23 and 27\n"
               "  --block ID:POS=BYTES the parameter block ID (hex) holds the hex BYTES from its byte POS\n"
               "                     (1: the first after the local id) until a write replaces them\n"
               "                     (C8:12=0080: C8 field 9 at 0x8000; C5:17=0080: C5 field 12, D9's 1)\n"
               "  --dump-flash FILE  write the whole flash (0xE0000-0xFFFFF) as a binary image at the end\n"
               "  --answer REQ=REPLY every programming request starting with the hex bytes REQ gets\n"
               "                     the hex reply REPLY (3102=710201: the erase not carried out;\n"
               "                     3102=7F3122: the erase refused, conditions not correct)\n"
               "  --pending HEX:N    the first request that starts with these bytes (3301: the check's\n"
               "                     results) is answered \"response pending\" N times, 1 s apart, then\n"
               "                     as usual; repeat the option for other requests\n"
               "  --trace            hex log of what is heard (<) and said (>) on stderr\n"
               "  --parent PID       end when that process is gone\n"
               "  -h, --help         this text and the models, then end\n"
               "  -v, --version      the version, then end\n",
               to);
}

// A pipe or socket on stdin belongs to the parent: its end means the parent is gone.
// A terminal or /dev/null says nothing about the parent.
bool stdinTiesToParent()
{
    // When stdin is closed, fstat fails and that counts as no tie, so the simulator goes on
    // serving.
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Hex digits, two a byte ("7F3122"); nothing when they are not.
std::optional<Bytes> hexBytes(const std::string& t)
{
    if (t.empty() || t.size() % 2)
        return std::nullopt;
    Bytes b;
    for (std::size_t i = 0; i < t.size(); i += 2) {
        char* end = nullptr;
        const std::string d = t.substr(i, 2);
        const long v = std::strtol(d.c_str(), &end, 16);
        // strtol alone would take a leading space or sign, as in "+F", so the first character must
        // be a hex digit. The end pointer catches a bad second one, as in "7G".
        if (!end || *end || !std::isxdigit(static_cast<unsigned char>(d[0])))
            return std::nullopt;
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

void listModels(std::FILE* to)
{
    std::fputs("models:", to);
    for (const EcuModel& m : EcuModels())
        std::fprintf(to, " %s (%s)", m.type.c_str(), m.code.c_str());
    std::fputc('\n', to);
}

} // namespace

// Reads all options before building anything, then sets up the ECU, opens the terminal, serves it
// in a loop and writes the flash image last. Returns 2 for a bad option, model or block, 1 when
// the terminal or the image file fails, and 0 otherwise. Options are taken from left to right, so
// a bad one before --help still ends with 2.
int main(int argc, char** argv)
{
    std::string model;
    std::string dumpFile;
    AvvioMotore avvio;
    bool traceOn = false;
    std::vector<FlashState::Override> answers;
    long parent = 0;
    std::map<int, std::uint16_t> grezzi;
    // The option's text is kept for the error message, because whether the block exists and the
    // bytes fit is known only once the ECU has been built.
    struct ByteBlocco {
        std::uint8_t lid = 0;
        std::size_t pos = 0;
        Bytes dati;
        std::string testo;
    };
    std::vector<ByteBlocco> byteBlocchi;
    struct Pendente {
        gasecu::Bytes inizio;
        int volte = 0;
        bool fatto = false;
    };
    std::vector<Pendente> pendenti;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The test for a following argument means an option that lacks its value matches no branch
        // and is reported as unknown.
        if (a == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (a == "--engine" && i + 1 < argc) {
            const auto v = LeggoAvvioMotore(argv[++i]);
            if (!v) {
                std::fprintf(stderr, "gasecu-sim: bad --engine %s\n", argv[i]);
                usage(stderr);
                return 2;
            }
            avvio = *v;
        } else if (a == "--raw" && i + 1 < argc) {
            const std::string v = argv[++i];
            const std::size_t uguale = v.find('=');
            char* fine1 = nullptr;
            char* fine2 = nullptr;
            // Without an equals sign the channel becomes -1, which is not a known one, so the
            // checks on the end pointers below are not reached.
            const long canale = uguale == std::string::npos ? -1 : std::strtol(v.c_str(), &fine1, 10);
            const long parola = uguale == std::string::npos ? -1 : std::strtol(v.c_str() + uguale + 1, &fine2, 16);
            const bool noto = canale == 23 || canale == 27 || (canale >= 0 && canale <= 9);
            // The channel number must end right at the equals sign, so "2x=8000" is refused. The
            // word must have at least one digit, nothing after it, and fit 16 bits.
            if (!noto || fine1 != v.c_str() + uguale || !fine2 || *fine2 || fine2 == v.c_str() + uguale + 1 || parola < 0
                || parola > 0xFFFF) {
                std::fprintf(stderr, "gasecu-sim: bad --raw %s\n", v.c_str());
                usage(stderr);
                return 2;
            }
            grezzi[int(canale)] = std::uint16_t(parola);
        } else if (a == "--block" && i + 1 < argc) {
            const std::string v = argv[++i];
            const std::size_t due = v.find(':'), uguale = v.find('=');
            const auto lid = due == std::string::npos ? std::nullopt : hexBytes(v.substr(0, due));
            const auto dati = uguale == std::string::npos || uguale < due ? std::nullopt : hexBytes(v.substr(uguale + 1));
            char* fine = nullptr;
            // The position is cut out only when both hex parts were read, which also proves that
            // the colon comes before the equals sign. Otherwise, or with no digits, fine stays
            // null and the check below refuses the option.
            const std::string cifre = lid && dati ? v.substr(due + 1, uguale - due - 1) : std::string();
            const long pos = cifre.empty() ? 0 : std::strtol(cifre.c_str(), &fine, 10);
            if (!lid || lid->size() != 1 || !dati || !fine || *fine || pos < 1) {
                std::fprintf(stderr, "gasecu-sim: bad --block %s\n", v.c_str());
                usage(stderr);
                return 2;
            }
            // The option counts bytes from 1 and impostoByte from 0: C8:12=0080 stores 00 80 from
            // index 11 of block C8.
            byteBlocchi.push_back({(*lid)[0], std::size_t(pos - 1), *dati, v});
        } else if (a == "--dump-flash" && i + 1 < argc) {
            dumpFile = argv[++i];
        } else if (a == "--answer" && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto eq = v.find('=');
            const auto req = eq == std::string::npos ? std::nullopt : hexBytes(v.substr(0, eq));
            const auto reply = eq == std::string::npos ? std::nullopt : hexBytes(v.substr(eq + 1));
            if (!req || !reply) {
                std::fprintf(stderr, "gasecu-sim: bad --answer %s\n", argv[i]);
                usage(stderr);
                return 2;
            }
            answers.push_back({*req, 0, *reply});
        } else if (a == "--pending" && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto due = v.find(':');
            Pendente p;
            // The bytes before the colon must be whole pairs: in 3301:2 the colon is at 4, giving
            // 33 and 01. The loop stops at the first pair that strtol does not read to its end.
            bool buono = due != std::string::npos && due > 0 && due % 2 == 0;
            for (std::size_t k = 0; buono && k < due; k += 2) {
                char* fine = nullptr;
                const std::string cifre = v.substr(k, 2);
                const long b = std::strtol(cifre.c_str(), &fine, 16);
                buono = fine && !*fine;
                p.inizio.push_back(std::uint8_t(b));
            }
            char* fine = nullptr;
            if (buono)
                p.volte = int(std::strtol(v.c_str() + due + 1, &fine, 10));
            // An empty count reads as 0 and is refused along with negative ones, so each entry
            // kept asks for at least one pending answer.
            if (!buono || !fine || *fine || p.volte <= 0) {
                std::fprintf(stderr, "gasecu-sim: bad --pending %s\n", v.c_str());
                usage(stderr);
                return 2;
            }
            pendenti.push_back(p);
        } else if (a == "--trace") {
            traceOn = true;
        } else if (a == "--parent" && i + 1 < argc) {
            char* end = nullptr;
            parent = std::strtol(argv[++i], &end, 10);
            // Zero and negative numbers are refused because kill takes them as process groups,
            // which would make the later check on the parent meaningless.
            if (!end || *end || parent <= 0) {
                std::fprintf(stderr, "gasecu-sim: bad --parent %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            listModels(stdout);
            return 0;
        } else if (a == "--version" || a == "-v") {
            std::puts("gasecu-sim " GASECU_VERSION_TEXT);
            return 0;
        } else {
            std::fprintf(stderr, "gasecu-sim: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }

    // Without --model, or with an empty one, the first entry of the table is used, C31MY07.
    const EcuModel* tipo = model.empty() ? (EcuModels().empty() ? nullptr : &EcuModels().front()) : FindEcuModel(model);
    if (!tipo) {
        std::fprintf(stderr, "gasecu-sim: unknown ECU model %s\n", model.c_str());
        listModels(stderr);
        return 2;
    }
    auto ecu = std::make_unique<SimEcu>();
    InstallModel(*ecu, *tipo);
    // No break crosses a pseudo-terminal: the ECU cannot wait for a wake-up pattern.
    ecu->requireWakeup = false;
    CentralinaDimostrativa centralina(*ecu, *tipo, avvio);
    centralina.vivo.stato.grezziFissi = grezzi;
    // Applied in command-line order, so where two options set the same byte the later one wins.
    // The first that does not fit ends the program before a terminal is opened.
    for (const ByteBlocco& b : byteBlocchi)
        if (!centralina.memoria.impostoByte(b.lid, b.pos, b.dati)) {
            std::fprintf(stderr, "gasecu-sim: --block %s: no such block, or bytes past its end\n", b.testo.c_str());
            return 2;
        }
    centralina.flash->overrides = answers;
    if (!pendenti.empty()) {
        // A watcher already installed is kept and called first, since assigning a new one would
        // otherwise drop it. The lambda owns its copy of the list and is mutable so that it can
        // mark entries as used. The raw pointer holds because the ECU itself keeps this watcher.
        ecu->requestWatcher = [e = ecu.get(), prima = ecu->requestWatcher, pendenti](const gasecu::Bytes& d) mutable {
            if (prima)
                prima(d);
            // Only the start has to match, so 3301 also fits a longer request. The loop does not
            // stop at a match: two entries that fit the same request are both used up by it.
            for (Pendente& p : pendenti)
                if (!p.fatto && d.size() >= p.inizio.size() && std::equal(p.inizio.begin(), p.inizio.end(), d.begin())) {
                    p.fatto = true;
                    e->queueFault(Fault(Fault::Pending, 0, 1000, {}, p.volte));
                }
        };
    }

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
    // Signals must be blocked to arrive through the descriptor; otherwise their default action
    // would end the process before the image is written. This is done before the path is printed,
    // so a parent that signals as soon as it has read the line still gets an orderly end.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int sigfd = ::signalfd(-1, &mask, SFD_CLOEXEC);
    // Writing the trace to a pipe whose reader has gone then fails with an error instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", pty->slavePath.c_str());
    // Output to a pipe is held back in a buffer, so without the flush a parent waiting for the
    // path would not get it while the loop runs.
    std::fflush(stdout);

    const bool watchStdin = stdinTiesToParent();
    {
        // The inner block destroys the server before closePtyMaster closes the terminal it works
        // on.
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
                // The zero timeout keeps this look at stdin from delaying the ECU's answers. A
                // hang-up is reported even with data still unread, so the end is taken from read
                // alone.
                if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLIN))) {
                    // Whatever the parent sends is thrown away, up to 256 bytes a round, until
                    // read returns 0 at the end of the stream or fails.
                    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                    if (n <= 0)
                        break; // the parent closed our stdin or died
                }
            }
            if (parent > 0 && server.nowMicros() >= nextParentCheck) {
                // The first check comes in the first round, the next ones at least 250 ms apart,
                // so that not each round costs a system call.
                nextParentCheck = server.nowMicros() + 250'000;
                // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH
                // means it is gone: a parent that runs as another user gives EPERM and is still
                // there.
                if (::kill(static_cast<pid_t>(parent), 0) != 0 && errno == ESRCH)
                    break;
            }
        }
    }
    closePtyMaster(*pty);
    // A signal, the end of stdin and the loss of the parent all lead here, so the image holds the
    // flash as it stood when serving stopped.
    if (!dumpFile.empty()) {
        std::string dumpError;
        if (!centralina.scrivoImmagineFlash(dumpFile, &dumpError)) {
            std::fprintf(stderr, "gasecu-sim: %s\n", dumpError.c_str());
            return 1;
        }
    }
    return 0;
}
