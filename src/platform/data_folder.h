#pragma once
#include <QByteArray>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gasecu {

// The per-user data folder, which stands for the program folder: every file
// the program reads or writes lives there. $XDG_DATA_HOME/gasecu, by default
// ~/.local/share/gasecu.
std::filesystem::path userDataFolder();

// What the program keeps only to start faster (drawn pictures): losing it
// loses nothing. $XDG_CACHE_HOME/gasecu, by default ~/.cache/gasecu.
std::filesystem::path userCacheFolder();

// The data shipped with the program (language files, pictures, databases):
// <executable dir>/../share/gasecu, else the source tree's data/ folder.
std::filesystem::path shippedDataFolder();

// Creates target when missing and copies into it every shipped file it lacks
// (a name that differs only in case counts as there). As dpkg treats a
// conffile, a copy that holds what a version shipped at its path (this one's
// shipped data or the history) follows a newer shipped file, and one that the
// user or the program changed is kept as it is and never replaced; such a
// copy of a file no longer shipped goes. What was seeded is listed in the
// folder's ".gasecu-shipped" (each copy's hash and the print of its shipped
// file), so a start whose shipped data did not change reads no file's bytes;
// the list never makes a copy follow or go, only the copy's bytes do. False
// when the folder cannot be made or a file could not be copied.
bool seedDataFolder(const std::filesystem::path& target, const std::filesystem::path& shipped);
// The same for only the entries directly in shipped (files and folders)
// that parte accepts, so that a start can copy what it reads first and the
// rest once its window is up.
bool seedDataFolder(const std::filesystem::path& target, const std::filesystem::path& shipped,
                    const std::function<bool(const std::filesystem::path& voce)>& parte);

// The file in the shipped data that holds, for each shipped file, the hashes
// of what it held in every version (the build writes it from
// packaging/earlier-shipped-hashes and the files it ships): a copy holding any
// of them counts as one nobody changed. Never seeded.
constexpr const char* ShippedHistoryName = "shipped-history";

// One line "<hash>\t<path>" for each file of shipped that seeding copies, the
// path spelled as the history names it.
QByteArray shippedFileHashes(const std::filesystem::path& shipped);
// The history file in shipped: the lines of earlier (lines that name no hash
// and path are left out) and the files shipped now, each once.
bool writeShippedHistory(const std::filesystem::path& shipped, const QByteArray& earlier, QString* error = nullptr);

// What a seeding step could not do: the file or folder of the data folder it
// was about, and the errno of the failure.
struct SeedingFailure {
    std::filesystem::path file;
    int cause = 0;
};

// One start's seeding in steps (what the start reads before its window, the
// rest once it is drawn): each step copies its part of the shipped data as
// seedDataFolder does, and finish() writes the list once, when it changed.
// Nothing outside the data folder is read, written or removed: a path of the
// list that climbs out of it, is absolute or passes a link is dropped, and a
// link in the data folder is left as the user made it, with nothing behind it
// touched (the shipped files below a linked folder are then not renewed).
// A copy is removed or replaced only at a path that some version shipped
// (this one's shipped data or its history) and only while it holds what a
// version shipped there: a list line naming any other path is dropped, and
// its file is left as it is. A copy kept as the user's is told once in the log.
class DataFolderSeeding {
public:
    DataFolderSeeding(std::filesystem::path target, std::filesystem::path shipped);
    ~DataFolderSeeding();
    // parte as above; empty: the whole shipped data. Of the entries rinnovo
    // accepts besides, only the copies already there follow a newer shipped
    // file, so that a start reads the new version of what its window shows
    // (the pictures) without copying them all before it.
    // The places of the data folder that are the user's whatever the list or
    // the history say, as paths below it (case aside): nothing at or below an
    // area is removed or replaced, and a kept folder stays when the removal
    // of a shipped file empties it. Set before the first step.
    void keepUsers(std::vector<std::string> areas, std::vector<std::string> folders);
    bool step(const std::function<bool(const std::filesystem::path& voce)>& parte = {},
              const std::function<bool(const std::filesystem::path& voce)>& rinnovo = {});
    bool finish();
    // Each file or folder a step or finish() failed on, once, in order.
    const std::vector<SeedingFailure>& failures() const;
    // The folders of the data folder that are links where the shipped data
    // have a folder, once each.
    const std::vector<std::filesystem::path>& linkedFolders() const;

private:
    struct Stato;
    std::unique_ptr<Stato> stato_;
};

} // namespace gasecu
