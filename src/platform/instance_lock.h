#pragma once
#include <QByteArray>
#include <filesystem>
#include <functional>

namespace gasecu {

// One running copy per data folder. The file is held by an advisory lock of
// the system (flock), which ends with the process that holds it: a copy
// killed or cut off by a power cut holds nothing, whatever its file still
// says. The file's text (pid, program, computer, as Qt's lock files have it)
// only tells who holds it, except that a lock naming another computer is left
// alone: that copy's lock may not reach this one over a shared folder.
class InstanceLock {
public:
    // Taken: this copy holds it. HeldElsewhere: a live copy here does.
    // OtherComputer: the file names another computer (computer()). NotAFile:
    // something else stands at its name (entry()). Failed: the file cannot be
    // opened or written; error() says why.
    enum class Result { Taken, HeldElsewhere, OtherComputer, NotAFile, Failed };
    // What stands at the lock's name when it is no file.
    enum class Entry { Folder, Link, BrokenLink, Fifo, Special };
    // The moments another copy may remove the file under a start: once the
    // start found the file there, and once it has opened it.
    enum class Step { FoundExisting, Opened };

    explicit InstanceLock(std::filesystem::path file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryLock();
    // Removes the file and lets it go; safe from a signal's end handler.
    void unlock();
    bool isLocked() const { return fd_ >= 0; }
    int error() const { return errno_; }
    // Whether a file no live copy held was there already (a copy that was
    // stopped without removing it), and what it held ("" when empty).
    bool tookOver() const { return tookOver_; }
    const QByteArray& previousText() const { return previous_; }
    // OtherComputer: the computer the lock names.
    const QByteArray& computer() const { return computer_; }
    // NotAFile: what stands there, and where a link leads.
    Entry entry() const { return entry_; }
    const std::filesystem::path& linkTarget() const { return linkTarget_; }
    const std::filesystem::path& file() const { return file_; }

    // For tests: runs at each step, so that another copy's end can be put
    // exactly there.
    void setRaceHook(std::function<void(Step)> hook) { raceHook_ = std::move(hook); }

private:
    Result notAFile(Entry e);

    std::filesystem::path file_;
    int fd_ = -1;
    int errno_ = 0;
    bool tookOver_ = false;
    QByteArray previous_;
    QByteArray computer_;
    Entry entry_ = Entry::Special;
    std::filesystem::path linkTarget_;
    std::function<void(Step)> raceHook_;
};

} // namespace gasecu
