/*
 * Runs fsync and fdatasync and reports each call, with its kind and path, to one watcher shared by
 * the whole process. Both sync functions hand their result to told, which calls the watcher and
 * then puts errno back, so the caller reads the sync's own error.
 */
#include "platform/sync_watch.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

std::mutex watcherLock;

std::function<void(SyncKind, const fs::path&)>& watcher()
{
    static std::function<void(SyncKind, const fs::path&)> w;
    return w;
}

// What fd stands for, as the system names it.
fs::path pathOfOpen(int fd)
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? fs::path() : p;
}

void tell(SyncKind kind, int fd)
{
    std::function<void(SyncKind, const fs::path&)> w;
    {
        // Copied under the lock but called outside it, so a watcher may call setSyncWatcher itself
        // without deadlock.
        const std::lock_guard<std::mutex> l(watcherLock);
        w = watcher();
    }
    if (w)
        w(kind, pathOfOpen(fd));
}

// The sync's result, once the watcher was told; the caller reads the sync's own errno.
bool told(bool ok, SyncKind kind, int fd)
{
    const int cause = errno;
    tell(kind, fd);
    errno = cause;
    return ok;
}

} // namespace

bool syncOpen(int fd)
{
    const bool ok = ::fsync(fd) == 0;
    // fstat may overwrite errno, so the fsync's value is kept across it.
    const int cause = errno;
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    errno = cause;
    return told(ok, folder ? SyncKind::Folder : SyncKind::File, fd);
}

bool syncDataOf(int fd) { return told(::fdatasync(fd) == 0, SyncKind::File, fd); }

void setSyncWatcher(std::function<void(SyncKind, const fs::path&)> w)
{
    const std::lock_guard<std::mutex> l(watcherLock);
    watcher() = std::move(w);
}

} // namespace gasecu
