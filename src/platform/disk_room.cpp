#include "platform/disk_room.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace gasecu {

namespace {

// A file only this process sees: O_TMPFILE where the file system has it, else
// a name unlinked at once, so that a stop at any moment leaves nothing behind.
int fileSenzaNome(const std::filesystem::path& cartella)
{
#ifdef O_TMPFILE
    const int fd = ::open(cartella.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    std::string modello = (cartella / ".gasecu-room-XXXXXX").string();
    const int f = ::mkostemp(modello.data(), O_CLOEXEC);
    if (f >= 0)
        ::unlink(modello.c_str());
    return f;
}

} // namespace

int ProvoSpazio(const std::filesystem::path& cartella, std::int64_t byte)
{
    const int fd = fileSenzaNome(cartella);
    if (fd < 0)
        return errno;
    // Written, not only reserved: a write meets every limit the real one will.
    const std::vector<char> zeri(64 * 1024, 0);
    int esito = 0;
    for (std::int64_t fatti = 0; fatti < byte && esito == 0;) {
        const std::size_t pezzo = std::size_t(std::min<std::int64_t>(byte - fatti, std::int64_t(zeri.size())));
        const ssize_t n = ::write(fd, zeri.data(), pezzo);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            esito = n < 0 ? errno : ENOSPC;
        else
            fatti += n;
    }
    ::close(fd);
    return esito;
}

} // namespace gasecu
