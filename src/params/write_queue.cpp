/*
 * Packs a table row into one write request: the sub-id leads, then the cells in order.
 */
#include "params/write_queue.h"
#include "link/wire.h"

#include "shell/conversions.h"

namespace gasecu {

Bytes RichiestaRigaMappa(std::uint8_t sottoId, const std::vector<double>& celle)
{
    Bytes d{sottoId};
    for (double v : celle) {
        // Two bytes a cell: 8 cells make d 17 bytes long, none leaves the sub-id alone.
        const Bytes b = CodificoInByte(ConvertoInSenzaSegno16(v), 2);
        d.insert(d.end(), b.begin(), b.end());
    }
    return RichiestaScrittura(idlocale::MappaDeformazione, d);
}

} // namespace gasecu
