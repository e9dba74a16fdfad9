#pragma once
#include <cstdint>
#include <filesystem>

namespace gasecu {

// Whether a folder has room for bytes more: as much is written to a file of
// no name there and given back. 0 when it has, else the errno of the write
// that failed (ENOSPC, EDQUOT, EFBIG, EROFS ...). A long process asks this
// before it starts, so that a full disk is told before the work, not after it.
int ProvoSpazio(const std::filesystem::path& cartella, std::int64_t byte);

} // namespace gasecu
