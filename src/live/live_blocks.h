#pragma once
// The live blocks: every 0x61 reply of a live local id, routed by the open
// page, decoded, and the polling kept going.
#include "link/request.h"
#include "link/wire.h"
#include "live/views.h"
#include "params/changeover_switch.h" // the command the changeover step sends
#include "platform/serial_port.h"

#include <QString>

#include <cstdint>

namespace gasecu {

// True when the open page (CodicePagina) owns the block of a local id; false
// also for an id that is no live block.
bool PaginaPossiedeBlocco(std::uint8_t localId, int codicePagina);
bool BloccoVivo(std::uint8_t localId);

// A page that decodes a live block of its own (transients, RPM, installation,
// calibration and sensor calibration pages) implements this; it is a page port
// (PortePagina<PortaBlocchiVivi>), so only the open page's block reaches it.
class PortaBlocchiVivi {
public:
    virtual ~PortaBlocchiVivi() = default;
    // What follows the block, handed to the link by the dispatcher: the reply
    // taken and the send tick free, or the page's changeover step (PassoCommutazione).
    virtual Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) = 0;
};

// The handler of every live block (byte 1 0x61, byte 2 the local id).
Seguito InterpretoBloccoDatiPagina(const Bytes& risposta);

// The changeover step at the end of a live block: 3B CE with the inverse of
// bit 0 of STATOCOM, sent under request code `codice` when a page's switch
// asked for it, the send tick held until its acknowledgement or time-out;
// otherwise the reply is taken and the send tick free.
Seguito PassoCommutazione(int codice);
// The same handed to the link at once (a block that hands it over and then fails).
void EseguoRichiestaCommutazione(int codice);

// The alpha-ratio box of two 16-bit words: its text and colours.
struct TestoAlpha {
    QString testo;
    Colori colori;
};
TestoAlpha CalcoloAlpha(std::uint16_t w1, std::uint16_t w2);

// The live page's path of the live data block: decoded sample, numbered and
// timed, chart buffer, recording ring, new-sample flag, changeover.
Seguito BloccoDatiPaginaVivo(const Bytes& risposta);

// Registers the live blocks' handler for the nine live local ids.
void RegistroGestoriLive();

} // namespace gasecu
