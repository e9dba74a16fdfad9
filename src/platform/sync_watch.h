#pragma once
#include <filesystem>
#include <functional>

namespace gasecu {

// Told of each fsync a synced whole-file write makes, before it: the
// temporary file's (its data, before the rename) and the folder's (the
// rename). Tests watch the order through it; an empty function stops it.
void setSyncWatcher(std::function<void(const std::filesystem::path&)> watcher);

} // namespace gasecu
