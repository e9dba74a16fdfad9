#include "platform/instance_lock.h"
#include "temp_folder.h"

#include <QSysInfo>

#include <cstring>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

std::string textOf(pid_t pid, const QString& computer = QSysInfo::machineHostName())
{
    return std::to_string(pid) + "\ngasecu\n" + computer.toStdString() + "\n";
}

// A process number that runs nothing now.
pid_t endedPid()
{
    const pid_t p = ::fork();
    if (p == 0)
        ::_exit(0);
    int st = 0;
    ::waitpid(p, &st, 0);
    return p;
}

} // namespace

// Whatever a lock file holds, only a live holder of the system's lock keeps
// a start out: what a power cut or a killed copy left is taken over, and the
// file then names this copy. A lock naming another computer is left alone.
TEST(InstanceLock, WhatNoLiveCopyHoldsIsTakenOver)
{
    struct Caso {
        const char* nome;
        std::optional<std::string> testo; // nothing: no file
        InstanceLock::Result atteso;
        bool ripreso;
    };
    const Caso casi[] = {
        {"no lock file", std::nullopt, InstanceLock::Result::Taken, false},
        {"an empty file", std::string(), InstanceLock::Result::Taken, true},
        {"64 NUL bytes after a power cut", std::string(64, '\0'), InstanceLock::Result::Taken, true},
        {"bytes that are no lock", "\x7f" "ELF garbage\n\n\xff", InstanceLock::Result::Taken, true},
        {"a copy's lock whose pid ended", textOf(endedPid()), InstanceLock::Result::Taken, true},
        {"a pid another program runs now", textOf(1), InstanceLock::Result::Taken, true},
        {"a copy on another computer", textOf(endedPid(), QSysInfo::machineHostName() + "-other"),
         InstanceLock::Result::OtherComputer, false},
        // a crash cut the text short, before its three lines ended
        {"cut in its number", std::to_string(endedPid()).substr(0, 2), InstanceLock::Result::Taken, true},
        {"cut after its number", std::to_string(endedPid()) + "\n", InstanceLock::Result::Taken, true},
        {"cut in the program's name", std::to_string(endedPid()) + "\ngas", InstanceLock::Result::Taken, true},
        {"cut before the computer", std::to_string(endedPid()) + "\ngasecu\n", InstanceLock::Result::Taken, true},
        {"cut in another computer's name",
         std::to_string(endedPid()) + "\ngasecu\n" + (QSysInfo::machineHostName() + "-other").left(3).toStdString(),
         InstanceLock::Result::Taken, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TempFolder t;
        const fs::path file = t / "gasecu.lock";
        if (c.testo)
            TempFolder::put(file, *c.testo);
        InstanceLock l(file);
        ASSERT_EQ(l.tryLock(), c.atteso) << std::strerror(l.error());
        EXPECT_EQ(l.tookOver(), c.ripreso);
        if (c.atteso == InstanceLock::Result::Taken) {
            EXPECT_EQ(TempFolder::get(file), textOf(::getpid()));
            if (c.testo)
                EXPECT_EQ(l.previousText().toStdString(), *c.testo);
            l.unlock();
            EXPECT_FALSE(fs::exists(file)) << "the lock goes with its copy";
        } else {
            EXPECT_EQ(TempFolder::get(file), *c.testo) << "another computer's lock was touched";
            EXPECT_EQ(l.computer(), (QSysInfo::machineHostName() + "-other").toUtf8());
        }
    }
}

// A live copy's lock ends a second copy at once and is left as it is, until
// that copy ends, however it ends: a kill leaves its file, and the next start
// takes it.
TEST(InstanceLock, ALiveCopysLockKeepsOthersOutUntilItEnds)
{
    TempFolder t;
    const fs::path file = t / "gasecu.lock";
    {
        InstanceLock prima(file);
        ASSERT_EQ(prima.tryLock(), InstanceLock::Result::Taken);
        const std::string suo = TempFolder::get(file);
        InstanceLock seconda(file);
        EXPECT_EQ(seconda.tryLock(), InstanceLock::Result::HeldElsewhere);
        EXPECT_FALSE(seconda.isLocked());
        EXPECT_EQ(TempFolder::get(file), suo) << "the running copy's lock was touched";
    }
    EXPECT_FALSE(fs::exists(file));

    // another process holds the system's lock, then is killed: only system
    // calls in the child, which forks from a process that may run threads
    const std::string testo = textOf(endedPid());
    int verso[2], ritorno[2];
    ASSERT_EQ(::pipe(verso), 0);
    ASSERT_EQ(::pipe(ritorno), 0);
    const pid_t copia = ::fork();
    if (copia == 0) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
        const bool ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::write(fd, testo.data(), testo.size()) == ssize_t(testo.size());
        (void)!::write(ritorno[1], ok ? "y" : "n", 1);
        char c;
        (void)!::read(verso[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ritorno[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    {
        InstanceLock seconda(file);
        EXPECT_EQ(seconda.tryLock(), InstanceLock::Result::HeldElsewhere);
    }
    EXPECT_EQ(TempFolder::get(file), testo);
    ::kill(copia, SIGKILL);
    int st = 0;
    ASSERT_EQ(::waitpid(copia, &st, 0), copia);
    ASSERT_TRUE(fs::exists(file));
    InstanceLock dopo(file);
    EXPECT_EQ(dopo.tryLock(), InstanceLock::Result::Taken);
    EXPECT_TRUE(dopo.tookOver());
    EXPECT_EQ(dopo.previousText().toStdString(), testo);
    for (int fd : {verso[0], verso[1], ritorno[0], ritorno[1]})
        ::close(fd);
}

// A folder the lock cannot be made in is a failure with its cause, never
// another copy running.
TEST(InstanceLock, AFolderWithoutRoomOrRightsFailsWithItsCause)
{
    InstanceLock l("/proc/self/gasecu.lock");
    EXPECT_EQ(l.tryLock(), InstanceLock::Result::Failed);
    EXPECT_NE(l.error(), 0);
    TempFolder t;
    InstanceLock pieno(t / "gasecu.lock");
    {
        FileSizeLimit limite(0);
        EXPECT_EQ(pieno.tryLock(), InstanceLock::Result::Failed);
    }
    EXPECT_EQ(pieno.error(), EFBIG);
    EXPECT_FALSE(fs::exists(t / "gasecu.lock")) << "a lock this start made and could not write stays";
}

// A copy that ends removes its file while a start is on its way to take it,
// at either moment the start may meet it: the start then holds the lock on the
// file that has the name, so that the next start stays out, or finds the copy
// that took the name meanwhile.
TEST(InstanceLock, AStartRacingAClosingCopyHoldsTheFileThatHasTheName)
{
    using Step = InstanceLock::Step;
    struct Caso {
        const char* nome;
        Step quando;     // when the closing copy removes its file
        bool nuovaCopia; // a copy starts right after and takes the name
        InstanceLock::Result atteso;
    };
    const Caso casi[] = {
        {"removed once the start found it", Step::FoundExisting, false, InstanceLock::Result::Taken},
        {"removed once the start opened it", Step::Opened, false, InstanceLock::Result::Taken},
        {"removed once found, a new copy after", Step::FoundExisting, true, InstanceLock::Result::HeldElsewhere},
        {"removed once opened, a new copy after", Step::Opened, true, InstanceLock::Result::HeldElsewhere},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TempFolder t;
        const fs::path file = t / "gasecu.lock";
        InstanceLock chiude(file);
        ASSERT_EQ(chiude.tryLock(), InstanceLock::Result::Taken);
        std::optional<InstanceLock> nuova;
        InstanceLock avvio(file);
        int volte = 0;
        avvio.setRaceHook([&](Step s) {
            if (s != c.quando || volte++)
                return;
            chiude.unlock();
            if (c.nuovaCopia) {
                nuova.emplace(file);
                ASSERT_EQ(nuova->tryLock(), InstanceLock::Result::Taken);
            }
        });
        ASSERT_EQ(avvio.tryLock(), c.atteso) << std::strerror(avvio.error());
        ASSERT_GE(volte, 1) << "the race was not run";
        const std::string chi = TempFolder::get(file);
        InstanceLock dopo(file);
        EXPECT_EQ(dopo.tryLock(), InstanceLock::Result::HeldElsewhere) << "nobody holds the file that has the name";
        if (c.atteso == InstanceLock::Result::Taken) {
            EXPECT_TRUE(avvio.isLocked());
            EXPECT_EQ(chi, textOf(::getpid()));
            avvio.unlock();
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_FALSE(avvio.isLocked());
            EXPECT_TRUE(nuova->isLocked());
        }
    }
}

// What is no file where the lock goes is nobody's lock and no failure of the
// disk: it is told as what it is, and never opened, written or followed.
TEST(InstanceLock, WhatIsNoFileIsToldAsWhatItIs)
{
    using Entry = InstanceLock::Entry;
    struct Caso {
        const char* nome;
        void (*metto)(const fs::path& file);
        Entry atteso;
        const char* dove; // a link's target
    };
    const Caso casi[] = {
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, Entry::Folder, ""},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, Entry::Fifo, ""},
        {"a link to nothing", [](const fs::path& f) { fs::create_symlink("gone", f); }, Entry::BrokenLink, "gone"},
        {"a loop of links", [](const fs::path& f) { fs::create_symlink("gasecu.lock", f); }, Entry::BrokenLink, "gasecu.lock"},
        {"a link to a file", [](const fs::path& f) {
             TempFolder::put(f.parent_path() / "elsewhere", "");
             fs::create_symlink("elsewhere", f);
         }, Entry::Link, "elsewhere"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TempFolder t;
        const fs::path file = t / "gasecu.lock";
        c.metto(file);
        const fs::file_type tipo = fs::symlink_status(file).type();
        InstanceLock l(file);
        ASSERT_EQ(l.tryLock(), InstanceLock::Result::NotAFile) << std::strerror(l.error());
        EXPECT_EQ(l.entry(), c.atteso);
        EXPECT_EQ(l.linkTarget(), fs::path(c.dove));
        EXPECT_EQ(fs::symlink_status(file).type(), tipo);
        if (c.atteso == Entry::Link)
            EXPECT_EQ(TempFolder::get(t / "elsewhere"), "") << "written through the link";
    }
}
