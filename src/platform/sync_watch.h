#pragma once
#include <filesystem>
#include <functional>

namespace gasecu {

// What a sync waited for: one file's data, or one folder's entries (fsync of
// the folder). Nothing syncs a whole disk: that waits for every other
// program's writes too.
enum class SyncKind { File, Folder };

// Every sync the program makes for a write to count goes through these, so
// that what a test sees is the call itself. syncOpen: fsync of an open file
// (its data) or folder (its entries). syncDataOf: fdatasync of an open file
// (its data, not its times), told as a file's sync. True when the system
// says it is done.
bool syncOpen(int fd);
bool syncDataOf(int fd);

// Told of each sync once made, with its kind as made (a folder's fsync is a
// folder sync whatever the caller meant) and the path of what it was made on.
// Called on the thread that syncs; an empty function stops it.
void setSyncWatcher(std::function<void(SyncKind, const std::filesystem::path&)> watcher);

// Tests running as root: a folder's write permission judged from its mode
// bits as for any other user (root may write anywhere), so that a test sees
// what a fitter's read-only folder does.
void setPermissionsCheckedAsUser(bool on);

} // namespace gasecu
