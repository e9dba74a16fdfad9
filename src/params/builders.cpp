/*
 * Turns the parameter image into write messages and places them in the write queue. Each builder
 * takes either the current values or those read, encodes the block's fields in the order the
 * message needs, and adds them at the caller's entry. A caller can thus lay several blocks in
 * successive entries and pass Invio::Avvio with the last one. The DB and D3 builders depend on the
 * link being up; CC and D0 do not test it.
 */
#include "params/builders.h"

#include "params/flow.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <cmath>
#include <stdexcept>

namespace gasecu {

using namespace params;

namespace {
// Appends the value low byte first in exactly larghezza bytes, so the order of the calls is the
// layout of the message.
void aggiungo(Bytes& dati, double valore, int larghezza)
{
    const Bytes b = CodificoInByte(valore, larghezza);
    dati.insert(dati.end(), b.begin(), b.end());
}

double scelgo(const Parametro& p, bool valore) { return valore ? p.Valore : p.ValoreLetto; }

void controlloVoce(int indice)
{
    // The highest entry is refused because the end mark needs a place after the message.
    if (indice < 0 || indice > UltimaVoceListaRichieste - 1)
        throw std::out_of_range("write queue entry");
}
} // namespace

Bytes DatiBloccoCC(bool v)
{
    auto& b = ImmagineParametri.ParametriCC;
    Bytes d;
    for (int f = 1; f <= 7; ++f)
        aggiungo(d, CodificoCampo(b[f], scelgo(b[f], v)), b[f].Larghezza);
    return d;
}

void PreparoScritturaBloccoCC(Valori valori, int indice, Invio invio, int codice)
{
    controlloVoce(indice);
    CodaRichieste coda(Lista::Scrittura, indice);
    // chiudo runs even without a start, so a further block must be added after this call, at the
    // next entry.
    coda.scrivo(idlocale::BloccoCC, DatiBloccoCC(valori == Valori::Correnti), codice).chiudo();
    if (invio == Invio::Avvio)
        coda.avvio();
}

Bytes DatiBloccoD0(bool v)
{
    auto& b = ImmagineParametri.ParametriD0;
    Bytes d;
    // the fields the ECU takes; 5, 6, 9 and 14 are its own
    for (int f : {1, 2, 3, 4, 7, 8, 10, 11, 12, 13})
        aggiungo(d, CodificoCampo(b[f], scelgo(b[f], v)), b[f].Larghezza);
    return d;
}

void MandoGuadagnoOffsetIniezione(Valori valori, int indice, Invio invio, int codice)
{
    controlloVoce(indice);
    CodaRichieste coda(Lista::Scrittura, indice);
    coda.scrivo(idlocale::BloccoD0, DatiBloccoD0(valori == Valori::Correnti), codice).chiudo();
    if (invio == Invio::Avvio)
        coda.avvio();
}

Bytes DatiBloccoDB(bool v)
{
    auto& im = ImmagineParametri;
    Bytes d;
    auto percento = [&](const Parametro& p) {
        const double x = scelgo(p, v);
        // A value with no raw equivalent is scaled at 1024 for 100 %, so 50 becomes 512.
        aggiungo(d, ConvertoInSenzaSegno16(GrezzoDelValore(p, x).value_or(x * 1024 / 100)), p.Larghezza);
    };
    for (const auto& p : im.CurvaOL)
        percento(p);
    // Bits 0 and 1 are rebuilt from the two switches and bits 2 to 7 are kept: 0x07 with the
    // strategy on and the air temperature off gives 0x05.
    int flag = int(im.FlagOL.Valore) & 0xFC;
    if (scelgo(im.StrategiaOL, v) == 1)
        flag |= 1;
    if (scelgo(im.TempAriaOL, v) == 1)
        flag |= 2;
    aggiungo(d, flag, im.FlagOL.Larghezza);
    percento(im.PercentualeOL);
    return d;
}

void PreparoBloccoDB(int codice, Valori valori, int voce, Invio invio)
{
    // This comes before the entry check, so with the link down even an entry out of range returns
    // quietly.
    if (!CollegamentoAttivo())
        return;
    controlloVoce(voce);
    CodaRichieste coda(Lista::Scrittura, voce);
    coda.scrivo(idlocale::BloccoDB, DatiBloccoDB(valori == Valori::Correnti), codice);
    if (invio == Invio::Avvio)
        coda.avvio();
}

Bytes DatiBloccoD3(bool v)
{
    auto& b = ImmagineParametri.ParametriD3;
    Bytes d;
    for (int f = 1; f <= 16; ++f)
        aggiungo(d, CodificoCampo(b[f], scelgo(b[f], v)), b[f].Larghezza);
    return d;
}

void PreparoBloccoD3(int codice, Valori valori, int voce, Invio invio)
{
    if (!CollegamentoAttivo())
        return;
    controlloVoce(voce);
    CodaRichieste coda(Lista::Scrittura, voce);
    coda.scrivo(idlocale::BloccoD3, DatiBloccoD3(valori == Valori::Correnti), codice);
    if (invio == Invio::Avvio)
        coda.avvio();
}


Bytes RichiestaScritturaMemoria(double indirizzo, const Bytes& dati)
{
    Bytes d = CodificoInByte(indirizzo, 2);
    // The count takes one byte, so dati must not exceed 255 bytes.
    d.push_back(std::uint8_t(dati.size()));
    d.insert(d.end(), dati.begin(), dati.end());
    return RichiestaScrittura(idlocale::ScritturaMemoria, d);
}

} // namespace gasecu
