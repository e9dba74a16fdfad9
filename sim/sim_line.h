/*
 * Joins a simulated ECU to a line in both directions: tester bytes and breaks go to the ECU, its
 * replies and timers go to the line. Both objects are held by reference and must outlive the
 * adapter.
 */
#pragma once
#include "platform/simulated_line.h"
#include "sim/sim_ecu.h"

namespace gasecu::sim {

// Puts a simulated ECU on the far end of a simulated line.
class EcuOnLine : public LinePeer {
public:
    EcuOnLine(SimEcu& ecu, SimulatedLine& line) : ecu_(ecu), line_(line)
    {
        line_.attachPeer(this);
        ecu_.setSender([this](const Bytes& b, int baud, double delayMs) { line_.peerSend(b, baud, delayMs); });
        ecu_.setScheduler([this](double delayMs, std::function<void()> fn) {
            VirtualLoop& loop = line_.loop();
            // The loop wants an absolute time in microseconds, so a 5 ms delay becomes now + 5000.
            loop.scheduleLine(loop.monotonicMicros() + static_cast<std::int64_t>(delayMs * 1000.0), std::move(fn));
        });
    }
    ~EcuOnLine() override
    {
        // Detaches both sides, since their callbacks point to this object.
        line_.attachPeer(nullptr);
        ecu_.setSender({});
        ecu_.setScheduler({});
    }
    void onTesterByte(std::uint8_t b, int baud, std::int64_t at) override { ecu_.onByte(b, baud, at); }
    void onTesterBreak(bool on, std::int64_t at) override { ecu_.onBreak(on, at); }

private:
    SimEcu& ecu_;
    SimulatedLine& line_;
};

} // namespace gasecu::sim
