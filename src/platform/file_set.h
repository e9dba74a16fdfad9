#pragma once
// Files that belong together (a map and its raw copy, the files of a data
// update, a pasted folder) are put in place as one set: each is first written
// whole in the program's work folder, then a journal naming every move is
// written, then the moves are made and the journal goes. A stop before the
// journal leaves every old file; a stop after it is finished by the next start
// (FinishInterruptedSets), so nobody ever sees half a set.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace gasecu {

// The work folder of a data folder: on its disk, emptied by each start.
inline std::filesystem::path workFolderOf(const std::filesystem::path& data) { return data / ".work"; }

class FileSet {
public:
    // work: the program's work folder (made when missing), on the disk of the
    // files it replaces; a target on another disk is staged beside itself.
    explicit FileSet(std::filesystem::path work);
    // What was staged and not committed goes.
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // target's new bytes, staged now (its folder is made at commit); with
    // time, the file's modification time.
    bool write(const std::filesystem::path& target, const QByteArray& bytes, QString* error = nullptr,
               std::optional<std::filesystem::file_time_type> time = std::nullopt);
    // A regular file's bytes copied as target's new bytes, keeping the
    // source's modification time; the copy ends up writable.
    bool copy(const std::filesystem::path& source, const std::filesystem::path& target, QString* error = nullptr);
    // The file staged last ends up writable, whatever the old one was.
    void lastWritable();
    // target goes with the set (nothing when it is not there). Removals are
    // made before the moves: a file that must never stand beside another
    // set's version of its companion (a map's raw copy) is removed here and
    // written too, so it is missing for a moment rather than mismatched.
    void remove(const std::filesystem::path& target);
    // target (with its missing parents) made with the set, even empty.
    void makeFolder(const std::filesystem::path& target);

    // The targets staged so far, in order.
    std::vector<std::filesystem::path> targets() const;
    bool empty() const { return moves_.empty() && removals_.empty() && folders_.empty(); }
    // The errno of this set's last call that failed (0 when none did).
    int cause() const { return cause_; }

    // Puts the whole set in place. False (error set) when the journal cannot
    // be written: then nothing was changed.
    bool commit(QString* error = nullptr);

    // A new empty folder in the work folder, for a folder built file by file
    // that is to become target (or for target moved out of the way): beside
    // target, hidden, when the work folder is on another disk.
    static std::filesystem::path stagingFolder(const std::filesystem::path& work, const std::filesystem::path& target,
                                               QString* error = nullptr);

private:
    struct Move {
        std::filesystem::path from, to;
        bool folder = false;
    };
    std::filesystem::path stageFor(const std::filesystem::path& target, QString* error);
    static void writable(const std::filesystem::path& staged);
    bool commitWhole(QString* error);
    std::filesystem::path work_;
    std::vector<Move> moves_;
    std::vector<std::filesystem::path> removals_;
    std::vector<std::filesystem::path> folders_;
    bool done_ = false;
    int cause_ = 0;
};

// At start, before anything reads the data: every set whose journal is there
// is finished. The number of sets finished.
int FinishInterruptedSets(const std::filesystem::path& work);
// What an interrupted write left in the work folder (staged files, folders
// half copied or half deleted) goes; only while no set is being written. The
// number of entries removed.
int ClearWorkFolder(const std::filesystem::path& work);

// What a write changed reaches the disk, and nothing more: never the whole
// disk, whose sync waits for every other program's writes as well (unless
// writes are not synced, see setWritesSynced). syncFolderEntries: a folder's
// entries (its fsync), after files were moved into or out of it;
// syncFolderTree: every file's data and every folder's entries under root, a
// folder built file by file. False, errno set, when the system cannot say it
// did.
bool syncFolderEntries(const std::filesystem::path& folder);
// folder made with its missing parents, each new one's entry on the disk: a
// folder a set's files go into later (createFolders, synced).
bool createFoldersSynced(const std::filesystem::path& folder);
bool syncFolderTree(const std::filesystem::path& root);

// A work file removed without the loop waiting for the disk (on a disk
// mounted with discard, freeing a file's blocks waits for the device):
// renamed at once to one of the program's leftover names beside it, so that
// nothing finds it by its name any more and the next start clears it if this
// run does not, then unlinked on a thread of its own. False when it was there
// and could not be renamed (then it is removed where it stands).
bool removeWorkFile(const std::filesystem::path& file);

// Tests: told at each step that changes the disk (before and after a whole
// file is written, each move of a set, each file of a folder copied or
// removed), so that a test can stop the program there. Empty stops it.
void setDiskStepWatcher(std::function<void()> watcher);
void diskStep();

} // namespace gasecu
