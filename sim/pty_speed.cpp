// termios2 (any baud rate) needs the kernel's own termios, which cannot share
// a file with <termios.h>.
#include "sim/pty_port.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace gasecu::sim {

int ptyBaudRate(int fd)
{
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return static_cast<int>(t.c_ospeed);
}

} // namespace gasecu::sim
