// A settings file of any content: read whole or not at all, written back with
// the key readable and a copy of what was not text.
#include "fuzz_common.h"
#include "platform/ini_profile.h"

using namespace gasecu;
using namespace gasecu::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    const std::filesystem::path file = cartella / "CORVANEQKD.INI";
    if (!writeFileWhole(file, Dati(data, size)))
        return 0;
    for (const QString& s : LeggoSezioni(file))
        for (const auto& kv : LeggoChiavi(file, s))
            LeggoProfilo(file, s, kv.first, QString());
    LeggoProfilo(file, QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM1"));
    if (ScrivoProfilo(file, QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM2"))
        && LeggoProfilo(file, QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QString()) != QLatin1String("COM2"))
        Violazione("a written key does not read back");
    return 0;
}
