// The real serial port, driven through a pseudo-terminal pair.
#include "platform/qt_platform.h"
#include "qt_app.h"
#include "sim/pty_port.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <fcntl.h>
#include <poll.h>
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

// Replies that arrive in several pieces, as from USB cables, over many
// exchanges: every reply reaches the receive handler whole, whether the
// program waits on receive events or busy-waits on the port.
TEST_F(PtyPair, RepliesSplitInPiecesAreNeverLost)
{
    ASSERT_TRUE(port->open(pty.slavePath));
    constexpr int scambi = 20000;
    constexpr std::size_t lunghezzaRisposta = 8;
    std::atomic<bool> fine{false};
    std::thread centralina([&] {
        unsigned seme = 12345;
        std::size_t ricevuti = 0;
        while (!fine) {
            pollfd p{pty.fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t buf[64];
            const ssize_t n = ::read(pty.fd, buf, sizeof buf);
            if (n <= 0)
                continue;
            ricevuti += static_cast<std::size_t>(n);
            for (; ricevuti >= 2; ricevuti -= 2) {
                std::uint8_t risposta[lunghezzaRisposta] = {0x86, 0xF1, 0x91, 0x7E, 1, 2, 3, 0x5A};
                std::size_t inviati = 0;
                while (inviati < lunghezzaRisposta) {
                    seme = seme * 1103515245u + 12345u;
                    const std::size_t pezzo = std::min<std::size_t>(1 + (seme >> 16) % 3, lunghezzaRisposta - inviati);
                    if (::write(pty.fd, risposta + inviati, pezzo) > 0)
                        inviati += pezzo;
                    if ((seme >> 20) % 2)
                        std::this_thread::sleep_for(std::chrono::microseconds((seme >> 8) % 300));
                }
            }
        }
    });

    std::size_t arrivati = 0;
    port->setReceiveHandler([&] { arrivati += port->readAll().size(); });
    port->setReceiveThreshold(1);
    int persi = 0;
    for (int i = 0; i < scambi && persi < 5; ++i) {
        const std::size_t atteso = arrivati + lunghezzaRisposta;
        if (!port->write({0x3E, static_cast<std::uint8_t>(i)})) {
            ADD_FAILURE() << "write " << i << ": " << port->errorText();
            break;
        }
        if (i % 7 == 0) {
            // The busy wait of an initialisation: the loop does not run.
            QElapsedTimer t;
            t.start();
            while (arrivati + port->bytesAvailable() < atteso && t.elapsed() < 500) {
            }
            arrivati += port->readAll().size();
        }
        if (!processUntil([&] { return arrivati >= atteso; }, 500)) {
            ++persi;
            arrivati = atteso; // go on counting from the next exchange
        }
    }
    fine = true;
    centralina.join();
    EXPECT_EQ(persi, 0);
    EXPECT_TRUE(port->isOpen()) << port->errorText();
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
