#pragma once
#include <optional>
#include <string>

namespace gasecu::sim {

// The master side of a pseudo-terminal in raw mode. slavePath is what a tester
// opens as its serial port. The slave is also held open here, so that the
// tester closing and reopening its port (as it does to change the baud rate)
// never leaves the master without a far end.
struct PtyMaster {
    int fd = -1;
    int slaveFd = -1;
    std::string slavePath;
};
std::optional<PtyMaster> openPtyMaster(std::string* error = nullptr);
void closePtyMaster(PtyMaster& pty);

// The baud rate last set on the pseudo-terminal by either end (any rate,
// 10400 included); 0 when it cannot be read.
int ptyBaudRate(int fd);

} // namespace gasecu::sim
