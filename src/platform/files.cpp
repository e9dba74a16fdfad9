/*
 * Reads, writes, compares and finds files by name for the rest of the program, reporting failures
 * as text through an optional error string. Both whole-file writers go through writeWhole, which
 * fills a temporary file beside the target and then renames it over the target; they differ in
 * whether they wait for the disk. Reading and comparing both start at openRegularFile, which turns
 * away whatever is not a regular file. The name functions take single components, and
 * isSafeFileName is the check that keeps a built path below its folder. The sync switch, the
 * permission switch and the write watcher are shared by the whole process.
 */
#include "platform/files.h"
#include "platform/file_set.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// Goes through the bytes of the last component, so that names compare as text in Qt's file name
// encoding; pathOf is the way back.
QString nameOf(const fs::path& p)
{
    return QFile::decodeName(QByteArray::fromStdString(p.filename().native()));
}

fs::path pathOf(const QString& name)
{
    return fs::path(QFile::encodeName(name).toStdString());
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Reads errno, so it has to be called before another system call can replace the cause.
QString errnoText(const fs::path& p)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(QByteArray::fromStdString(p.native())),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// A single write may take fewer bytes than asked: of 10000 bytes, a result of 4096 moves data
// forward and leaves 5904 for the next round. A signal that interrupts the call is no failure, and
// the same bytes are tried again.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

std::optional<fs::path> findEntryNoCase(const fs::path& folder, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    std::error_code ec;
    const fs::path exact = folder / pathOf(name);
    // An exact spelling wins without reading the folder. The link itself is examined, not what it
    // points to, so a dangling link still counts as an entry.
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec)
        return exact;
    std::optional<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (nameOf(it->path()).compare(name, Qt::CaseInsensitive) == 0) {
            // Several spellings of one name: take the first in name order, so
            // the answer does not depend on the directory's order.
            if (!found || it->path().filename() < found->filename())
                found = it->path();
        }
    }
    return found;
}

// With only "Maps" on disk, the components "maps", "New", "x.bin" give folder/Maps/New/x.bin: the
// first takes the disk's spelling, the others keep their own. No components give folder itself.
fs::path resolveNoCase(const fs::path& folder, const QStringList& components)
{
    fs::path p = folder;
    bool resolving = true;
    for (const QString& c : components) {
        // ".." (found as it always exists) or a separator would climb out of folder
        if (!isSafeFileName(c))
            return {};
        if (resolving) {
            if (auto hit = findEntryNoCase(p, c)) {
                p = *hit;
                continue;
            }
            resolving = false; // nothing below a missing entry exists either
        }
        p /= pathOf(c);
    }
    return p;
}

bool isSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

std::optional<fs::path> childPath(const fs::path& folder, const QString& name)
{
    if (!isSafeFileName(name))
        return std::nullopt;
    fs::path base = folder.lexically_normal();
    // A trailing slash leaves an empty last component: "/data/maps/" becomes "/data/maps" here, so
    // that the child is measured against the folder proper and comes out as exactly one component.
    if (base.has_parent_path() && base.filename().empty())
        base = base.parent_path();
    const fs::path child = (base / pathOf(name)).lexically_normal();
    const fs::path rel = child.lexically_relative(base);
    if (rel.empty() || std::distance(rel.begin(), rel.end()) != 1 || rel == ".." || rel == ".")
        return std::nullopt;
    return folder / pathOf(name);
}

namespace {
std::function<void(const fs::path&)>& fileWriteWatcher()
{
    static std::function<void(const fs::path&)> w;
    return w;
}
} // namespace

namespace {
bool sincronizzo = true;

bool permissionsAsUser = false;

} // namespace

void setPermissionsCheckedAsUser(bool on) { permissionsAsUser = on; }

bool canWriteIn(const fs::path& folder)
{
    // access() lets root write nearly everywhere, whatever the mode bits say. With the switch on,
    // root is judged by the bits instead: its own folder with mode 0555 lacks the owner's write
    // bit and is refused with EACCES.
    if (!permissionsAsUser || ::geteuid() != 0)
        return ::access(folder.c_str(), W_OK | X_OK) == 0;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    const mode_t need = st.st_uid == ::geteuid() ? (S_IWUSR | S_IXUSR)
        : st.st_gid == ::getegid()               ? (S_IWGRP | S_IXGRP)
                                                 : (S_IWOTH | S_IXOTH);
    if ((st.st_mode & need) == need)
        return true;
    errno = EACCES;
    return false;
}

void setWritesSynced(bool synced)
{
    sincronizzo = synced;
}

bool writesSynced()
{
    return sincronizzo;
}

void setFileWriteWatcher(std::function<void(const fs::path&)> watcher)
{
    fileWriteWatcher() = std::move(watcher);
}

unsigned modeForFile(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can be read only by setting it, so it is put back at once. With a umask of 022 a
    // new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

namespace {

bool writeWhole(const fs::path& file, const QByteArray& contents, QString* error, bool attendoDisco)
{
    diskStep();
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string tmpl = temporaryTemplate(folder, file);
    // mkstemp writes the chosen name into its argument, which must be a changeable, NUL-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) {
        setError(error, errnoText(file));
        return false;
    }
    const fs::path tmp(buf.data());
    const mode_t mode = modeForFile(file);
    // mkstemp creates the file with mode 0600, so the target's mode is set before the rename. The
    // data is synced before the rename too; otherwise a power cut could leave the new name on a
    // file whose bytes never arrived.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, contents.constData(), contents.size())
        && (!attendoDisco || syncOpen(fd));
    if (!ok)
        setError(error, errnoText(file));
    // Some file systems report a failed write only at close. An earlier error keeps its own text.
    if (::close(fd) != 0 && ok) {
        setError(error, errnoText(file));
        ok = false;
    }
    if (ok)
        diskStep();
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        setError(error, errnoText(file));
        ok = false;
    }
    // The target still has its old contents here; only the temporary file is removed, and unlink
    // may change errno.
    if (!ok) {
        // the caller tells the cause from errno
        const int causa = errno;
        ::unlink(tmp.c_str());
        errno = causa;
        return false;
    }
    // The rename itself must reach the disk too.
    const int dfd = attendoDisco ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    if (dfd >= 0) {
        syncOpen(dfd);
        ::close(dfd);
    }
    if (const auto& w = fileWriteWatcher())
        w(file);
    diskStep();
    return true;
}

} // namespace

bool writeFileWhole(const fs::path& file, const QByteArray& contents, QString* error)
{
    return writeWhole(file, contents, error, sincronizzo);
}

bool writeWorkFileWhole(const fs::path& file, const QByteArray& contents, QString* error)
{
    return writeWhole(file, contents, error, false);
}

int openRegularFile(const fs::path& file, QString* error)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(error, errnoText(file));
        return -1;
    }
    struct stat st {};
    // The open descriptor is checked rather than the path, so the answer holds for the very file
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QFile::decodeName(QByteArray::fromStdString(file.native())) + QStringLiteral(": not a regular file"));
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<QByteArray> readFileWhole(const fs::path& file, QString* error)
{
    const int fd = openRegularFile(file, error);
    if (fd < 0)
        return std::nullopt;
    QFile f;
    // Once this succeeds, f owns the descriptor and closes it on each way out; until then closing
    // it falls to this function.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, QFile::decodeName(QByteArray::fromStdString(file.native())) + QStringLiteral(": ") + f.errorString());
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    // readAll returns what it got even after an error, so an empty or short result alone would not
    // show the failure.
    if (f.error() != QFileDevice::NoError) {
        setError(error, QFile::decodeName(QByteArray::fromStdString(file.native())) + QStringLiteral(": ") + f.errorString());
        return std::nullopt;
    }
    return data;
}

namespace {

// The next size bytes of fd, short only at the end of the file.
ssize_t readPiece(int fd, char* into, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

bool sameFileBytes(const fs::path& a, const fs::path& b)
{
    const int fa = openRegularFile(a);
    if (fa < 0)
        return false;
    const int fb = openRegularFile(b);
    if (fb < 0) {
        ::close(fa);
        return false;
    }
    struct stat sa {}, sb {};
    bool same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
    constexpr size_t Pezzo = 16384;
    char pa[Pezzo], pb[Pezzo];
    while (same) {
        const ssize_t na = readPiece(fa, pa, Pezzo), nb = readPiece(fb, pb, Pezzo);
        // A failed read gives -1 and stops the test before memcmp sees a size. Files of 40000
        // bytes take pieces of 16384, 16384 and 7232, the short one ending the loop; an exact
        // multiple of 16384 takes one more round of zero bytes, which compares equal.
        same = na >= 0 && na == nb && std::memcmp(pa, pb, size_t(na)) == 0;
        if (na < ssize_t(Pezzo))
            break;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

bool createFolders(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories returns false for a folder that already exists, so the outcome is judged
    // by what stands there now; a regular file at that path gives false.
    return fs::is_directory(folder, ec);
}

} // namespace gasecu
