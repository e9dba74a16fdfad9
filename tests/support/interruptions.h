#pragma once
// Stops a piece of file work the way kill -9 or a power cut stops the program:
// the work runs in a child process that is killed (SIGKILL) once at every step
// it changes the disk at (each diskStep), then at moments drawn at random, and
// after each stop the test looks at what the disk holds.
//
// The child is a fork of the test process, so it is made only while this
// process runs one thread: a copy of a threaded process can start with a lock
// (the allocator's, a Qt one) held by a thread it does not have, and wait for
// it for ever. Qt's pooled threads are let go first; any other thread fails the
// test at once, naming the count.
#include "platform/file_set.h"
#include "children.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace gasecu::test {

// A child process running lavoro then ending (_exit 0); -1 (and a failure)
// when this process has threads besides the test's own.
inline pid_t FiglioSenzaFili(const std::function<void()>& lavoro)
{
    // threads of pages already gone end by themselves: waited for, with a bound
    QThreadPool::globalInstance()->waitForDone(10000);
    const auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FiliDelProcesso() != 1 && std::chrono::steady_clock::now() < fine) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int fili = FiliDelProcesso();
    if (fili != 1) {
        ADD_FAILURE() << "the work would run in a copy of a process with " << fili << " threads (" << NomiDeiFili()
                      << "): give the test a fixture that starts no thread";
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        lavoro();
        ::_exit(0);
    }
    EXPECT_GT(pid, 0) << "fork failed";
    return pid;
}

struct Interruzione {
    int passo = -1;        // the step killed at; -1 a random moment
    bool finita = false;   // the work ran to its end before the kill
};

class Interruzioni {
public:
    // prepara lays the disk's state before each run (in this process), lavoro
    // is the write (in the child), controllo looks at the disk after the stop.
    Interruzioni(std::function<void()> prepara, std::function<void()> lavoro,
                 std::function<void(const Interruzione&)> controllo)
        : prepara_(std::move(prepara)), lavoro_(std::move(lavoro)), controllo_(std::move(controllo))
    {
    }

    // Killed at step 1, 2, ... until a run ends before its step comes; the
    // number of steps the work has.
    int aOgniPasso(int massimo = 20000)
    {
        for (int k = 1; k <= massimo; ++k) {
            prepara_();
            const pid_t pid = figlio([k] {
                int n = 0;
                setDiskStepWatcher([k, n]() mutable {
                    if (++n == k)
                        ::raise(SIGKILL);
                });
            });
            if (pid < 0)
                return k;
            const auto finita = attendo(pid, "the work killed at step " + std::to_string(k));
            if (!finita || ::testing::Test::HasFatalFailure())
                return k;
            SCOPED_TRACE("killed at step " + std::to_string(k));
            controllo_({k, *finita});
            if (*finita || ::testing::Test::HasFailure())
                return k - 1;
        }
        ADD_FAILURE() << "the work never ended";
        return massimo;
    }

    // volte kills at moments drawn from the time a whole run takes (the seed
    // is printed, so a failure can be run again).
    void aCaso(int volte, unsigned seme = std::random_device{}())
    {
        prepara_();
        const auto inizio = std::chrono::steady_clock::now();
        const pid_t intero = figlio([] {});
        if (intero < 0 || !attendo(intero, "the whole work"))
            return;
        const auto durata = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - inizio);
        std::mt19937 caso(seme);
        std::uniform_int_distribution<long> momento(0, std::max<long>(1, long(durata.count())));
        for (int i = 0; i < volte && !::testing::Test::HasFailure(); ++i) {
            prepara_();
            const pid_t pid = figlio([] {});
            if (pid < 0)
                return;
            // the moment of the kill is the thing drawn: no result rests on it
            ::usleep(useconds_t(momento(caso)));
            ::kill(pid, SIGKILL);
            const auto finita = attendo(pid, "the work killed at random");
            if (!finita)
                return;
            SCOPED_TRACE("random kill " + std::to_string(i) + ", seed " + std::to_string(seme));
            controllo_({-1, *finita});
        }
    }

private:
    pid_t figlio(const std::function<void()>& prima)
    {
        return FiglioSenzaFili([&] {
            prima();
            lavoro_();
        });
    }

    // Whether the child ended by itself; nothing (and a failure) when it did
    // not end within the bound.
    static std::optional<bool> attendo(pid_t pid, const std::string& cosa)
    {
        const auto stato = AttendoFiglio(pid, std::chrono::seconds(60));
        if (!stato) {
            ADD_FAILURE() << cosa << " did not end within 60 s (the child was killed)";
            return std::nullopt;
        }
        if (WIFEXITED(*stato)) {
            EXPECT_EQ(WEXITSTATUS(*stato), 0) << "the work failed in the child";
            return true;
        }
        EXPECT_TRUE(WIFSIGNALED(*stato) && WTERMSIG(*stato) == SIGKILL);
        return false;
    }

    std::function<void()> prepara_, lavoro_;
    std::function<void(const Interruzione&)> controllo_;
};

} // namespace gasecu::test
