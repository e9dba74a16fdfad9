// An identification reply of any length and content decodes or is refused.
#include "ident/identification.h"

#include <cstddef>
#include <cstdint>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IdentificazioneCentralinaT id;
    DecodificoIdentificazione(Bytes(data, data + size), id);
    return 0;
}
