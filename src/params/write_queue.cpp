#include "params/write_queue.h"
#include "link/wire.h"

#include "shell/conversions.h"

#include <stdexcept>

namespace gasecu {

CodaRichieste::CodaRichieste(ListaRichieste& lista, int primaVoce) : lista_(lista), voce_(primaVoce)
{
    if (primaVoce < 0 || primaVoce > UltimaVoceListaRichieste)
        throw std::out_of_range("request list entry");
}

CodaRichieste& CodaRichieste::metto(const Bytes& messaggio, int codice, int timeoutMs)
{
    if (voce_ > UltimaVoceListaRichieste)
        throw std::out_of_range("request list entry");
    const auto v = std::size_t(voce_);
    lista_.Messaggio[v] = messaggio;
    lista_.Codice[v] = codice;
    lista_.Timeout[v] = timeoutMs;
    ++voce_;
    return *this;
}

CodaRichieste& CodaRichieste::scrivo(std::uint8_t idLocale, const Bytes& dati, int codice, int timeoutMs)
{
    return metto(RichiestaScrittura(idLocale, dati), codice, timeoutMs);
}

CodaRichieste& CodaRichieste::chiudo()
{
    const auto v = std::size_t(voce_);
    lista_.Codice[v] = -1;
    lista_.Messaggio[v].clear();
    return *this;
}

void CodaRichieste::avvio(int intervalloMs)
{
    chiudo();
    AvvioLista(lista_, intervalloMs);
}

void AvvioLista(ListaRichieste& lista, int intervalloMs)
{
    lista.Indice = 0;
    PreparoMessaggio(lista.Messaggio[0], lista.Codice[0], lista.Timeout[0], intervalloMs);
}

void SvuotoLista(ListaRichieste& lista)
{
    lista.Indice = -1;
    lista.Codice[0] = -1;
}

void AvvioListaDa(ListaRichieste& lista, int voce, int intervalloMs)
{
    if (voce < 0 || voce > UltimaVoceListaRichieste)
        throw std::out_of_range("request list entry");
    const auto v = std::size_t(voce);
    lista.Indice = voce;
    PreparoMessaggio(lista.Messaggio[v], lista.Codice[v], lista.Timeout[v], intervalloMs);
}

Bytes RichiestaRigaMappa(std::uint8_t sottoId, const std::vector<double>& celle)
{
    Bytes d{sottoId};
    for (double v : celle) {
        const Bytes b = CodificoInByte(ConvertoInSenzaSegno16(v), 2);
        d.insert(d.end(), b.begin(), b.end());
    }
    return RichiestaScrittura(idlocale::MappaDeformazione, d);
}

} // namespace gasecu
