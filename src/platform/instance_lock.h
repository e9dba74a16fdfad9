#pragma once
#include <QByteArray>
#include <filesystem>

namespace gasecu {

// One running copy per data folder. The file is held by an advisory lock of
// the system (flock), which ends with the process that holds it: a copy
// killed or cut off by a power cut holds nothing, whatever its file still
// says. The file's text (pid, program, computer, as Qt's lock files have it)
// only tells who holds it, except that a lock naming another computer is left
// alone: that copy's lock may not reach this one over a shared folder.
class InstanceLock {
public:
    enum class Result { Taken, HeldElsewhere, Failed };

    explicit InstanceLock(std::filesystem::path file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Taken: this copy holds it. HeldElsewhere: a live copy does. Failed: the
    // file cannot be opened or written; error() says why.
    Result tryLock();
    // Removes the file and lets it go; safe from a signal's end handler.
    void unlock();
    bool isLocked() const { return fd_ >= 0; }
    int error() const { return errno_; }
    // Whether a file no live copy held was there already (a copy that was
    // stopped without removing it), and what it held ("" when empty).
    bool tookOver() const { return tookOver_; }
    const QByteArray& previousText() const { return previous_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    int errno_ = 0;
    bool tookOver_ = false;
    QByteArray previous_;
};

} // namespace gasecu
