#pragma once
// What follows a parameter block or a write acknowledgement for a page. The
// parameter layer decodes what every reader of a block shares and hands the
// rest to the rows the pages register from their registration functions (a
// table filled at start-up, like the recovery rows): the first row of the
// reply's (service, local id) that takes the reply runs.
#include "link/request.h"
#include "link/wire.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gasecu {

// Lettura: the page reads the block's fields itself instead of the common
// decoding (the changeover page's state channels in the status block);
// Seguito: what follows the decoding on the page.
enum class Tappa { Lettura, Seguito };

inline constexpr std::uint8_t RispostaBlocco = RispostaPositiva(sid::ReadDataByLocalIdentifier),
                              RispostaScrittura = RispostaPositiva(sid::WriteDataByLocalIdentifier);

struct SeguitoPagina {
    std::uint8_t servizio; // RispostaBlocco or RispostaScrittura
    std::uint8_t idLocale;
    // The page is the one waiting for this reply (its page open, its request in flight).
    bool (*prendo)();
    // What follows the reply: the caller hands it to the link, once.
    Seguito (*seguo)(const Bytes& risposta);
    Tappa tappa = Tappa::Seguito;
};

// Rows are kept in the order registered; registering a row again changes nothing.
void RegistroSeguitiPagine(std::span<const SeguitoPagina> righe);
// The first registered row that takes this reply now, or nullptr.
const SeguitoPagina* SeguitoPer(std::uint8_t servizio, std::uint8_t idLocale, Tappa tappa = Tappa::Seguito);
// Runs that row and gives what it decides; nothing when no row takes the reply.
std::optional<Seguito> SeguoPagina(std::uint8_t servizio, const Bytes& risposta, Tappa tappa = Tappa::Seguito);

} // namespace gasecu
