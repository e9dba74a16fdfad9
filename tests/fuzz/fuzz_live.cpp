// Any live block, against any requested-channel list, decodes without reading
// past the reply or writing past the sample.
#include "live/acquisition_blocks.h"
#include "live/requested_channels.h"

#include <cstddef>
#include <cstdint>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // the first byte: how many list entries follow (each an id as two bytes)
    const std::size_t voci = std::min<std::size_t>(data[0] % 54, (size - 1) / 2);
    ListaCanaliRichiesti.fill({});
    for (std::size_t k = 0; k < voci; ++k)
        ListaCanaliRichiesti[k].IdCanale = std::int16_t(data[1 + 2 * k] | (data[2 + 2 * k] << 8));
    PreparoIndiciCanali();
    const Bytes risposta(data + 1 + 2 * voci, data + size);
    InterpretoListaCanali(risposta);
    InterpretoBloccoAcquisizione(risposta);
    InterpretoBloccoAcquisizioneTemperature(risposta);
    return 0;
}
