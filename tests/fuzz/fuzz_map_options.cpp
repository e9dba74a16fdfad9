// A map image of any content as the diagnostic options are read from it:
// every code's option answered yes or no, never a crash, and a refused file
// holds no option.
#include "fuzz_common.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_options.h"

using namespace gasecu;
using namespace gasecu::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    const std::filesystem::path file = cartella / "OWLMAPPA.TMP";
    // The first byte is the ECU's software version (low half) and the code
    // asked in each of the three option records (high half); the rest is the file.
    const int versione = size > 0 ? data[0] % 16 : 0;
    const int codice = size > 0 ? data[0] / 16 : 0;
    const std::size_t salto = std::min<std::size_t>(size, 1);
    if (!writeFileWhole(file, Dati(data + salto, size - salto)))
        return 0;
    const bool accettato = LeggoFileImmagineMappa(file).has_value();
    const RequisitiDiagnosi requisiti = [](int indice) -> std::optional<RequisitoDiagnosi> {
        if (indice % 7 == 6)
            return std::nullopt;
        return RequisitoDiagnosi{indice % 5, indice % 3 != 0};
    };
    // Each option reads the whole file again: a few codes per input, the ones
    // out of the table among them, reach every record and bit in turn.
    for (int i : {-2, -1, codice, codice + 16, codice + 32, NumeroCodiciDiagnosi})
        if (LeggoOpzioneFileMappa(file, i, versione, requisiti) && (!accettato || i < -1 || i >= NumeroCodiciDiagnosi))
            Violazione("an option where there can be none");
    return 0;
}
