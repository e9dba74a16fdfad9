#pragma once
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <csignal>
#include <sys/resource.h>

// A throw-away folder for one test, with small helpers for raw bytes.
struct TempFolder {
    QTemporaryDir dir;
    std::filesystem::path path() const { return std::filesystem::path(dir.path().toStdString()); }
    std::filesystem::path operator/(const std::string& name) const { return path() / name; }

    static void put(const std::filesystem::path& p, const std::string& bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // read whole: a character at a time, an unoptimised build takes seconds
    // over the shipped databases
    static std::string get(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }
};

// A file set's journal stands in its work folder (a commit under way, or one cut short).
inline bool JournalIn(const std::filesystem::path& work)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".set")
            return true;
    return false;
}

// While alive, no file may grow past `bytes`: a write fails as on a full disk
// (for root too, unlike a read-only folder).
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
