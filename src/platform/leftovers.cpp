#include "platform/leftovers.h"

#include <QDebug>
#include <QRegularExpression>
#include <QString>

#include <system_error>
#include <vector>

namespace gasecu {

namespace fs = std::filesystem;

bool isLeftoverName(const std::string& name)
{
    // mkstemp's six letters and digits; the stem is the final file's name.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\..+\.(?:[A-Za-z0-9]{6}|repair\.[A-Za-z0-9]{6}(?:-journal|-wal|-shm)?|seed)$)"));
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

int removeLeftovers(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> found;
    // The iterator does not follow links to folders: nothing outside is reached.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(st))
            continue;
        if (isLeftoverName(it->path().filename().string()))
            found.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& p : found) {
        if (fs::remove(p, ec))
            ++removed;
    }
    if (removed > 0)
        qInfo().noquote() << "removed" << removed << "files left by interrupted writes";
    return removed;
}

} // namespace gasecu
