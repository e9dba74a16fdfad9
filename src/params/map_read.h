#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <vector>

namespace gasecu {

// The memory read of the ECU's map memory (block F0) into the map image file.
// Words are gathered here and the file is written whole when the last one has
// arrived, so a read that fails half-way leaves the earlier map image as it was.
struct LetturaMappaT {
    std::uint32_t Inizio = 0xE0000;
    std::uint32_t Fine = 0xE1F3F; // inclusive
    std::uint32_t Corrente = 0xE0000;
    int ParoleRichieste = 0; // of the request in flight
    std::vector<std::uint16_t> Parole;
};
inline LetturaMappaT LetturaMappa;
// The map read's part of the global reset: no read under way.
inline void AzzeroLetturaMappa() { LetturaMappa = {}; }

// Starts a read of start..end (inclusive): returns the first request
// 21 F0 a0 a1 a2 n, which the caller sends under its code (240, 847 or 900).
Bytes AvvioLetturaMappa(std::uint32_t inizio = 0xE0000, std::uint32_t fine = 0xE1F3F);
// Number of requests of a read (50 words each).
int RichiesteLetturaMappa();
// One reply (61 F0) of the read: its words gathered. False while more follows
// (the page then asks for the next part with ChiedoParteSuccessivaMappa); true
// once the map is complete and its image file written whole. Throws on a reply
// of the wrong length or a failed write.
bool RicevoParteMappa(const Bytes& risposta);
// Parts read so far, against RichiesteLetturaMappa().
int AvanzamentoLetturaMappa();
// The next part after P3, under codice with its time-out (the one set already
// when not given), or under the code in flight.
Seguito ParteSuccessivaMappa(int codice, int timeoutMs = -1);
Seguito ParteSuccessivaMappa();
// The same, handed to the link at once.
void ChiedoParteSuccessivaMappa();

} // namespace gasecu
