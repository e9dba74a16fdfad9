#include "platform/file_set.h"

#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/services.h"
#include "platform/sync_watch.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

std::function<void()>& watcher()
{
    static std::function<void()> w;
    return w;
}

constexpr const char* JournalSuffix = ".set";

QString text(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

thread_local int lastCause = 0;

void setError(QString* error, const fs::path& p, int err)
{
    lastCause = err;
    if (error)
        *error = text(p) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

// Paths go into the journal as their bytes, whatever the names hold.
QString encode(const fs::path& p) { return QString::fromLatin1(QByteArray::fromStdString(p.native()).toBase64()); }
fs::path decode(const QJsonValue& v) { return fs::path(QByteArray::fromBase64(v.toString().toLatin1()).toStdString()); }

// The nearest folder of p that exists: p's own when it is not made yet.
fs::path existingFolder(fs::path p)
{
    std::error_code ec;
    while (!p.empty() && !fs::is_directory(p, ec)) {
        if (!p.has_parent_path() || p.parent_path() == p)
            return fs::path(".");
        p = p.parent_path();
    }
    return p.empty() ? fs::path(".") : p;
}

// The nearest entry on the way to p that stands but is no folder: what keeps
// p's folders from being made (empty when nothing does).
fs::path notAFolderOnTheWay(fs::path p)
{
    std::error_code ec;
    while (p.has_parent_path() && p != p.parent_path()) {
        p = p.parent_path();
        const fs::file_status st = fs::status(p, ec);
        if (fs::exists(st))
            return fs::is_directory(st) ? fs::path() : p;
    }
    return {};
}

bool sameDisk(const fs::path& a, const fs::path& b)
{
    struct stat sa {}, sb {};
    return ::stat(existingFolder(a).c_str(), &sa) == 0 && ::stat(existingFolder(b).c_str(), &sb) == 0
        && sa.st_dev == sb.st_dev;
}

// Where a file or folder for `target` is staged: the work folder, or beside
// the target when that is on another disk (a rename moves only within one).
fs::path stagingPlace(const fs::path& work, const fs::path& target, QString* error)
{
    if (!createFolders(work)) {
        setError(error, work, errno ? errno : EIO);
        return {};
    }
    const fs::path folder = sameDisk(work, target.parent_path()) ? work : target.parent_path();
    if (!createFolders(folder)) {
        setError(error, folder, errno ? errno : EIO);
        return {};
    }
    return folder;
}

// A hidden name template for mkstemp and mkdtemp, NUL-terminated.
std::vector<char> hiddenName(const fs::path& folder, const fs::path& target)
{
    const std::string t = temporaryTemplate(folder, target);
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    return buf;
}

// What p holds reaches the disk: a file's data and times, a folder's
// entries (fsync of each, never of the whole disk, where every other
// program's writes would be waited for too). False, errno set, when the
// system cannot say it did.
bool syncEntry(const fs::path& p, bool folder)
{
    if (!writesSynced())
        return true;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = syncOpen(fd);
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return ok;
}

void syncFolder(const fs::path& folder) { syncEntry(folder, true); }

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Makes what a journal says and is not made yet: the removals first, then
// the moves; true when all are. A removal of a file the set also writes is made
// only while that file's move is still to come, so a second run of a journal
// never takes away a new file the first run put in place.
bool replay(const QJsonObject& journal)
{
    bool ok = true;
    std::set<fs::path> folders;
    struct Move {
        fs::path from, to;
    };
    std::vector<Move> moves;
    for (const QJsonValue& v : journal.value(QStringLiteral("moves")).toArray()) {
        const QJsonObject m = v.toObject();
        moves.push_back({decode(m.value(QStringLiteral("from"))), decode(m.value(QStringLiteral("to")))});
    }
    auto present = [](const fs::path& p) {
        std::error_code ec;
        return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
    };
    for (const QJsonValue& v : journal.value(QStringLiteral("remove")).toArray()) {
        const fs::path p = decode(v);
        bool done = false;
        for (const Move& m : moves)
            done = done || (m.to == p && !present(m.from));
        if (done)
            continue;
        std::error_code ec;
        fs::remove(p, ec);
        folders.insert(p.parent_path());
        diskStep();
    }
    for (const QJsonValue& v : journal.value(QStringLiteral("folders")).toArray()) {
        const fs::path f = decode(v);
        const fs::path made = existingFolder(f);
        for (fs::path p = f; !p.empty() && p != made && p.has_parent_path() && p != p.parent_path(); p = p.parent_path())
            folders.insert(p.parent_path());
        if (!createFolders(f)) {
            qWarning().noquote() << "cannot finish an interrupted write:" << text(f);
            ok = false;
        }
        diskStep();
    }
    for (const Move& m : moves) {
        if (!present(m.from))
            continue; // made before the stop
        std::error_code ec;
        // Each folder made here is an entry of its parent: those reach the
        // disk too, not only the file's own folder.
        const fs::path made = existingFolder(m.to.parent_path());
        for (fs::path f = m.to.parent_path(); !f.empty() && f != made && f.has_parent_path() && f != f.parent_path();
             f = f.parent_path())
            folders.insert(f);
        folders.insert(made);
        createFolders(m.to.parent_path());
        fs::rename(m.from, m.to, ec);
        if (ec) {
            qWarning().noquote() << "cannot finish an interrupted write:" << text(m.to) << QString::fromStdString(ec.message());
            ok = false;
        }
        folders.insert(m.to.parent_path());
        diskStep();
    }
    for (const fs::path& f : folders)
        syncFolder(f);
    return ok;
}

std::atomic<unsigned> journals{0};

} // namespace

bool syncFolderEntries(const fs::path& folder) { return syncEntry(folder, true); }

bool createFoldersSynced(const fs::path& folder)
{
    const fs::path made = existingFolder(folder);
    if (!createFolders(folder))
        return false;
    // each new folder is an entry of its parent, from the one that stood down
    std::vector<fs::path> parents;
    for (fs::path f = folder; !f.empty() && f != made && f.has_parent_path() && f != f.parent_path(); f = f.parent_path())
        parents.push_back(f.parent_path());
    for (auto p = parents.rbegin(); p != parents.rend(); ++p)
        if (!syncEntry(*p, true))
            return false;
    return true;
}

bool syncFolderTree(const fs::path& root)
{
    if (!writesSynced())
        return true;
    std::vector<fs::path> folders{root};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (type == fs::file_type::directory)
            folders.push_back(it->path());
        else if (type == fs::file_type::regular && !syncEntry(it->path(), false))
            return false;
    }
    if (ec) {
        errno = ec.value();
        return false;
    }
    // the deepest first: a folder's entry names a folder already on the disk
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        if (!syncEntry(*f, true))
            return false;
    return true;
}

bool removeWorkFile(const fs::path& file)
{
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found)
        return true;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::vector<char> name = hiddenName(folder, file);
    const int fd = ::mkstemp(name.data());
    const fs::path aside(name.data());
    if (fd >= 0)
        ::close(fd);
    if (fd < 0 || ::rename(file.c_str(), aside.c_str()) != 0) {
        if (fd >= 0)
            ::unlink(aside.c_str());
        fs::remove(file, ec);
        return false;
    }
    if (EventLoop* loop = servizi().loop)
        loop->aside([aside] { ::unlink(aside.c_str()); }, [] {});
    else
        ::unlink(aside.c_str());
    return true;
}

void setDiskStepWatcher(std::function<void()> w) { watcher() = std::move(w); }

void diskStep()
{
    if (const auto& w = watcher())
        w();
}

FileSet::FileSet(fs::path work) : work_(std::move(work)) {}

FileSet::~FileSet()
{
    if (done_)
        return;
    std::error_code ec;
    for (const Move& m : moves_)
        fs::remove_all(m.from, ec);
}

fs::path FileSet::stageFor(const fs::path& target, QString* error)
{
    const fs::path folder = stagingPlace(work_, target, error);
    if (folder.empty())
        return {};
    std::vector<char> name = hiddenName(folder, target);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, target, errno);
        return {};
    }
    ::close(fd);
    return fs::path(name.data());
}

bool FileSet::write(const fs::path& target, const QByteArray& bytes, QString* error,
                    std::optional<fs::file_time_type> time)
{
    diskStep();
    const fs::path staged = stageFor(target, error);
    if (staged.empty()) {
        cause_ = lastCause;
        return false;
    }
    moves_.push_back({staged, target, false});
    const int fd = ::open(staged.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // Keep the old file's permissions; a new file gets the usual ones.
    const mode_t mode = modeForFile(target);
    bool ok = fd >= 0 && ::fchmod(fd, mode) == 0 && writeAll(fd, bytes);
    const int err = errno;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    std::error_code ec;
    if (!ok) {
        // a file that could not be staged whole is no part of the set
        setError(error, target, err ? err : EIO);
        cause_ = lastCause;
        fs::remove(staged, ec);
        moves_.pop_back();
    } else if (time) {
        fs::last_write_time(staged, *time, ec);
    }
    diskStep();
    return ok;
}

bool FileSet::copy(const fs::path& source, const fs::path& target, QString* error)
{
    std::error_code ec;
    if (fs::symlink_status(source, ec).type() != fs::file_type::regular) {
        setError(error, source, ec ? ec.value() : EINVAL);
        cause_ = lastCause;
        return false;
    }
    const auto bytes = readFileWhole(source, error);
    if (!bytes) {
        cause_ = errno ? errno : EIO;
        return false;
    }
    const auto when = fs::last_write_time(source, ec);
    if (!write(target, *bytes, error, ec ? std::nullopt : std::optional(when)))
        return false;
    writable(moves_.back().from);
    return true;
}

void FileSet::writable(const fs::path& staged)
{
    struct stat st {};
    if (::stat(staged.c_str(), &st) == 0)
        ::chmod(staged.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

void FileSet::lastWritable()
{
    if (!moves_.empty() && !moves_.back().folder)
        writable(moves_.back().from);
}

void FileSet::makeFolder(const fs::path& target) { folders_.push_back(target); }

void FileSet::remove(const fs::path& target) { removals_.push_back(target); }

std::vector<fs::path> FileSet::targets() const
{
    std::vector<fs::path> t;
    for (const Move& m : moves_)
        t.push_back(m.to);
    return t;
}

bool FileSet::commit(QString* error)
{
    const bool ok = commitWhole(error);
    if (!ok)
        cause_ = lastCause ? lastCause : EIO;
    return ok;
}

bool FileSet::commitWhole(QString* error)
{
    if (done_)
        return true;
    lastCause = 0;
    // What can be told before anything changes is told now: a folder in a
    // file's place, a folder target that exists already.
    for (const Move& m : moves_) {
        std::error_code ec;
        const auto type = fs::symlink_status(m.to, ec).type();
        if ((m.folder && type != fs::file_type::not_found) || (!m.folder && type == fs::file_type::directory)) {
            setError(error, m.to, EEXIST);
            return false;
        }
        if (const fs::path file = notAFolderOnTheWay(m.to); !file.empty()) {
            setError(error, file, ENOTDIR);
            return false;
        }
        // its folder is made with the moves, after the journal
        const fs::path folder = existingFolder(m.to.parent_path());
        if (!canWriteIn(folder)) {
            setError(error, folder, errno ? errno : EACCES);
            return false;
        }
        // a rename moves only within one disk
        if (!sameDisk(m.from, folder)) {
            setError(error, m.to, EXDEV);
            return false;
        }
    }
    for (const fs::path& f : folders_) {
        std::error_code ec;
        const auto type = fs::symlink_status(f, ec).type();
        if (type != fs::file_type::not_found && type != fs::file_type::directory) {
            setError(error, f, EEXIST);
            return false;
        }
        if (const fs::path file = notAFolderOnTheWay(f); !file.empty()) {
            setError(error, file, ENOTDIR);
            return false;
        }
        const fs::path folder = existingFolder(f);
        if (folder != f && !canWriteIn(folder)) {
            setError(error, folder, errno ? errno : EACCES);
            return false;
        }
    }
    QJsonArray moves, removals;
    for (const Move& m : moves_)
        moves.append(QJsonObject{{QStringLiteral("from"), encode(m.from)}, {QStringLiteral("to"), encode(m.to)}});
    for (const fs::path& r : removals_)
        removals.append(encode(r));
    QJsonArray made;
    for (const fs::path& f : folders_)
        made.append(encode(f));
    const QJsonObject journal{{QStringLiteral("moves"), moves}, {QStringLiteral("remove"), removals},
                              {QStringLiteral("folders"), made}};
    if (!createFolders(work_)) {
        setError(error, work_, errno ? errno : EIO);
        return false;
    }
    // Every staged file and folder reaches its disk before the journal that
    // names it: each one's data, then the entries of each folder staged in
    // (the work folder, or beside a target on another disk). A sync the
    // system refuses stops the set here, with nothing changed.
    std::set<fs::path> places;
    for (const Move& m : moves_) {
        if (!(m.folder ? syncFolderTree(m.from) : syncEntry(m.from, false))) {
            setError(error, m.to, errno ? errno : EIO);
            return false;
        }
        places.insert(m.from.parent_path());
    }
    for (const fs::path& place : places)
        if (!syncEntry(place, true)) {
            setError(error, place, errno ? errno : EIO);
            return false;
        }
    const fs::path file = work_
        / (std::to_string(::getpid()) + "-" + std::to_string(++journals) + JournalSuffix);
    if (!writeFileWhole(file, QJsonDocument(journal).toJson(QJsonDocument::Compact), error)) {
        lastCause = errno ? errno : EIO;
        return false;
    }
    done_ = true;
    const bool ok = replay(journal);
    std::error_code ec;
    fs::remove(file, ec);
    diskStep();
    if (!ok) {
        lastCause = EIO;
        if (error)
            *error = QStringLiteral("not every file could be put in place");
    }
    return ok;
}

fs::path FileSet::stagingFolder(const fs::path& work, const fs::path& target, QString* error)
{
    const fs::path folder = stagingPlace(work, target, error);
    if (folder.empty())
        return {};
    std::vector<char> name = hiddenName(folder, target);
    if (!::mkdtemp(name.data())) {
        setError(error, work, errno);
        return {};
    }
    return fs::path(name.data());
}

int FinishInterruptedSets(const fs::path& work)
{
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == JournalSuffix && fs::is_regular_file(it->symlink_status(ec)))
            found.push_back(it->path());
    // In the order they were written.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        std::error_code e;
        return fs::last_write_time(a, e) < fs::last_write_time(b, e);
    });
    int finished = 0;
    for (const fs::path& j : found) {
        const auto bytes = readFileWhole(j);
        const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
        if (doc.isObject()) {
            replay(doc.object());
            ++finished;
        }
        fs::remove(j, ec);
    }
    if (finished > 0)
        qInfo().noquote() << "finished" << finished << "interrupted file sets";
    return finished;
}

int ClearWorkFolder(const fs::path& work)
{
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path());
    int removed = 0;
    for (const fs::path& p : found)
        if (fs::remove_all(p, ec) > 0 && !ec)
            ++removed;
    return removed;
}

} // namespace gasecu
