// The real serial port, driven through a pseudo-terminal pair.
#include "platform/qt_platform.h"
#include "qt_app.h"
#include "sim/pty_port.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace gasecu;

namespace {

class PtyPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtApp();
        std::string error;
        auto p = sim::openPtyMaster(&error);
        ASSERT_TRUE(p) << error;
        pty = *p;
        port = createQtSerialPort();
    }
    void TearDown() override
    {
        port.reset();
        sim::closePtyMaster(pty);
    }
    // What the far end receives within maxMs.
    Bytes farRead(std::size_t want, int maxMs = 3000)
    {
        Bytes got;
        QElapsedTimer t;
        t.start();
        while (got.size() < want && t.elapsed() < maxMs) {
            pollfd p{pty.fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                std::uint8_t buf[512];
                const ssize_t n = ::read(pty.fd, buf, sizeof buf);
                if (n > 0)
                    got.insert(got.end(), buf, buf + n);
            }
        }
        return got;
    }
    void farWrite(const Bytes& b) { ASSERT_EQ(::write(pty.fd, b.data(), b.size()), ssize_t(b.size())); }

    sim::PtyMaster pty;
    std::unique_ptr<SerialPort> port;
};

Bytes everyByte()
{
    Bytes b;
    for (int i = 0; i < 256; ++i)
        b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

} // namespace

TEST_F(PtyPair, EveryByteValueCrossesBothWaysAt10400Baud)
{
    ASSERT_TRUE(port->setBaudRate(9600));
    ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
    EXPECT_EQ(sim::ptyBaudRate(pty.fd), 9600);
    ASSERT_TRUE(port->setBaudRate(10400)) << port->errorText();
    EXPECT_EQ(port->baudRate(), 10400);
    EXPECT_EQ(sim::ptyBaudRate(pty.fd), 10400);

    ASSERT_TRUE(port->write(everyByte()));
    EXPECT_EQ(farRead(256), everyByte());

    // During a busy wait nothing runs the Qt loop: reading must still see the input.
    farWrite(everyByte());
    QElapsedTimer t;
    t.start();
    while (port->bytesAvailable() < 256 && t.elapsed() < 3000) {
    }
    EXPECT_EQ(port->readAll(), everyByte());
    EXPECT_EQ(port->bytesAvailable(), 0u);
}

TEST_F(PtyPair, ReceiveEventComesFromTheLoopOnlyWhenAsked)
{
    ASSERT_TRUE(port->open(pty.slavePath));
    int events = 0;
    Bytes got;
    port->setReceiveHandler([&] {
        ++events;
        auto b = port->readAll();
        got.insert(got.end(), b.begin(), b.end());
    });

    port->setReceiveThreshold(0);
    farWrite({0x11, 0x22});
    QElapsedTimer t;
    t.start();
    while (port->bytesAvailable() < 2 && t.elapsed() < 3000) {
    }
    processUntil([] { return false; }, 30);
    EXPECT_EQ(events, 0);
    port->clearInput();
    EXPECT_EQ(port->bytesAvailable(), 0u);

    port->setReceiveThreshold(1);
    farWrite({0x83, 0xF1, 0x91});
    EXPECT_TRUE(processUntil([&] { return got.size() >= 3; }));
    EXPECT_EQ(got, (Bytes{0x83, 0xF1, 0x91}));
    EXPECT_GE(events, 1);
}

TEST_F(PtyPair, BreakReopenAndBadNames)
{
    ASSERT_TRUE(port->open(pty.slavePath));
    EXPECT_TRUE(port->setBreak(true)) << port->errorText();
    EXPECT_TRUE(port->setBreak(false)) << port->errorText();
    port->close();
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->write({1}));

    // Reopened at another rate, as the link does after the session start.
    ASSERT_TRUE(port->setBaudRate(19200));
    ASSERT_TRUE(port->open(pty.slavePath));
    EXPECT_EQ(sim::ptyBaudRate(pty.fd), 19200);
    ASSERT_TRUE(port->write({0x42}));
    EXPECT_EQ(farRead(1), Bytes{0x42});

    auto other = createQtSerialPort();
    EXPECT_FALSE(other->open("LPT1"));
    EXPECT_FALSE(other->errorText().empty());
    EXPECT_FALSE(other->open("/dev/no-such-port"));
    EXPECT_FALSE(other->errorText().empty());
}

// The port's lock file for the pseudo-terminal, wherever Qt keeps it.
std::string LockFile(const std::string& device)
{
    std::string nome = device.substr(std::string("/dev/").size());
    std::replace(nome.begin(), nome.end(), '/', '_');
    for (const char* cartella : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
                                 "/var/lock/lockdev", "/run/lock"}) {
        const std::string f = std::string(cartella) + "/LCK.." + nome;
        if (::access(f.c_str(), F_OK) == 0)
            return f;
    }
    return {};
}

// Closed and opened again in one pass of the loop, as every initialisation
// attempt does, the port keeps its device and lock: nothing is written to the
// disk. Once the loop turns, a closed port gives the device up.
TEST_F(PtyPair, ReopenInOnePassKeepsTheLockAndAClosedPortGivesItUp)
{
    ASSERT_TRUE(port->setBaudRate(19200));
    ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
    const std::string lock = LockFile(pty.slavePath);
    ASSERT_FALSE(lock.empty()) << "no lock file for " << pty.slavePath;
    const int avvisi = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(avvisi, 0);
    ASSERT_GE(::inotify_add_watch(avvisi, lock.substr(0, lock.rfind('/')).c_str(), IN_CREATE | IN_DELETE | IN_CLOSE_WRITE),
              0);
    farWrite({0x55, 0x66}); // left waiting: a reopen drops it
    ASSERT_TRUE(processUntil([&] { return port->bytesAvailable() >= 2; }));
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        port->close();
        EXPECT_FALSE(port->isOpen());
        EXPECT_FALSE(port->write({1}));
        ASSERT_TRUE(port->setBaudRate(tentativo == 2 ? 10400 : 19200));
        ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
        EXPECT_EQ(port->bytesAvailable(), 0u) << "what waited before the reopen is dropped";
    }
    EXPECT_EQ(sim::ptyBaudRate(pty.fd), 10400);
    ASSERT_TRUE(port->write({0x42}));
    EXPECT_EQ(farRead(1), Bytes{0x42});
    std::string toccati;
    alignas(inotify_event) char eventi[4096];
    for (ssize_t n = ::read(avvisi, eventi, sizeof eventi); n > 0; n = ::read(avvisi, eventi, sizeof eventi))
        for (char* p = eventi; p < eventi + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len && lock.substr(lock.rfind('/') + 1) == e->name)
                toccati += " " + std::to_string(e->mask);
            p += sizeof(inotify_event) + e->len;
        }
    ::close(avvisi);
    EXPECT_EQ(toccati, "") << "the lock file was written or removed";

    port->close();
    EXPECT_TRUE(processUntil([&] { return ::access(lock.c_str(), F_OK) != 0; })) << "the closed port still holds "
                                                                                  << lock;
    auto other = createQtSerialPort();
    EXPECT_TRUE(other->open(pty.slavePath)) << other->errorText();
}

// The wake-up pattern runs on the port's own thread: the loop goes on, the
// port sends nothing of its own meanwhile, and its end comes from the loop.
// Closed during the pattern, the port stops it and never tells its end.
TEST_F(PtyPair, WakeUpPatternLeavesTheLoopRunning)
{
    ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
    std::vector<std::string> ordine;
    bool esito = false;
    QElapsedTimer t;
    t.start();
    qint64 durata = -1;
    ASSERT_TRUE(port->startWakeUp(27027, 27027, [&](bool ok) {
        ordine.push_back("end");
        esito = ok;
        durata = t.nsecsElapsed();
    }));
    EXPECT_TRUE(port->wakeUpRunning());
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ordine.push_back("loop"); }, Qt::QueuedConnection);
    EXPECT_FALSE(port->write({0x01}));
    EXPECT_FALSE(port->setBreak(true));
    EXPECT_FALSE(port->startWakeUp(27027, 27027, [](bool) {}));
    ASSERT_TRUE(processUntil([&] { return !ordine.empty() && ordine.back() == "end"; }));
    EXPECT_EQ(ordine, (std::vector<std::string>{"loop", "end"}));
    EXPECT_TRUE(esito);
    EXPECT_GE(durata, 2 * 27027 * 1000LL) << "the line's two units, at the least";
    EXPECT_FALSE(port->wakeUpRunning());
    ASSERT_TRUE(port->write({0x81}));
    EXPECT_EQ(farRead(1), Bytes{0x81});

    bool detto = false;
    ASSERT_TRUE(port->startWakeUp(27027, 27027, [&](bool) { detto = true; }));
    port->close();
    EXPECT_FALSE(port->wakeUpRunning());
    processUntil([] { return false; }, 100);
    EXPECT_FALSE(detto);
    ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
    ASSERT_TRUE(port->write({0x3E}));
    EXPECT_EQ(farRead(1), Bytes{0x3E});
}

// A wake-up stopped by a close has told its end to the loop by the time the
// close returns; a new one started before the loop runs it must end by its own
// pattern alone: the stopped one's end neither ends it early nor gives it its
// failure, and the stopped one's caller is never told.
TEST_F(PtyPair, AStoppedWakeUpsEndNeverCountsAsTheNextOnes)
{
    ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
    int primo = 0;
    ASSERT_TRUE(port->startWakeUp(27027, 27027, [&](bool) { ++primo; }));
    port->close(); // the pattern is cut in its low unit: its end is queued, failed
    ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
    std::vector<bool> esiti;
    QElapsedTimer t;
    t.start();
    qint64 durata = -1;
    ASSERT_TRUE(port->startWakeUp(27027, 27027, [&](bool ok) {
        esiti.push_back(ok);
        durata = t.nsecsElapsed();
    }));
    ASSERT_TRUE(processUntil([&] { return !esiti.empty(); }));
    EXPECT_EQ(esiti, std::vector<bool>{true});
    EXPECT_GE(durata, 2 * 27027 * 1000LL) << "ended before its own line's two units";
    EXPECT_FALSE(port->wakeUpRunning());
    // what is queued after it changes nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(esiti.size(), 1u);
    EXPECT_EQ(primo, 0);
    ASSERT_TRUE(port->write({0x81}));
    EXPECT_EQ(farRead(1), Bytes{0x81});
}

// A reply in pieces, as from USB cables, each piece timed against the reader:
// it is already waiting in the system when it is taken, by one turn of the
// loop ("L") or by the busy wait of an initialisation ("B"), often with the
// previous piece's receive event still to run. Reading the port from inside
// the receive event, ahead of Qt's own read notice, leaves that notice finding
// nothing, which switches the port's reading off: the port then has to be
// reopened, and on a real cable what is in flight meanwhile is lost. Every
// reply must reach the receive handler whole, with the port never reopened.
TEST_F(PtyPair, RepliesSplitInPiecesAreNeverLost)
{
    const Bytes risposta{0x86, 0xF1, 0x91, 0x7E, 1, 2, 3, 0x5A};
    const struct {
        const char* presa; // how each piece is taken
        std::vector<std::size_t> pezzi;
    } casi[] = {
        {"LLB", {3, 3, 2}},
        {"BLB", {3, 3, 2}},
        {"LBLBLBLB", {1, 1, 1, 1, 1, 1, 1, 1}},
        {"LLLLLLLB", {1, 1, 1, 1, 1, 1, 1, 1}},
        {"LL", {1, 7}},
        {"BB", {4, 4}},
    };
    // Until the system holds n bytes for the port to read, without taking them.
    auto inAttesa = [this](std::size_t n) {
        QElapsedTimer t;
        t.start();
        int c = 0;
        while (::ioctl(pty.slaveFd, FIONREAD, &c) == 0 && std::size_t(c) < n && t.elapsed() < 3000) {
        }
        return std::size_t(c) >= n;
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.presa);
        ASSERT_TRUE(port->open(pty.slavePath)) << port->errorText();
        // The port closing its device means it had to be reopened: its reading had stopped.
        const int avvisi = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(avvisi, 0);
        ASSERT_GE(::inotify_add_watch(avvisi, pty.slavePath.c_str(), IN_CLOSE), 0);
        Bytes arrivati;
        port->setReceiveHandler([&] {
            const Bytes b = port->readAll();
            arrivati.insert(arrivati.end(), b.begin(), b.end());
        });
        port->setReceiveThreshold(1);
        Bytes attesi;
        for (int scambio = 0; scambio < 5; ++scambio) {
            ASSERT_TRUE(port->write({0x3E, static_cast<std::uint8_t>(scambio)})) << port->errorText();
            ASSERT_EQ(farRead(2), (Bytes{0x3E, static_cast<std::uint8_t>(scambio)}));
            std::size_t inviati = 0;
            for (std::size_t k = 0; k < c.pezzi.size(); ++k) {
                const std::size_t n = c.pezzi[k];
                farWrite(Bytes(risposta.begin() + inviati, risposta.begin() + inviati + n));
                inviati += n;
                ASSERT_TRUE(inAttesa(n));
                if (c.presa[k] == 'B')
                    port->bytesAvailable(); // the loop does not run: the busy wait takes the piece
                else
                    QCoreApplication::processEvents();
            }
            attesi.insert(attesi.end(), risposta.begin(), risposta.end());
            EXPECT_TRUE(processUntil([&] { return arrivati.size() >= attesi.size(); }, 500)) << "exchange " << scambio;
            EXPECT_EQ(arrivati, attesi) << "exchange " << scambio;
            if (arrivati != attesi)
                break;
        }
        EXPECT_TRUE(port->isOpen()) << port->errorText();
        alignas(inotify_event) char eventi[4096];
        EXPECT_LE(::read(avvisi, eventi, sizeof eventi), 0) << "the port was reopened";
        ::close(avvisi);
        port->close();
    }
}

TEST(SerialPortName, ComNumbersAndPaths)
{
    const struct {
        const char* porta;
        const char* path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"}, {"com3", "/dev/ttyS2"}, {"COM12", "/dev/ttyS11"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/4", "/dev/pts/4"}, {"COM0", ""}, {"COM", ""}, {"COMx", ""}, {"ttyS0", ""}, {"", ""},
        {"COM1 ", ""}, {"dev/ttyS0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialDevicePath(c.porta), c.path) << c.porta;
}
