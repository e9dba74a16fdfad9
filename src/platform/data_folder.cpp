#include "platform/data_folder.h"

#include "platform/files.h"

#include <QFile>
#include <cstdlib>

#ifndef GASECU_SOURCE_DATA_DIR
#define GASECU_SOURCE_DATA_DIR ""
#endif

namespace gasecu {

namespace fs = std::filesystem;

fs::path userDataFolder()
{
    // Only an absolute XDG_DATA_HOME counts, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return fs::path(xdg) / "gasecu";
    const char* home = std::getenv("HOME");
    return fs::path(home && home[0] ? home : "/tmp") / ".local" / "share" / "gasecu";
}

fs::path shippedDataFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = (exe.parent_path() / ".." / "share" / "gasecu").lexically_normal();
        if (fs::is_directory(beside, ec))
            return beside;
    }
    return fs::path(GASECU_SOURCE_DATA_DIR);
}

namespace {

bool seedInto(const fs::path& target, const fs::path& shipped)
{
    if (!createFolders(target))
        return false;
    std::error_code ec;
    bool ok = true;
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
        // The user's copy may be spelled in another case: it is still theirs.
        const auto existing = findEntryNoCase(target, name);
        if (it->is_directory(ec)) {
            ok = seedInto(existing ? *existing : target / it->path().filename(), it->path()) && ok;
            continue;
        }
        if (existing || !it->is_regular_file(ec))
            continue;
        auto bytes = readFileWhole(it->path());
        // Through a temporary file: a copy cut short must not pass for the user's own file later.
        ok = bytes && writeFileWhole(target / it->path().filename(), *bytes) && ok;
    }
    return ok && !ec;
}

} // namespace

bool seedDataFolder(const fs::path& target, const fs::path& shipped)
{
    if (!createFolders(target))
        return false;
    std::error_code ec;
    if (shipped.empty() || !fs::is_directory(shipped, ec))
        return true; // nothing to seed from
    return seedInto(target, shipped);
}

} // namespace gasecu
