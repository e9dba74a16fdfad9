#include "params/lambda_write.h"

#include "link/scheduler.h"
#include "params/records.h"
#include "shell/conversions.h"

#include <stdexcept>

namespace gasecu {

Bytes DatiBloccoLambda(int sonda, bool valoriLetti)
{
    if (sonda < 0 || sonda > 1)
        throw std::out_of_range("lambda probe");
    auto& im = ImmagineParametri;
    auto valore = [&](const Parametro& p) { return valoriLetti ? p.ValoreLetto : p.Valore; };
    Bytes d;
    auto aggiungo = [&](double v, int larghezza) {
        const Bytes b = CodificoInByte(v, larghezza);
        d.insert(d.end(), b.begin(), b.end());
    };
    aggiungo(sonda, 1);
    for (int i = 1; i < 4; ++i)
        aggiungo(valore(im.SondeComuni[i]), 1);
    aggiungo(valore(im.SondaProbe[sonda][0]), 1);
    for (int i = 1; i < 5; ++i)
        aggiungo(ConvertoInSenzaSegno16(valore(im.SondaProbe[sonda][i])), 2);
    return d;
}

void PreparoScritturaLambda(int copia, int inizio, int soloCoda, int codice)
{
    if (inizio < 0 || inizio + 1 > UltimaVoceListaRichieste)
        throw std::out_of_range("write queue entry");
    const bool timeoutAttivo = TimeOutReq && TimeOutReq->isEnabled();
    if (timeoutAttivo)
        TimeOutReq->setEnabled(false);
    for (int j = 0; j < 2; ++j) {
        Bytes m{0x3B, 0xBA};
        const Bytes dati = DatiBloccoLambda(j, copia == 1);
        m.insert(m.end(), dati.begin(), dati.end());
        const auto voce = std::size_t(inizio + j);
        CodaScrittura.Messaggio[voce] = m;
        CodaScrittura.Codice[voce] = codice;
        CodaScrittura.Timeout[voce] = 2000;
    }
    CodaScrittura.Codice[std::size_t(inizio + 2)] = -1;
    CodaScrittura.Messaggio[std::size_t(inizio + 2)].clear();
    if (timeoutAttivo)
        TimeOutReq->setEnabled(true);
    if (soloCoda != 0)
        return;
    CodaScrittura.Indice = 0;
    PreparoMessaggio(CodaScrittura.Messaggio[0], CodaScrittura.Codice[0], CodaScrittura.Timeout[0], 100);
}

} // namespace gasecu
