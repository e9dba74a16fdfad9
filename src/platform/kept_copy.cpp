/*
 * Saves a byte array next to a file in stages: a temporary file is filled, synced if required and
 * closed, then hard-linked to the first free candidate name. The temporary name is removed whether
 * or not that worked.
 */
#include "platform/kept_copy.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gasecu {

namespace fs = std::filesystem;

std::optional<fs::path> keepCopy(const fs::path& original, const QByteArray& bytes,
                                 const std::function<fs::path(int)>& nameFor, QString* error)
{
    auto fail = [&] {
        if (error)
            *error = QFile::decodeName(QByteArray::fromStdString(original.native()))
                + QStringLiteral(": cannot keep a copy");
        return std::nullopt;
    };
    const fs::path folder = original.has_parent_path() ? original.parent_path() : fs::path(".");
    std::string tmpl = temporaryTemplate(folder, original);
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0)
        return fail();
    const fs::path tmp(buf.data());
    struct stat st {};
    // If the original cannot be examined, the copy keeps mkstemp's owner-only mode.
    if (::stat(original.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    ok = (!writesSynced() || syncOpen(fd)) && ok;
    // close stands first so that the descriptor is released even after a failed write.
    ok = ::close(fd) == 0 && ok;
    std::optional<fs::path> kept;
    // link fails with EEXIST rather than replace a file: with name 1 taken and 2 free, the second
    // pass succeeds. Other errors end the search.
    for (int n = 1; ok && !kept && n < 10000; ++n) {
        const fs::path name = nameFor(n);
        if (::link(tmp.c_str(), name.c_str()) == 0)
            kept = name;
        else if (errno != EEXIST)
            ok = false;
    }
    ::unlink(tmp.c_str());
    if (!kept)
        return fail();
    return kept;
}

} // namespace gasecu
