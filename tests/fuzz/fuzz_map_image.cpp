// A map image file of any content: refused whole or read, and a record written
// into an accepted one reads back.
#include "fuzz_common.h"
#include "mapfiles/map_image.h"

using namespace gasecu;
using namespace gasecu::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    const std::filesystem::path file = cartella / "OWLMAPPA.TMP";
    // The first two bytes choose the record; the rest is the file.
    const int record = size >= 2 ? (data[0] | (data[1] << 8)) % 5000 : 1;
    const std::size_t salto = std::min<std::size_t>(size, 2);
    if (!writeFileWhole(file, Dati(data + salto, size - salto)))
        return 0;
    const bool letto = LeggoFileImmagineMappa(file).has_value();
    const auto valore = LeggoRecordMappa(file, record);
    if (valore && !letto)
        Violazione("a record was read from a refused file");
    if (ScrivoRecordMappa(file, record, QByteArrayLiteral("-00123"))) {
        const auto riletto = LeggoRecordMappa(file, record);
        if (!riletto || *riletto != -123)
            Violazione("a written record does not read back");
    }
    return 0;
}
