#pragma once
// Stops a piece of file work the way kill -9 or a power cut stops the program:
// the work runs in a child process that is killed (SIGKILL) once at every step
// it changes the disk at (each diskStep), then at moments drawn at random, and
// after each stop the test looks at what the disk holds.
#include "platform/file_set.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace gasecu::test {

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
            const pid_t pid = ::fork();
            if (pid == 0) {
                int n = 0;
                setDiskStepWatcher([k, n]() mutable {
                    if (++n == k)
                        ::raise(SIGKILL);
                });
                lavoro_();
                ::_exit(0);
            }
            const bool finita = attendo(pid);
            if (::testing::Test::HasFatalFailure())
                return k;
            SCOPED_TRACE("killed at step " + std::to_string(k));
            controllo_({k, finita});
            if (finita || ::testing::Test::HasFailure())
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
        const pid_t intero = ::fork();
        if (intero == 0) {
            lavoro_();
            ::_exit(0);
        }
        attendo(intero);
        const auto durata = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - inizio);
        std::mt19937 caso(seme);
        std::uniform_int_distribution<long> momento(0, std::max<long>(1, long(durata.count())));
        for (int i = 0; i < volte && !::testing::Test::HasFailure(); ++i) {
            prepara_();
            const pid_t pid = ::fork();
            if (pid == 0) {
                lavoro_();
                ::_exit(0);
            }
            ::usleep(useconds_t(momento(caso)));
            ::kill(pid, SIGKILL);
            const bool finita = attendo(pid);
            SCOPED_TRACE("random kill " + std::to_string(i) + ", seed " + std::to_string(seme));
            controllo_({-1, finita});
        }
    }

private:
    // Whether the child ended by itself.
    static bool attendo(pid_t pid)
    {
        int stato = 0;
        EXPECT_EQ(::waitpid(pid, &stato, 0), pid);
        if (WIFEXITED(stato)) {
            EXPECT_EQ(WEXITSTATUS(stato), 0) << "the work failed in the child";
            return true;
        }
        EXPECT_TRUE(WIFSIGNALED(stato) && WTERMSIG(stato) == SIGKILL);
        return false;
    }

    std::function<void()> prepara_, lavoro_;
    std::function<void(const Interruzione&)> controllo_;
};

} // namespace gasecu::test
