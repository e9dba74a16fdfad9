#pragma once
#include "platform/clock.h"
#include "platform/serial_port.h"

#include <functional>
#include <memory>

namespace gasecu {

// The program's one event loop and its serial port maker. main() installs the
// real ones; a test installs a virtual loop and a simulated line.
struct ServiziPiattaforma {
    EventLoop* loop = nullptr;
    std::function<std::unique_ptr<SerialPort>()> creoPorta;
};

inline ServiziPiattaforma& servizi()
{
    static ServiziPiattaforma s;
    return s;
}

} // namespace gasecu
