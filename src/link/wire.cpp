// The read and write requests by local id.
#include "link/wire.h"

namespace gasecu {

namespace {
Bytes conIdLocale(std::uint8_t servizio, std::uint8_t idLocale, const Bytes& dati)
{
    Bytes m{servizio, idLocale};
    m.insert(m.end(), dati.begin(), dati.end());
    return m;
}
} // namespace

Bytes RichiestaLettura(std::uint8_t idLocale, const Bytes& dati)
{
    return conIdLocale(sid::ReadDataByLocalIdentifier, idLocale, dati);
}

Bytes RichiestaLettura(std::uint8_t idLocale, std::initializer_list<std::uint8_t> dati)
{
    return RichiestaLettura(idLocale, Bytes(dati));
}

Bytes RichiestaScrittura(std::uint8_t idLocale, const Bytes& dati)
{
    return conIdLocale(sid::WriteDataByLocalIdentifier, idLocale, dati);
}

Bytes RichiestaScrittura(std::uint8_t idLocale, std::initializer_list<std::uint8_t> dati)
{
    return RichiestaScrittura(idLocale, Bytes(dati));
}

} // namespace gasecu
