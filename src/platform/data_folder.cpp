#include "platform/data_folder.h"

#include "platform/files.h"
#include "platform/leftovers.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#ifndef GASECU_SOURCE_DATA_DIR
#define GASECU_SOURCE_DATA_DIR ""
#endif

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// Only an absolute variable counts, as the base-directory rules say.
fs::path baseFolder(const char* variabile, const fs::path& sottoHome)
{
    const char* xdg = std::getenv(variabile);
    if (xdg && xdg[0] == '/')
        return fs::path(xdg) / "gasecu";
    const char* home = std::getenv("HOME");
    return fs::path(home && home[0] ? home : "/tmp") / sottoHome / "gasecu";
}

} // namespace

fs::path userDataFolder() { return baseFolder("XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path userCacheFolder() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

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

struct Copia {
    fs::path temporaneo, finale;
};

// Writes a shipped file beside its final place under a temporary name; the
// data reach the disk before any copy is renamed.
bool scrivoTemporaneo(const fs::path& finale, const QByteArray& bytes, std::vector<Copia>& copie)
{
    const fs::path tmp = seedName(finale);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype fatto = 0;
    bool ok = true;
    while (ok && fatto < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + fatto, size_t(bytes.size() - fatto));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        fatto += n > 0 ? n : 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    copie.push_back({tmp, finale});
    return true;
}

using Parte = std::function<bool(const fs::path&)>;

// What the shipped data hold only for the build (a source tree's data/ folder
// does): the SQL the databases are made from and the pictures' script. The
// program reads none of it, so none of it is seeded.
bool soloPerLaCostruzione(const fs::directory_entry& voce, bool cimaSpedita)
{
    std::error_code ec;
    if (voce.is_directory(ec)) {
        static const char* const sorgenti[] = {"diagdb", "sensordb", "eobd"};
        const std::string nome = voce.path().filename().string();
        return cimaSpedita && std::any_of(std::begin(sorgenti), std::end(sorgenti), [&](const char* s) { return nome == s; });
    }
    const std::string estensione = voce.path().extension().string();
    return estensione == ".sql" || estensione == ".py";
}

// parte, when given, picks among shipped's own entries; below them all is copied.
bool seedInto(const fs::path& target, const fs::path& shipped, std::vector<Copia>& copie, const Parte* parte = nullptr,
              bool cima = true)
{
    if (!createFolders(target))
        return false;
    std::error_code ec;
    bool ok = true;
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
        if ((parte && !(*parte)(it->path())) || soloPerLaCostruzione(*it, cima))
            continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
        // The user's copy may be spelled in another case: it is still theirs.
        const auto existing = findEntryNoCase(target, name);
        if (it->is_directory(ec)) {
            ok = seedInto(existing ? *existing : target / it->path().filename(), it->path(), copie, nullptr, false) && ok;
            continue;
        }
        // a temporary an interrupted write left in the shipped data is no data
        if (existing || !it->is_regular_file(ec) || isLeftoverName(it->path().filename().string()))
            continue;
        auto bytes = readFileWhole(it->path());
        ok = bytes && scrivoTemporaneo(target / it->path().filename(), *bytes, copie) && ok;
    }
    return ok && !ec;
}

// Every copy's data on disk before any takes its name. Each file is synced
// itself, not the whole file system (which would wait for every other
// program's writes too), and several at once, so the journal commits them
// together.
bool sincronizzo(const std::vector<Copia>& copie)
{
    std::atomic<std::size_t> prossima{0};
    std::atomic<bool> ok{true};
    const auto lavoro = [&] {
        for (std::size_t i; (i = prossima++) < copie.size();) {
            const int fd = ::open(copie[i].temporaneo.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fdatasync(fd) != 0)
                ok = false;
            if (fd >= 0)
                ::close(fd);
        }
    };
    std::vector<std::thread> aiuti;
    const std::size_t quanti = std::min<std::size_t>(8, copie.size());
    for (std::size_t t = 1; t < quanti; ++t)
        aiuti.emplace_back(lavoro);
    lavoro();
    for (std::thread& t : aiuti)
        t.join();
    return ok;
}

} // namespace

bool seedDataFolder(const fs::path& target, const fs::path& shipped)
{
    return seedDataFolder(target, shipped, Parte{});
}

bool seedDataFolder(const fs::path& target, const fs::path& shipped, const Parte& parte)
{
    if (!createFolders(target))
        return false;
    std::error_code ec;
    if (shipped.empty() || !fs::is_directory(shipped, ec))
        return true; // nothing to seed from
    // Copies cut short must never pass for the user's own files: every copy
    // is on disk under a temporary name before the first one takes its name.
    std::vector<Copia> copie;
    bool ok = seedInto(target, shipped, copie, parte ? &parte : nullptr);
    const bool suDisco = copie.empty() || sincronizzo(copie);
    for (const Copia& c : copie) {
        if (!suDisco || ::rename(c.temporaneo.c_str(), c.finale.c_str()) != 0) {
            ::unlink(c.temporaneo.c_str());
            ok = false;
        }
    }
    // The new names are made durable folder by folder, not by another sync of
    // the whole file system.
    std::set<fs::path> cartelle;
    for (const Copia& c : copie)
        cartelle.insert(c.finale.parent_path());
    for (const fs::path& d : cartelle) {
        const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    return ok;
}

} // namespace gasecu
