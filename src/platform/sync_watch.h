#pragma once
#include <filesystem>
#include <functional>

namespace gasecu {

// What a sync waits for: one file's data, one folder's entries (fsync of the
// folder), or everything written on a disk (syncfs).
enum class SyncKind { File, Folder, Disk };

// Told of each sync a synced write makes, before it, with what it syncs: a
// whole-file write's temporary file (its data, before the rename) and its
// folder (the rename); a file set's disks, journal and folders. Tests watch
// the order through it; an empty function stops it.
void setSyncWatcher(std::function<void(SyncKind, const std::filesystem::path&)> watcher);
// The watcher told (from the platform's own syncs).
void tellSync(SyncKind kind, const std::filesystem::path& what);

// Tests running as root: a folder's write permission judged from its mode
// bits as for any other user (root may write anywhere), so that a test sees
// what a fitter's read-only folder does.
void setPermissionsCheckedAsUser(bool on);

} // namespace gasecu
