// A fault-code list or context reply of any length and content decodes without
// reading past its end, and a list never yields more codes than it carries.
#include "diagnostics/faults_context.h"
#include "diagnostics/faults_texts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes dati(data, data + size);
    const ListaLetta l = DecodificoListaErrori(dati);
    if (l.errori.size() > MassimoErrori || (size >= 2 && l.errori.size() > (size - 2) / 3))
        std::abort();
    for (const ErroreRilevato& e : l.errori)
        if (e.Codice.size() != 5)
            std::abort();
    const bool scala = size > 0 && (data[0] & 1);
    DecodificoContesto(dati, scala, scala ? QStringLiteral("C31MY07") : QStringLiteral("QKS"));
    return 0;
}
