#pragma once
#include <QByteArray>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace gasecu {

// File names in the program's data are compared without regard to case (the
// data comes from a case-insensitive system); the real name on disk is kept.
// Returns the existing entry of folder whose name equals name ignoring case.
std::optional<std::filesystem::path> findEntryNoCase(const std::filesystem::path& folder, const QString& name);

// folder / a / b ... with each component resolved ignoring case where it exists;
// a missing component keeps the given spelling. Empty when a component is no
// safe file name (see isSafeFileName): the path would not stay below folder.
std::filesystem::path resolveNoCase(const std::filesystem::path& folder, const QStringList& components);

// A name from a user, a settings file, a database or the ECU used as a file
// name: exactly one component, no separator, not "." or "..", no NUL.
bool isSafeFileName(const QString& name);
// folder/name when name is safe and the result lies under folder.
std::optional<std::filesystem::path> childPath(const std::filesystem::path& folder, const QString& name);

// Writes the whole file through a temporary file in the same folder and a
// rename, so a crash or a full disk never leaves half a file.
bool writeFileWhole(const std::filesystem::path& file, const QByteArray& contents, QString* error = nullptr);
// The same for a work file that no later start reads (the map image, a
// download file, a merge: each start removes them): whole, but never synced,
// since a sync would only wait for the disk, behind every other program's
// writes.
bool writeWorkFileWhole(const std::filesystem::path& file, const QByteArray& contents, QString* error = nullptr);
// Told of each file writeFileWhole has put in place, after its rename; tests
// watch the disk through it. An empty function stops the telling.
void setFileWriteWatcher(std::function<void(const std::filesystem::path&)> watcher);
// Whether a write waits for the disk (fsync, SQLite's syncs) before it counts
// as done: on unless turned off. The fuzz targets and the tests turn it off;
// their files are thrown away (the fuzz targets' are written by the million).
void setWritesSynced(bool synced);
bool writesSynced();

// Only a regular file is read: a FIFO, a device or a folder in its place is
// refused at once, never waited on.
std::optional<QByteArray> readFileWhole(const std::filesystem::path& file, QString* error = nullptr);
// The file opened for reading (a descriptor the caller closes), or -1 with
// error set when it cannot be opened or is not a regular file.
int openRegularFile(const std::filesystem::path& file, QString* error = nullptr);

// Whether both are regular files holding the same bytes; false when either
// cannot be read. Read a piece at a time: nothing as large as the files.
bool sameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether the program may make and rename entries in folder (errno set when
// not); see setPermissionsCheckedAsUser.
bool canWriteIn(const std::filesystem::path& folder);

// Creates the folder and every missing parent; true when it exists afterwards.
bool createFolders(const std::filesystem::path& folder);

// The permissions for a file written in place of `file`: its own, or the
// usual ones of a new file where it does not exist yet.
unsigned modeForFile(const std::filesystem::path& file);

} // namespace gasecu
