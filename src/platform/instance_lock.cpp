#include "platform/instance_lock.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace {

// The computer a lock's text names, when it reads as a lock at all.
QByteArray computerOf(const QByteArray& testo)
{
    const QList<QByteArray> righe = testo.split('\n');
    bool numero = false;
    if (righe.size() < 3 || righe[0].toLongLong(&numero) <= 0 || !numero)
        return {};
    return righe[2].trimmed();
}

QByteArray readAll(int fd)
{
    QByteArray t;
    char buf[512];
    for (off_t at = 0; t.size() < 4096;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        t.append(buf, n);
        at += n;
    }
    return t;
}

} // namespace

InstanceLock::InstanceLock(std::filesystem::path file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() { unlock(); }

InstanceLock::Result InstanceLock::tryLock()
{
    if (fd_ >= 0)
        return Result::Taken;
    errno_ = 0;
    tookOver_ = false;
    previous_.clear();
    // A copy that ends removes the file while another may have opened it: the
    // lock counts only on the file that still has the name.
    for (int prova = 0; prova < 8; ++prova) {
        bool creato = true;
        int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno == EEXIST) {
            creato = false;
            fd = ::open(file_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT)
                continue; // gone with the copy that ended meanwhile
        }
        if (fd < 0) {
            errno_ = errno;
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK || e == EINTR)
                return Result::HeldElsewhere;
            errno_ = e;
            return Result::Failed;
        }
        struct stat aperto {}, nome {};
        if (::fstat(fd, &aperto) != 0 || ::stat(file_.c_str(), &nome) != 0 || aperto.st_ino != nome.st_ino
            || aperto.st_dev != nome.st_dev) {
            ::close(fd);
            continue;
        }
        const QByteArray prima = readAll(fd);
        const QByteArray computer = computerOf(prima);
        const QByteArray questo = QSysInfo::machineHostName().toUtf8();
        if (!computer.isEmpty() && computer != questo) {
            ::close(fd);
            return Result::HeldElsewhere;
        }
        const QByteArray testo = QByteArray::number(qlonglong(::getpid())) + "\ngasecu\n" + questo + "\n";
        // over the old text first, so a full disk need find no new page for it
        ssize_t scritti = 0;
        while ((scritti = ::pwrite(fd, testo.constData(), size_t(testo.size()), 0)) < 0 && errno == EINTR) {
        }
        if (scritti != ssize_t(testo.size()) || ::ftruncate(fd, testo.size()) != 0) {
            errno_ = scritti < 0 || scritti == ssize_t(testo.size()) ? errno : ENOSPC;
            if (!errno_)
                errno_ = EIO;
            // a file only this start made goes with it
            if (creato)
                ::unlink(file_.c_str());
            ::close(fd);
            return Result::Failed;
        }
        fd_ = fd;
        tookOver_ = !creato;
        previous_ = prima;
        return Result::Taken;
    }
    errno_ = EAGAIN;
    return Result::Failed;
}

void InstanceLock::unlock()
{
    if (fd_ < 0)
        return;
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

} // namespace gasecu
