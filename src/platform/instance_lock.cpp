#include "platform/instance_lock.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace {

// The computer a lock's text names, when it reads as a whole lock: its three
// lines each ended. A text a crash cut short names no one, even where what is
// left of its last line reads as a name.
QByteArray computerOf(const QByteArray& testo)
{
    const QList<QByteArray> righe = testo.split('\n');
    bool numero = false;
    if (righe.size() < 4 || righe[0].toLongLong(&numero) <= 0 || !numero)
        return {};
    return righe[2].trimmed();
}

// What stands at p when it is no plain file; nothing when it is one, or
// nothing is there. A link is never followed, but where it leads is told.
std::optional<InstanceLock::Entry> nonFileAt(const std::filesystem::path& p, std::filesystem::path& target)
{
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return InstanceLock::Entry::Folder;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        target = std::filesystem::read_symlink(p, ec);
        struct stat dove {};
        return ::stat(p.c_str(), &dove) == 0 ? InstanceLock::Entry::Link : InstanceLock::Entry::BrokenLink;
    }
    return S_ISFIFO(st.st_mode) ? InstanceLock::Entry::Fifo : InstanceLock::Entry::Special;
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
    computer_.clear();
    linkTarget_.clear();
    const auto passo = [this](Step s) {
        if (raceHook_)
            raceHook_(s);
    };
    // A copy that ends removes the file while another may have opened it: the
    // lock counts only on the file that still has the name.
    for (int prova = 0; prova < 8; ++prova) {
        bool creato = true;
        int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (fd < 0 && errno == EEXIST) {
            creato = false;
            // a folder, a pipe or a link is nobody's lock: never opened, told as it is
            if (const auto e = nonFileAt(file_, linkTarget_))
                return notAFile(*e);
            passo(Step::FoundExisting);
            fd = ::open(file_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT)
                continue; // gone with the copy that ended meanwhile
        }
        if (fd < 0) {
            const int e = errno;
            if (const auto k = nonFileAt(file_, linkTarget_))
                return notAFile(*k); // put there meanwhile
            errno_ = e;
            return Result::Failed;
        }
        struct stat tipo {};
        if (::fstat(fd, &tipo) != 0 || !S_ISREG(tipo.st_mode)) {
            ::close(fd);
            if (const auto k = nonFileAt(file_, linkTarget_))
                return notAFile(*k);
            continue;
        }
        passo(Step::Opened);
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
            computer_ = computer;
            return Result::OtherComputer;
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

InstanceLock::Result InstanceLock::notAFile(Entry e)
{
    entry_ = e;
    errno_ = 0;
    return Result::NotAFile;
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
