#pragma once
#include <QByteArray>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace gasecu {

// Keeps bytes beside original under the first of nameFor(1), nameFor(2) ...
// that is free, with the original's permissions. The copy is written whole
// under a temporary name and then linked to its name, so an existing copy is
// never replaced and no copy is ever half there. The name taken, or nullopt.
std::optional<std::filesystem::path> keepCopy(const std::filesystem::path& original, const QByteArray& bytes,
                                              const std::function<std::filesystem::path(int n)>& nameFor,
                                              QString* error = nullptr);

} // namespace gasecu
