/*
 * Measures how long a list of requests takes when a plain poll, read and write loop sends them, so
 * that a program's own time can be told from the line's. MisuroPavimento opens a pseudo-terminal,
 * starts one of three answering sides on the master, runs tester on the slave path, then stops the
 * answering side before closing the master. Both ends read the clock of TempiScambi::adesso.
 * StampoPavimenti sets the resulting figures beside the program's.
 */
#include "bench/support/pty_floor.h"

#include "sim/pty_port.h"
#include "sim/pty_server.h"
#include "sim/sim_ecu.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace gasecu::bench {

namespace {

// B0 marks a rate outside this list. MisuroPavimento tests for it before starting anything, so
// tester never sets it on a port, where it would mean hang up.
speed_t velocita(int baud)
{
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// Sleeps to just before the deadline, then spins: as the program's own busy wait.
void attendoFino(std::int64_t ns)
{
    // A sleep may overrun, so it stops 0.5 ms short and the clock is read again: with 3 ms left it
    // sleeps about 2.5 ms and spins through the rest. A deadline already past returns at once.
    for (;;) {
        const std::int64_t resto = ns - TempiScambi::adesso();
        if (resto <= 0)
            return;
        if (resto > 500'000)
            std::this_thread::sleep_for(std::chrono::nanoseconds(resto - 500'000));
    }
}

std::unique_ptr<sim::SimEcu> ecuCheRisponde(const std::function<Bytes(const Bytes&)>& risposta, double ritardoMs)
{
    auto ecu = std::make_unique<sim::SimEcu>();
    ecu->requireWakeup = false;
    // In its session from the start and for good: the replies are all it models.
    ecu->awake = true;
    ecu->sessionTimeoutMs = 1e12;
    ecu->responseDelayMs = ritardoMs;
    // The hook holds its own copy of risposta and always returns a value, even for an empty reply.
    ecu->primaDeiServizi = [risposta](sim::SimEcu&, const Bytes& r) -> std::optional<Bytes> { return risposta(r); };
    return ecu;
}

// The bare tester: each request written whole, then poll and read until the
// echo and the whole reply are in.
double tester(const std::string& porta, const std::vector<PassoPavimento>& passi, int baud, TempiScambi& tempi)
{
    // O_NOCTTY keeps the slave from becoming the process's controlling terminal. With O_NONBLOCK
    // the waiting is left to poll, and a read that finds nothing gives EAGAIN.
    const int fd = ::open(porta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    // Raw mode stops the terminal layer from echoing or translating bytes, which would spoil the
    // count of echo and reply. CLOCAL ignores the modem lines and CREAD enables reception.
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetspeed(&t, velocita(baud));
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);

    // The clock starts only after the port is set up and flushed, so that work is not in the
    // result.
    tempi.azzero();
    const std::int64_t inizio = TempiScambi::adesso();
    std::int64_t riferimento = inizio;
    bool ok = true;
    for (const PassoPavimento& p : passi) {
        // riferimento is the start for the first step and the last read for the later ones. A
        // pause of 0.055 s puts the write 55,000,000 ns after it; time already spent since then
        // counts towards the pause.
        attendoFino(riferimento + std::int64_t(p.pausa * 1e9));
        const Bytes trama = sim::makeFrame(0x91, 0xF1, p.richiesta);
        if (::write(fd, trama.data(), trama.size()) != ssize_t(trama.size())) {
            ok = false;
            break;
        }
        tempi.scritto(trama.size());
        Bytes letti;
        std::size_t attesi = trama.size() + 4; // the echo, then at least a reply's header and sum
        while (letti.size() < attesi) {
            pollfd f{fd, POLLIN, 0};
            // Two seconds without a byte, or an error from poll, fail the whole run.
            if (::poll(&f, 1, 2000) <= 0) {
                ok = false;
                break;
            }
            std::uint8_t buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            riferimento = TempiScambi::adesso();
            tempi.letto(std::size_t(n));
            letti.insert(letti.end(), buf, buf + n);
            // The echo fills the first trama.size() bytes, so the next one is the reply's first,
            // whose low seven bits give its data length. With a 7-byte request and a first reply
            // byte of 0x85, attesi goes from 11 to 7 + 5 + 4 = 16.
            if (letti.size() > trama.size())
                attesi = trama.size() + (letti[trama.size()] & 0x7Fu) + 4u;
        }
        if (!ok)
            break;
    }
    ::close(fd);
    // Ends at the last read, so closing the port is not counted. An empty list of steps gives 0,
    // not -1.
    return ok ? double(riferimento - inizio) / 1e9 : -1;
}

// The bare ECU side: the echo at once, each reply byte written alone when it is due.
void servitoreNudo(int fd, const std::function<Bytes(const Bytes&)>& risposta, int baud, double ritardoMs,
                   const std::atomic<bool>& fine)
{
    // Ten bits a byte, rounded to the nearest microsecond: at 9600 baud 1042 us, so 1,042,000 ns.
    const std::int64_t byteNs = (10'000'000LL + baud / 2) / baud * 1000; // as the simulated ECU rounds it
    Bytes rx;
    while (!fine) {
        // The short timeout lets the loop see fine within about 5 ms when the line is quiet.
        pollfd f{fd, POLLIN, 0};
        if (::poll(&f, 1, 5) <= 0)
            continue;
        std::uint8_t buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        // Taken before the echo is written, so the time the echo takes does not lengthen the ECU's
        // delay.
        const std::int64_t letto = TempiScambi::adesso();
        if (::write(fd, buf, std::size_t(n)) != n)
            return;
        rx.insert(rx.end(), buf, buf + n);
        // A request may come in pieces, so rx gathers them until the frame is whole: three header
        // bytes, the data and a sum. A first byte of 0x83 asks for 7 bytes, with the data at
        // positions 3 to 5.
        if (rx.empty() || rx.size() < (rx[0] & 0x7Fu) + 4u)
            continue;
        const Bytes dati(rx.begin() + 3, rx.begin() + 3 + (rx[0] & 0x7F));
        rx.clear();
        const Bytes trama = sim::makeFrame(0xF1, 0x91, risposta(dati));
        std::int64_t dovuto = letto + std::int64_t(ritardoMs * 1e6);
        for (std::uint8_t b : trama) {
            // Each deadline adds to the previous deadline, not to the moment of the write, so one
            // late byte does not push back the rest. At 9600 baud with a 20 ms delay the first
            // byte is due 21.042 ms after the read, the second at 22.084.
            dovuto += byteNs;
            attendoFino(dovuto);
            if (::write(fd, &b, 1) != 1)
                return;
        }
    }
}

} // namespace

// secondi stays at -1 when there is no pseudo-terminal, the baud rate is not supported, the fork
// fails or the tester gives up.
Pavimento MisuroPavimento(const std::vector<PassoPavimento>& passi, const std::function<Bytes(const Bytes&)>& risposta,
                          int baud, double ritardoMs, Servitore servitore)
{
    Pavimento esito;
    auto pty = sim::openPtyMaster();
    if (!pty || velocita(baud) == B0)
        return esito;
    if (servitore == Servitore::Nudo) {
        std::atomic<bool> fine{false};
        std::thread ecu([&] { servitoreNudo(pty->fd, risposta, baud, ritardoMs, fine); });
        esito.secondi = tester(pty->slavePath, passi, baud, esito.tempi);
        // The thread uses pty->fd and the locals captured by reference, so it has to be joined
        // before the master is closed.
        fine = true;
        ecu.join();
    } else if (servitore == Servitore::SimulatoreFiglio) {
        const pid_t pid = ::fork();
        if (pid < 0)
            return esito;
        if (pid == 0) {
            auto ecu = ecuCheRisponde(risposta, ritardoMs);
            // Built after the fork, because a thread started earlier would not exist in the child.
            sim::PtyServerThread servitore(*ecu, *pty);
            for (;;)
                ::pause();
        }
        esito.secondi = tester(pty->slavePath, passi, baud, esito.tempi);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    } else {
        auto ecu = ecuCheRisponde(risposta, ritardoMs);
        {
            // The inner block ends the server thread's object before ecu, which it refers to, and
            // before the master is closed.
            sim::PtyServerThread servitore(*ecu, *pty);
            esito.secondi = tester(pty->slavePath, passi, baud, esito.tempi);
        }
    }
    sim::closePtyMaster(*pty);
    return esito;
}

void StampoPavimenti(double misurato, const TempiScambi& programma, double atteso, const Pavimento& simulatore,
                     const Pavimento& nudo, double byteMs, double ritardoMs, const std::vector<double>& pause)
{
    // How far a lies above b, in percent: 10.5 against 10.0 gives +5.0.
    auto piu = [](double a, double b) { return 100.0 * (a / b - 1.0); };
    std::printf("floor: a bare tester (poll, read, write; no event loop) on the same exchanges and pauses\n");
    std::printf("  against the simulated ECU's server: %.3f s, %+.1f%% of like for like; the program's figure is %+.1f%% "
                "of it\n",
                simulatore.secondi, piu(simulatore.secondi, atteso), piu(misurato, simulatore.secondi));
    std::printf("  against a bare ECU side writing each byte when it is due: %.3f s, %+.1f%% of like for like (the "
                "pseudo-terminal alone)\n",
                nudo.secondi, piu(nudo.secondi, atteso));
    // The three shares add up to the total by construction. With 10.0 s expected, 10.2 bare, 10.5
    // with the server and 11.0 measured, they are 0.2, 0.3 and 0.5 of 1.0 s.
    std::printf("  so the %+.3f s over like for like are the pseudo-terminal's %+.3f s, the ECU server's %+.3f s and the "
                "program's %+.3f s\n",
                misurato - atteso, nudo.secondi - atteso, simulatore.secondi - nudo.secondi, misurato - simulatore.secondi);
    // All three summaries take out the same byte time, delay and pauses, so their columns can be
    // compared.
    const TempiScambi::Riepilogo p = programma.riepilogo(byteMs, ritardoMs, pause);
    const TempiScambi::Riepilogo s = simulatore.tempi.riepilogo(byteMs, ritardoMs, pause);
    const TempiScambi::Riepilogo n = nudo.tempi.riepilogo(byteMs, ritardoMs, pause);
    std::printf("per exchange, ms (program / bare tester with the ECU's server / bare tester with a bare ECU side), over "
                "%d / %d / %d exchanges:\n",
                p.scambi, s.scambi, n.scambi);
    std::printf("  start to the first request written, over the send interval meant: %.2f / %.2f / %.2f\n", p.avvioMs,
                s.avvioMs, n.avvioMs);
    std::printf("  request written to the reply's first byte read, over the ECU's delay and one byte: %.2f / %.2f / %.2f\n",
                p.primoMs, s.primoMs, n.primoMs);
    std::printf("  request written to the reply's last byte read, over the delay and the reply's bytes: %.2f / %.2f / %.2f\n",
                p.rispostaMs, s.rispostaMs, n.rispostaMs);
    std::printf("  reply's last byte read to the next request written, over the pause meant: %.2f / %.2f / %.2f "
                "(max %.2f / %.2f / %.2f)\n",
                p.giroMs, s.giroMs, n.giroMs, p.giroMaxMs, s.giroMaxMs, n.giroMaxMs);
}

} // namespace gasecu::bench
