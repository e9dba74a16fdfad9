#include "link/scheduler.h"

#include "platform/services.h"

#include <algorithm>

namespace gasecu {

bool CodiceDaConservare(int codice)
{
    return std::find(CodiciDaConservare.begin(), CodiciDaConservare.end(), codice) != CodiciDaConservare.end();
}

void RegistroRisposteT::registro(std::uint8_t servizio, GestoreRisposta gestore)
{
    perServizio_[servizio] = std::move(gestore);
}

void RegistroRisposteT::registro(std::uint8_t servizio, std::uint8_t sottocodice, GestoreRisposta gestore)
{
    perSottocodice_[{servizio, sottocodice}] = std::move(gestore);
}

void RegistroRisposteT::rimuovo(std::uint8_t servizio) { perServizio_.erase(servizio); }

void RegistroRisposteT::rimuovo(std::uint8_t servizio, std::uint8_t sottocodice)
{
    perSottocodice_.erase({servizio, sottocodice});
}

const GestoreRisposta* RegistroRisposteT::trovo(const Bytes& dati) const
{
    if (dati.empty())
        return nullptr;
    if (dati.size() >= 2) {
        auto it = perSottocodice_.find({dati[0], dati[1]});
        if (it != perSottocodice_.end() && it->second)
            return &it->second;
    }
    auto it = perServizio_.find(dati[0]);
    if (it != perServizio_.end() && it->second)
        return &it->second;
    return nullptr;
}

void RegistroRisposteT::azzero()
{
    perServizio_.clear();
    perSottocodice_.clear();
}

} // namespace gasecu
