#pragma once
// Child processes of a test, waited for with a bound: a child that hangs fails
// the test that made it (and is killed), never the whole run.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gasecu::test {

// The threads this process runs now.
inline int FiliDelProcesso()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir(d);
    }
    return n;
}

// Their names, for a failure's message.
inline std::string NomiDeiFili()
{
    std::string nomi;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            char nome[64] = {};
            const std::string f = std::string("/proc/self/task/") + e->d_name + "/comm";
            if (FILE* c = std::fopen(f.c_str(), "r")) {
                if (std::fgets(nome, sizeof nome, c))
                    nome[std::strcspn(nome, "\n")] = 0;
                std::fclose(c);
            }
            nomi += (nomi.empty() ? "" : ", ") + std::string(nome);
        }
        ::closedir(d);
    }
    return nomi;
}

// The child's wait status once it ends; nothing when it has not ended within
// limite, and then it is killed and reaped.
inline std::optional<int> AttendoFiglio(pid_t pid, std::chrono::milliseconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    // the child's end wakes the poll (a pidfd is readable once it exits)
    const int pfd = int(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int stato = 0;
        const pid_t r = ::waitpid(pid, &stato, WNOHANG);
        if (r == pid || r < 0) {
            if (pfd >= 0)
                ::close(pfd);
            if (r == pid)
                return stato;
            return std::nullopt;
        }
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fine - std::chrono::steady_clock::now());
        if (resta.count() <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &stato, 0);
            if (pfd >= 0)
                ::close(pfd);
            return std::nullopt;
        }
        if (pfd >= 0) {
            pollfd p{pfd, POLLIN, 0};
            ::poll(&p, 1, int(std::min<long>(resta.count(), 1000)));
        } else {
            // no pidfd (an old kernel): look again shortly, still within the bound
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// A line the child writes on fd (without its end); nothing when the pipe
// closes or no whole line comes within limite.
inline std::optional<std::string> LeggoRiga(int fd, std::chrono::milliseconds limite)
{
    const auto fine = std::chrono::steady_clock::now() + limite;
    std::string riga;
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fine - std::chrono::steady_clock::now());
        if (resta.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(resta.count())) <= 0)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return riga;
        riga += c;
    }
}

} // namespace gasecu::test
