/*
 * Packs a probe's values into the data of block BA and queues one write per probe, closing the
 * queue after the pair and starting it if asked.
 */
#include "params/lambda_write.h"

#include "link/scheduler.h"
#include "params/write_queue.h"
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
    // Byte 0 is the probe number, which takes the place of SondeComuni[0]; the sizes add up as 1 +
    // 3 + 1 + 4 * 2 = 13.
    aggiungo(sonda, 1);
    for (int i = 1; i < 4; ++i)
        aggiungo(valore(im.SondeComuni[i]), 1);
    aggiungo(valore(im.SondaProbe[sonda][0]), 1);
    for (int i = 1; i < 5; ++i)
        aggiungo(ConvertoInSenzaSegno16(valore(im.SondaProbe[sonda][i])), 2);
    return d;
}

void PreparoScritturaLambda(Valori valori, int inizio, Invio invio, int codice)
{
    // Both entries are checked before either is written, so a pair that does not fit leaves the
    // queue as it was.
    if (inizio < 0 || inizio + 1 > UltimaVoceListaRichieste)
        throw std::out_of_range("write queue entry");
    CodaRichieste coda(Lista::Scrittura, inizio);
    for (int j = 0; j < 2; ++j)
        coda.scrivo(idlocale::SondaLambda, DatiBloccoLambda(j, valori == Valori::Letti), codice);
    coda.chiudo();
    if (invio == Invio::Avvio)
        coda.avvio();
}

} // namespace gasecu
