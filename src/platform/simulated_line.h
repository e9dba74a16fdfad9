#pragma once
#include "platform/serial_port.h"
#include "platform/virtual_loop.h"

#include <deque>
#include <memory>

namespace gasecu {

// A record of what the tester writes, for comparing two builds of the program
// frame by frame: when GASECU_WIRE_LOG names a folder, every frame and break
// the tester puts on a simulated line is appended, with its virtual time, to
// a file of this process there. Lines of the test runner (the test's name)
// go in between through wireLogLine.
bool wireLogOn();
void wireLogLine(const std::string& line);

// The other end of the simulated K-line (the simulated ECU).
class LinePeer {
public:
    virtual ~LinePeer() = default;
    // A byte the tester sent has fully crossed the wire at the tester's baud rate.
    virtual void onTesterByte(std::uint8_t byte, int baud, std::int64_t atMicros) = 0;
    // The tester pulled the line low (break on) or released it.
    virtual void onTesterBreak(bool on, std::int64_t atMicros) = 0;
};

// An in-process K-line in virtual time. The tester's port echoes every byte
// it sends, as the single-wire line does; bytes take 10 bit times each; bytes
// the peer sends at another baud rate than the tester's arrive garbled.
class SimulatedLine {
public:
    explicit SimulatedLine(VirtualLoop& loop, std::string portName = "COM1");
    ~SimulatedLine();

    // The tester side. Several SerialPort objects may be created over time
    // (the program reopens the port); all talk to this one line.
    std::unique_ptr<SerialPort> createTesterPort();

    void attachPeer(LinePeer* peer) { peer_ = peer; }

    // The peer sends bytes at its baud rate, starting after delayMs
    // (and after whatever the peer is already sending).
    void peerSend(const Bytes& bytes, int baud, double delayMs = 0);

    // Faults on the peer's next bytes.
    void dropPeerBytes(int count) { dropCount_ += count; }
    // Each byte of the peer is lost with this probability (a noisy line),
    // drawn from a seeded sequence so a run repeats.
    void setPeerDropRate(double rate, std::uint32_t seed = 1)
    {
        dropRate_ = rate;
        dropSeed_ = seed;
    }
    void corruptNextPeerByte(std::uint8_t xorMask = 0xFF) { corruptMasks_.push_back(xorMask); }
    // A noisy line both ways: each byte, as the other end gets it, is with
    // this probability dropped, corrupted or delayed (by 1 to 40 ms, the bytes
    // after it too), one of the three in turn by a seeded draw, so a run repeats.
    void setNoise(double rate, std::uint32_t seed = 1)
    {
        noiseRate_ = rate;
        noiseSeed_ = seed;
    }
    int noisyBytes() const { return noisyBytes_; }
    // Makes the port refuse to open as a missing device, or with NoPermission
    // as one the user may not open.
    void setOpenFails(bool fails, SerialPort::Fault fault = SerialPort::Fault::NotFound)
    {
        openFails_ = fails;
        openFault_ = fault;
    }

    struct BreakEvent {
        std::int64_t atMicros;
        bool on;
    };
    struct WireByte {
        std::int64_t atMicros; // when the byte finished crossing the wire
        bool fromTester;
        std::uint8_t byte;
        int baud;
    };
    const std::vector<BreakEvent>& breakEvents() const { return breaks_; }
    const std::vector<WireByte>& wire() const { return wire_; }
    void clearRecords();

    VirtualLoop& loop() { return loop_; }
    static std::int64_t byteMicros(int baud);

private:
    friend class SimulatedPort;
    class SimulatedPort* port_ = nullptr; // the open one, if any
    void portClosed(SimulatedPort* p);
    void testerWrite(SimulatedPort* p, const Bytes& data);
    void testerBreak(bool on);
    void deliverToTester(std::uint8_t b, int baud);

    VirtualLoop& loop_;
    std::string portName_;
    LinePeer* peer_ = nullptr;
    bool openFails_ = false;
    SerialPort::Fault openFault_ = SerialPort::Fault::NotFound;
    bool breakOn_ = false;
    std::int64_t testerBusyUntil_ = 0;
    std::int64_t peerBusyUntil_ = 0;
    int dropCount_ = 0;
    double dropRate_ = 0;
    std::uint32_t dropSeed_ = 1;
    std::deque<std::uint8_t> corruptMasks_;
    double noiseRate_ = 0;
    std::uint32_t noiseSeed_ = 1;
    int noisyBytes_ = 0;
    enum class Noise { None, Drop, Corrupt, Delay };
    // The fault for the next byte; a corruption's mask or a delay in mask / t.
    Noise noise(std::uint8_t& mask, std::int64_t& delayMicros);
    std::uint32_t nextNoise();
    std::vector<BreakEvent> breaks_;
    std::vector<WireByte> wire_;
    // the line's events not run yet, cancelled with the line
    std::vector<std::uint64_t> pending_;
    // a pending event run
    void forget(std::uint64_t id);
};

} // namespace gasecu
