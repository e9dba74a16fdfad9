/*
 * Opens both ends of a pseudo-terminal, sets the line to raw mode through the slave and makes the
 * master non-blocking. Every failure leaves through one lambda that reports errno and closes what
 * was already open. On success the caller owns both descriptors and gives them back with
 * closePtyMaster().
 */
#include "sim/pty_port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace gasecu::sim {

std::optional<PtyMaster> openPtyMaster(std::string* error)
{
    auto fail = [&](const char* what, PtyMaster* p) -> std::optional<PtyMaster> {
        // The message is built before anything is closed, because close() may change errno.
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (p)
            closePtyMaster(*p);
        return std::nullopt;
    };
    PtyMaster p;
    p.fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.fd < 0)
        return fail("posix_openpt", nullptr);
    if (::grantpt(p.fd) != 0 || ::unlockpt(p.fd) != 0)
        return fail("grantpt", &p);
    char name[256];
    if (::ptsname_r(p.fd, name, sizeof name) != 0)
        return fail("ptsname", &p);
    p.slavePath = name;
    p.slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.slaveFd < 0)
        return fail(name, &p);
    // Raw bytes both ways: no echo from the line discipline, no translation.
    termios t{};
    if (::tcgetattr(p.slaveFd, &t) != 0)
        return fail("tcgetattr", &p);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(p.slaveFd, TCSANOW, &t) != 0)
        return fail("tcsetattr", &p);
    // With O_NONBLOCK a full terminal buffer makes write() fail at once instead of stalling the
    // server's loop.
    const int flags = ::fcntl(p.fd, F_GETFL);
    ::fcntl(p.fd, F_SETFL, flags | O_NONBLOCK);
    return p;
}

void closePtyMaster(PtyMaster& pty)
{
    if (pty.slaveFd >= 0)
        ::close(pty.slaveFd);
    if (pty.fd >= 0)
        ::close(pty.fd);
    // At -1 both are skipped, so closing twice does no harm.
    pty.fd = pty.slaveFd = -1;
}

} // namespace gasecu::sim
