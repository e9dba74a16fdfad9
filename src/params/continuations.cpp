/*
 * Keeps the rows pages register for block replies and write acknowledgements, and runs the first
 * one that matches a reply and accepts it.
 */
#include "params/continuations.h"

#include <algorithm>
#include <vector>

namespace gasecu {

namespace {
// Built on first call, so rows can be registered during static initialisation.
std::vector<SeguitoPagina>& righe()
{
    static std::vector<SeguitoPagina> v;
    return v;
}
} // namespace

void RegistroSeguitiPagine(std::span<const SeguitoPagina> nuove)
{
    auto& v = righe();
    for (const SeguitoPagina& r : nuove) {
        const bool gia = std::any_of(v.begin(), v.end(), [&](const SeguitoPagina& x) {
            return x.servizio == r.servizio && x.idLocale == r.idLocale && x.prendo == r.prendo && x.seguo == r.seguo &&
                   x.tappa == r.tappa;
        });
        if (!gia)
            v.push_back(r);
    }
}

// The pointer aims into the vector, so a later registration may invalidate it. A row's prendo is
// asked last, after service, id and stage match.
const SeguitoPagina* SeguitoPer(std::uint8_t servizio, std::uint8_t idLocale, Tappa tappa)
{
    for (const SeguitoPagina& r : righe())
        if (r.servizio == servizio && r.idLocale == idLocale && r.tappa == tappa && r.prendo())
            return &r;
    return nullptr;
}

std::optional<Seguito> SeguoPagina(std::uint8_t servizio, const Bytes& risposta, Tappa tappa)
{
    // The local id is the second byte, so a shorter reply matches no row.
    if (risposta.size() < 2)
        return std::nullopt;
    const SeguitoPagina* r = SeguitoPer(servizio, risposta[1], tappa);
    if (!r)
        return std::nullopt;
    return r->seguo(risposta);
}

} // namespace gasecu
