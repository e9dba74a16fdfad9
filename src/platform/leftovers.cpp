#include "platform/leftovers.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <vector>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Mark = "gasecu-";

bool alnum6(std::string_view s)
{
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) && c < 0x80; });
}

// What follows the stem's last dot: the program's mark, then mkstemp's six
// letters and digits, a repair copy's (with its SQLite side files) or the
// seed copy's word.
bool leftoverTail(std::string_view t)
{
    if (t.substr(0, Mark.size()) != Mark)
        return false;
    t.remove_prefix(Mark.size());
    if (t == "seed" || alnum6(t))
        return true;
    constexpr std::string_view repair = "repair-";
    if (t.substr(0, repair.size()) != repair)
        return false;
    t.remove_prefix(repair.size());
    for (std::string_view side : {"-journal", "-wal", "-shm"})
        if (t.size() > side.size() && t.substr(t.size() - side.size()) == side) {
            t.remove_suffix(side.size());
            break;
        }
    return alnum6(t);
}

// "." + stem + "." + a leftover tail, for this stem only.
bool isLeftoverNameOf(const std::string& name, const std::string& stem)
{
    if (stem.empty() || name.size() < stem.size() + 3 || name[0] != '.' || name.compare(1, stem.size(), stem) != 0
        || name[stem.size() + 1] != '.')
        return false;
    return leftoverTail(std::string_view(name).substr(stem.size() + 2));
}

std::string hidden(const fs::path& folder, const fs::path& target, std::string_view tail)
{
    std::string name(1, '.');
    name += target.filename().native();
    name += '.';
    name += Mark;
    name += tail;
    return (folder / name).native();
}

} // namespace

std::string temporaryTemplate(const fs::path& folder, const fs::path& target) { return hidden(folder, target, "XXXXXX"); }

std::string repairTemplate(const fs::path& folder, const fs::path& target)
{
    return hidden(folder, target, "repair-XXXXXX");
}

fs::path seedName(const fs::path& target)
{
    return hidden(target.has_parent_path() ? target.parent_path() : fs::path(), target, "seed");
}

bool isLeftoverName(const std::string& name)
{
    // "." + the final file's name + "." + a tail; checked by hand, as every
    // start runs it on each file of the data folder.
    if (name.size() < 3 || name[0] != '.')
        return false;
    const std::string_view rest = std::string_view(name).substr(1);
    // the stem may itself hold dots ("SENSORI.MDB"): try each split
    for (std::size_t dot = rest.find('.', 1); dot != std::string_view::npos; dot = rest.find('.', dot + 1))
        if (leftoverTail(rest.substr(dot + 1)))
            return true;
    return false;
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

int removeLeftoversOf(const fs::path& file)
{
    std::error_code ec;
    const std::string stem = file.filename().string();
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (!ec && fs::is_regular_file(st) && isLeftoverNameOf(it->path().filename().string(), stem))
            found.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& p : found)
        if (fs::remove(p, ec))
            ++removed;
    return removed;
}

} // namespace gasecu
