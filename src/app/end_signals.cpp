/*
 * Turns the termination signals into a callback on the Qt event loop, then lets the same signal
 * end the process. The handler only passes the signal's number through a pipe, and the socket
 * notifier picks it up where ordinary code may run.
 */
#include "app/end_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace gasecu {

namespace {

constexpr int Segnali[] = {SIGTERM, SIGHUP, SIGINT};
int Tubo[2] = {-1, -1};

// Only what is safe in a signal handler: the signal's number into the pipe.
void Annoto(int segnale)
{
    // The interrupted code may be about to read errno, which write can change.
    const int errnoPrima = errno;
    const unsigned char n = static_cast<unsigned char>(segnale);
    [[maybe_unused]] const ssize_t scritto = ::write(Tubo[1], &n, 1);
    errno = errnoPrima;
}

} // namespace

FineSuSegnale::FineSuSegnale(std::function<void()> fine) : fine_(std::move(fine))
{
    // Non-blocking, so a full pipe cannot stall the handler. If the pipe cannot be made, the
    // signals keep the actions they had.
    if (::pipe2(Tubo, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifica_ = std::make_unique<QSocketNotifier>(Tubo[0], QSocketNotifier::Read);
    QObject::connect(notifica_.get(), &QSocketNotifier::activated, [this] {
        unsigned char n = 0;
        if (::read(Tubo[0], &n, 1) != 1)
            return;
        // Switched off first, so a second signal does not run fine_ again.
        notifica_->setEnabled(false);
        if (fine_)
            fine_();
        // With the default action back, raising the signal ends the process with the status of a
        // death by that signal.
        std::signal(n, SIG_DFL);
        std::raise(n);
    });
    struct sigaction sa {};
    sa.sa_handler = Annoto;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : Segnali)
        ::sigaction(s, &sa, nullptr);
}

FineSuSegnale::~FineSuSegnale()
{
    // Handlers go before the pipe is closed, so none writes to a closed descriptor.
    for (int s : Segnali)
        std::signal(s, SIG_DFL);
    notifica_.reset();
    for (int& fd : Tubo) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace gasecu
