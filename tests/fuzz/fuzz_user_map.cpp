// A map image as it may be found on disk turned into a user map: either a
// whole S-record file replaces the old map, or the old map stays as it was;
// no work file is ever left behind.
#include "fuzz_common.h"
#include "mapfiles/srecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = fuzz::CartellaRam();
    fuzz::SvuotoCartella(cartella);
    const std::filesystem::path immagine = cartella / "OWLMAPPA.TMP";
    const std::filesystem::path mappa = cartella / "m.FFG";
    const QByteArray vecchia("old map");
    writeFileWhole(immagine, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    writeFileWhole(mappa, vecchia);
    const int r = ConvertoMappaInS19(immagine, cartella / "m", QStringLiteral(".FFG"), QDate(2020, 1, 2));
    const auto scritta = readFileWhole(mappa);
    if (!scritta)
        std::abort();
    if (r == 0) {
        if (!scritta->startsWith("S0") || !scritta->endsWith("S804000000FB\r\n"))
            std::abort();
        // only a whole image is written: S0, 100 full S2 lines, S8
        if (scritta->count("\r\n") != 102)
            std::abort();
    } else if (*scritta != vecchia) {
        std::abort();
    }
    if (std::filesystem::exists(cartella / "m.AP1") || std::filesystem::exists(cartella / "m.APP"))
        std::abort();
    return 0;
}
