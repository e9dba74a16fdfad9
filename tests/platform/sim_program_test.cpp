// The gasecu-sim program, started as the run script starts it.
#include "platform/qt_platform.h"
#include "qt_app.h"
#include "sim/sim_ecu.h"

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace gasecu;

namespace {

// The program is looked for beside the running test executable, whose real path /proc/self/exe
// gives, so the folder the tests are started from does not matter.
QString simProgram()
{
    return QString::fromStdString((std::filesystem::read_symlink("/proc/self/exe").parent_path() / "gasecu-sim").native());
}

// One run of the program for the length of a scope. Its first line of standard output is taken as
// the path of its terminal; path stays empty if it does not start or prints nothing in time, so
// tests check path before opening a port.
struct RunningSim {
    QProcess proc;
    QString path;
    explicit RunningSim(const QStringList& args = {})
    {
        qtApp();
        proc.start(simProgram(), args);
        // Both waits work without the Qt loop, up to 5 s each. The second also ends early when the
        // program exits, as it does on a bad option.
        if (proc.waitForStarted(5000) && proc.waitForReadyRead(5000))
            path = QString::fromLocal8Bit(proc.readLine()).trimmed();
    }
    // A failed ASSERT leaves the test with the program still running: it is ended and waited for
    // before proc goes.
    ~RunningSim()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
};

// Sends a request and gathers what comes back through the receive handler. The line echoes what is
// sent, so want counts the request's own bytes too. If time runs out the bytes so far are
// returned, and the caller's comparison fails on them.
Bytes exchange(SerialPort& port, const Bytes& request, std::size_t want)
{
    Bytes got;
    port.setReceiveThreshold(1);
    port.setReceiveHandler([&] {
        auto b = port.readAll();
        got.insert(got.end(), b.begin(), b.end());
    });
    port.write(request);
    processUntil([&] { return got.size() >= want; });
    // No receive event may follow the return: the handler writes into got, which is local.
    port.setReceiveThreshold(0);
    return got;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(SimProgram, EchoesAndAnswersOnItsTerminalAndEndsWithItsParentsInput)
{
    RunningSim sim({"--trace"});
    ASSERT_TRUE(sim.path.startsWith("/dev/")) << sim.path.toStdString();
    auto port = createQtSerialPort();
    port->setBaudRate(10400);
    ASSERT_TRUE(port->open(sim.path.toStdString())) << port->errorText();

    // No break reaches it over a terminal: StartCommunication is answered at once.
    const Bytes start = sim::makeFrame(0x91, 0xF1, {0x81});
    // Echo 81 91 F1 81 84, then 83 F1 91 C1 EF 8F 44: 5 + 7 = 12 bytes. The first byte is 0x80
    // plus the data length, the last the sum's low byte (0x284 gives 84).
    const Bytes want = concat(start, sim::makeFrame(0xF1, 0x91, {0xC1, 0xEF, 0x8F}));
    EXPECT_EQ(exchange(*port, start, want.size()), want);

    // The tester reopens the port to change rate; the simulator keeps serving.
    port->close();
    ASSERT_TRUE(port->open(sim.path.toStdString()));
    const Bytes tp = sim::makeFrame(0x91, 0xF1, {0x3E});
    // The program carries three sample fault codes: TesterPresent reports their count.
    const Bytes wantTp = concat(tp, sim::makeFrame(0xF1, 0x91, {0x7E, 0x03}));
    EXPECT_EQ(exchange(*port, tp, wantTp.size()), wantTp);

    // The end of its standard input is the only signal to stop given here; the exit checks below
    // tell a program that ended by itself from one that was killed.
    sim.proc.closeWriteChannel();
    ASSERT_TRUE(sim.proc.waitForFinished(5000));
    EXPECT_EQ(sim.proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.proc.exitCode(), 0);
    const QString trace = QString::fromLatin1(sim.proc.readAllStandardError());
    EXPECT_TRUE(trace.contains("< 81 91 F1 81 84")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("> 83 F1 91 C1 EF 8F 44")) << trace.toStdString();
}

TEST(SimProgram, EndsOnTerminateAndWhenItsParentIsGone)
{
    {
        RunningSim sim;
        ASSERT_FALSE(sim.path.isEmpty());
        // SIGTERM: unless the program handles it, the exit would count as a crash, not as
        // NormalExit.
        sim.proc.terminate();
        ASSERT_TRUE(sim.proc.waitForFinished(5000));
        EXPECT_EQ(sim.proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sim.proc.exitCode(), 0);
    }
    {
        // A parent that has already ended.
        QProcess gone;
        gone.start("true");
        ASSERT_TRUE(gone.waitForFinished(5000));
        // QProcess gives 0 as the id once its process has finished; 999999 is then passed as the
        // parent.
        RunningSim sim({"--parent", QString::number(gone.processId() > 0 ? gone.processId() : 999999)});
        ASSERT_FALSE(sim.path.isEmpty());
        // Its input is still open, so the end has to come from the missing parent.
        EXPECT_TRUE(sim.proc.waitForFinished(5000));
        EXPECT_EQ(sim.proc.exitCode(), 0);
    }
    for (const QStringList& bad : {QStringList{"--bogus"}, QStringList{"--model", "NOSUCH"}}) {
        RunningSim sim(bad);
        // The constructor's waits may already have seen the exit, and waitForFinished returns
        // false for a process no longer running; hence the state is tested first.
        EXPECT_TRUE(sim.proc.state() == QProcess::NotRunning || sim.proc.waitForFinished(5000));
        EXPECT_TRUE(sim.path.isEmpty());
        EXPECT_EQ(sim.proc.exitCode(), 2);
    }
}

TEST(SimProgram, ServesTheModelItIsAskedFor)
{
    RunningSim sim({"--model", "41260001"});
    ASSERT_FALSE(sim.path.isEmpty());
    auto port = createQtSerialPort();
    port->setBaudRate(10400);
    ASSERT_TRUE(port->open(sim.path.toStdString()));
    const Bytes start = sim::makeFrame(0x91, 0xF1, {0x81});
    ASSERT_EQ(exchange(*port, start, start.size() + 7).size(), start.size() + 7);
    const Bytes ident = sim::makeFrame(0x91, 0xF1, {0x1A, 0x80});
    // Echo, then 0x80 + 100, F1 91, 100 data bytes and the sum.
    const Bytes got = exchange(*port, ident, ident.size() + 104);
    ASSERT_EQ(got.size(), ident.size() + 104);
    EXPECT_EQ(got[ident.size()], 0x80 + 100);
    // After the 6 echoed bytes come three header bytes, so index 9 is the first data byte: 0x1A +
    // 0x40, the positive answer.
    EXPECT_EQ(got[ident.size() + 3], 0x5A);
    // The ECU code is in the reply.
    EXPECT_NE(std::search(got.begin(), got.end(), std::begin("41260001"), std::end("41260001") - 1), got.end());
}

// A tuning page's parameter write is kept and read back, not refused by the
// programming services that also answer 0x3B.
TEST(SimProgram, KeepsParameterWritesAndReadsThemBack)
{
    RunningSim sim;
    ASSERT_TRUE(sim.path.startsWith("/dev/")) << sim.path.toStdString();
    auto port = createQtSerialPort();
    port->setBaudRate(10400);
    ASSERT_TRUE(port->open(sim.path.toStdString())) << port->errorText();
    const Bytes start = sim::makeFrame(0x91, 0xF1, {0x81});
    // Only opens the session: 5 echoed bytes and a 7-byte answer, 2 * 5 + 2 = 12.
    exchange(*port, start, 2 * start.size() + 2);

    const Bytes dati{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
    const Bytes scrivo = sim::makeFrame(0x91, 0xF1, concat({0x3B, 0xCC}, dati));
    const Bytes ack = sim::makeFrame(0xF1, 0x91, {0x7B, 0xCC});
    EXPECT_EQ(exchange(*port, scrivo, scrivo.size() + ack.size()), concat(scrivo, ack));
    const Bytes leggo = sim::makeFrame(0x91, 0xF1, {0x21, 0xCC});
    const Bytes letto = sim::makeFrame(0xF1, 0x91, concat({0x61, 0xCC}, dati));
    // The read is 6 bytes and its answer 3 + 13 + 1 = 17: the 11 bytes written must come back
    // unchanged behind 61 CC.
    EXPECT_EQ(exchange(*port, leggo, leggo.size() + letto.size()), concat(leggo, letto));
}
