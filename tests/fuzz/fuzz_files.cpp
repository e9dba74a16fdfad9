// Settings, language and map-image files as they may be found on disk: read
// whole or refused, never half-read, never a crash.
#include "mapfiles/map_image.h"
#include "platform/files.h"
#include "platform/ini_profile.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "F.INI";
    writeFileWhole(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const QString& s : LeggoSezioni(file))
        LeggoChiavi(file, s);
    LeggoProfilo(file, QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM1"));
    ScrivoProfilo(file, QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM2"));
    LeggoFileImmagineMappa(file);
    LeggoRecordMappa(file, 1 + int(size % 4000));
    return 0;
}
