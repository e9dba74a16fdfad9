#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gasecu {

using Bytes = std::vector<std::uint8_t>;

// The tester's serial port: 8 data bits, no parity, one stop bit.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // name is the PORTA setting: "COMn" is the n-th serial port, a value
    // starting with "/" is a device path.
    virtual bool open(const std::string& name) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool setBaudRate(int baud) = 0;
    virtual int baudRate() const = 0;
    // Holds the line low (break) or releases it.
    virtual bool setBreak(bool on) = 0;
    // The fast initialisation's wake-up pattern: the line low for lowMicros,
    // then high for highMicros, both edges timed from one start where nothing
    // else runs, while the loop goes on. done runs from the loop once the line
    // has been high for highMicros (false when it could not be driven); until
    // then the port writes nothing and drives no break of its own. Closing the
    // port ends the pattern with the line high and done never runs. False, and
    // done never runs, when the pattern cannot start.
    virtual bool startWakeUp(std::int64_t lowMicros, std::int64_t highMicros, std::function<void(bool)> done) = 0;
    virtual bool wakeUpRunning() const = 0;
    virtual bool write(const Bytes& data) = 0;
    // What has arrived and not been read yet, without waiting.
    virtual std::size_t bytesAvailable() = 0;
    virtual Bytes readAll() = 0;
    // Drops what is waiting in the input.
    virtual void clearInput() = 0;
    // 0: no receive events; n > 0: an event when input is waiting.
    virtual void setReceiveThreshold(int n) = 0;
    virtual void setReceiveHandler(std::function<void()> handler) = 0;
    virtual std::string errorText() const = 0;
    // What the last failure was, as far as the system tells.
    enum class Fault { None, NotFound, NoPermission, Busy, Removed, Other };
    virtual Fault fault() const { return errorText().empty() ? Fault::None : Fault::Other; }
};

// Maps a PORTA value to a device path: "COM3" -> "/dev/ttyS2", "/dev/x" -> "/dev/x".
// Empty when the value names neither.
std::string serialDevicePath(const std::string& porta);

} // namespace gasecu
