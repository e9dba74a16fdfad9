#pragma once
// What the fuzz targets share: a folder in RAM for the files they write, so
// that millions of inputs never touch a disk.
#include "platform/files.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace gasecu::fuzz {

// The targets' files live in memory and are thrown away: no write waits for a disk.
inline const bool ScrittureSenzaAttesa = (setWritesSynced(false), true);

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

// Puts the byte patches of an input (three bytes of offset, one of value)
// into file.
inline void Rattoppo(char* file, std::size_t dimensione, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::size_t dove =
            (std::size_t(data[i]) | std::size_t(data[i + 1]) << 8 | std::size_t(data[i + 2]) << 16) % dimensione;
        file[dove] = char(data[i + 3]);
    }
}

// A database file damaged as an input says: an input that is itself a SQLite
// file is used as it is; any other is a list of byte patches (three bytes of
// offset, one of value) over the sample file.
inline QByteArray FileRattoppato(const QByteArray& campione, const std::uint8_t* data, std::size_t size)
{
    const QByteArray ingresso = Dati(data, size);
    if (ingresso.startsWith(QByteArrayLiteral("SQLite format 3")) || campione.isEmpty())
        return ingresso;
    QByteArray file = campione;
    Rattoppo(file.data(), std::size_t(file.size()), data, size);
    return file;
}

// The same file built in one buffer kept from input to input, for a sample
// big enough that a copy of it for every input costs more than the input's
// own work (the sanitizer maps and unmaps each such block). Valid until the
// next call.
inline const QByteArray& FileRattoppatoInPosto(const QByteArray& campione, const std::uint8_t* data, std::size_t size)
{
    static QByteArray ingresso;
    static QByteArray file;
    ingresso = Dati(data, size);
    if (ingresso.startsWith(QByteArrayLiteral("SQLite format 3")) || campione.isEmpty())
        return ingresso;
    if (file.size() != campione.size())
        file = QByteArray(campione.constData(), campione.size());
    else
        std::memcpy(file.data(), campione.constData(), std::size_t(campione.size()));
    Rattoppo(file.data(), std::size_t(file.size()), data, size);
    return file;
}

// Whether file holds exactly bytes; read through a buffer kept from input to
// input, for the same reason.
inline bool FileUguale(const std::filesystem::path& file, const QByteArray& bytes)
{
    static std::vector<char> letti;
    letti.resize(std::size_t(bytes.size()) + 1);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    const std::size_t n = std::fread(letti.data(), 1, letti.size(), f);
    std::fclose(f);
    return n == std::size_t(bytes.size()) && std::memcmp(letti.data(), bytes.constData(), n) == 0;
}

// The SQL scripts of a folder of the shipped data, in name order.
inline std::vector<std::filesystem::path> ScriptDati(const char* cartella)
{
    std::vector<std::filesystem::path> script;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GASECU_SOURCE_DATA_DIR) / cartella))
        if (e.path().extension() == ".sql")
            script.push_back(e.path());
    std::sort(script.begin(), script.end());
    return script;
}

// A broken promise of the code under test: a finding, with its reason.
[[noreturn]] inline void Violazione(const char* perche)
{
    std::fprintf(stderr, "fuzz: %s\n", perche);
    std::abort();
}

// The bytes of the sample file that crea builds (true when it could); a sample
// that cannot be built is the target's fault, never the input's.
template <typename Crea>
QByteArray CampioneCostruito(Crea crea, const char* perche)
{
    const std::filesystem::path file = CartellaRam() / "campione.db";
    if (!crea(file))
        Violazione(perche);
    QByteArray b = readFileWhole(file).value_or(QByteArray());
    std::filesystem::remove(file);
    return b;
}

} // namespace gasecu::fuzz
