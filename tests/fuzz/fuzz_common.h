#pragma once
// What the fuzz targets share: a folder in RAM for the files they write, so
// that millions of inputs never touch a disk.
#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace gasecu::fuzz {

inline const std::filesystem::path& CartellaRam()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/gasecu-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/gasecu-fuzz-XXXXXX"));
    static const std::filesystem::path p(dir.path().toStdString());
    return p;
}

// Empties the folder of what the last input left.
inline void SvuotoCartella(const std::filesystem::path& cartella)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(cartella, ec))
        std::filesystem::remove_all(e.path(), ec);
}

inline QByteArray Dati(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the code under test: a finding, with its reason.
[[noreturn]] inline void Violazione(const char* perche)
{
    std::fprintf(stderr, "fuzz: %s\n", perche);
    std::abort();
}

} // namespace gasecu::fuzz
