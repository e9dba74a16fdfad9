#include "params/builders.h"

#include "params/flow.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <cmath>
#include <stdexcept>

namespace gasecu {

using namespace params;

namespace {
void aggiungo(Bytes& dati, double valore, int larghezza)
{
    const Bytes b = CodificoInByte(valore, larghezza);
    dati.insert(dati.end(), b.begin(), b.end());
}

double scelgo(const Parametro& p, bool valore) { return valore ? p.Valore : p.ValoreLetto; }

void controlloVoce(int indice)
{
    if (indice < 0 || indice > UltimaVoceListaRichieste - 1)
        throw std::out_of_range("write queue entry");
}

void metto(int indice, std::uint8_t lid, const Bytes& dati, int codice)
{
    Bytes m{0x3B, lid};
    m.insert(m.end(), dati.begin(), dati.end());
    CodaScrittura.Messaggio[std::size_t(indice)] = m;
    CodaScrittura.Codice[std::size_t(indice)] = codice;
    CodaScrittura.Timeout[std::size_t(indice)] = 2000;
}

void avvio(int indice)
{
    CodaScrittura.Codice[std::size_t(indice + 1)] = -1;
    CodaScrittura.Messaggio[std::size_t(indice + 1)].clear();
    CodaScrittura.Indice = 0;
    PreparoMessaggio(CodaScrittura.Messaggio[0], CodaScrittura.Codice[0], CodaScrittura.Timeout[0], 100);
}

// The time-out stays as it was while an entry is built.
struct TimeoutSospeso {
    bool era = TimeOutReq && TimeOutReq->isEnabled();
    TimeoutSospeso()
    {
        if (era)
            TimeOutReq->setEnabled(false);
    }
    ~TimeoutSospeso()
    {
        if (era)
            TimeOutReq->setEnabled(true);
    }
};
} // namespace

Bytes DatiBloccoCC(bool v)
{
    auto& b = ImmagineParametri.ParametriCC;
    Bytes d;
    for (int f = 1; f <= 7; ++f)
        aggiungo(d, CodificoCampo(b[f], scelgo(b[f], v)), b[f].Larghezza);
    return d;
}

void PreparoScritturaBloccoCC(bool usaCorrente, int indice, bool nonAvviare, int codice)
{
    controlloVoce(indice);
    {
        TimeoutSospeso t;
        metto(indice, 0xCC, DatiBloccoCC(usaCorrente), codice);
        CodaScrittura.Codice[std::size_t(indice + 1)] = -1;
    }
    if (!nonAvviare)
        avvio(indice);
}

Bytes DatiBloccoD0(bool v)
{
    auto& b = ImmagineParametri.ParametriD0;
    const double tick = NomiFileEdizione.DurataTick;
    Bytes d;
    aggiungo(d, ConvertoInSenzaSegno32(ArrotondoPari(scelgo(b[1], v) * tick * 524288.0 / 1000)), 4);
    aggiungo(d, ConvertoInSenzaSegno32(ArrotondoPari(scelgo(b[2], v) * 1024)), 4);
    aggiungo(d, ConvertoInSenzaSegno16(scelgo(b[3], v)), b[3].Larghezza);
    aggiungo(d, ConvertoInSenzaSegno16(scelgo(b[4], v)), b[4].Larghezza);
    aggiungo(d, scelgo(b[7], v), b[7].Larghezza);
    aggiungo(d, scelgo(b[8], v), b[8].Larghezza);
    aggiungo(d, ConvertoInSenzaSegno16(scelgo(b[10], v) * 1000), b[10].Larghezza);
    aggiungo(d, ConvertoInSenzaSegno16(ConvertoMillisecondiInTick(scelgo(b[11], v))), b[11].Larghezza);
    aggiungo(d, ConvertoInSenzaSegno16(scelgo(b[12], v)), b[12].Larghezza);
    aggiungo(d, ConvertoInSenzaSegno16(ConvertoMillisecondiInTick(scelgo(b[13], v))), b[13].Larghezza);
    return d;
}

void MandoGuadagnoOffsetIniezione(bool usaCorrente, int indice, bool nonAvviare, int codice)
{
    controlloVoce(indice);
    {
        TimeoutSospeso t;
        metto(indice, 0xD0, DatiBloccoD0(usaCorrente), codice);
        CodaScrittura.Codice[std::size_t(indice + 1)] = -1;
    }
    if (!nonAvviare)
        avvio(indice);
}

Bytes DatiBloccoDB(bool v)
{
    auto& im = ImmagineParametri;
    Bytes d;
    auto percento = [&](const Parametro& p) {
        // What was read goes back as the ECU held it, while the value as read is still the one it gave.
        const double letto = p.GrezzoLetto;
        const bool grezzo = !v && !std::isnan(letto) && Arrotondo(letto * 100 / 1024, 0) == p.ValoreLetto;
        aggiungo(d, ConvertoInSenzaSegno16(grezzo ? letto : scelgo(p, v) * 1024 / 100), p.Larghezza);
    };
    for (const auto& p : im.CurvaOL)
        percento(p);
    int flag = int(im.FlagOL.Valore) & 0xFC;
    if (scelgo(im.StrategiaOL, v) == 1)
        flag |= 1;
    if (scelgo(im.TempAriaOL, v) == 1)
        flag |= 2;
    aggiungo(d, flag, im.FlagOL.Larghezza);
    percento(im.PercentualeOL);
    return d;
}

void PreparoBloccoDB(int codM, int cheMando, int punt, int invio)
{
    if (!StatoCollegamento.CollegamentoAttivo)
        return;
    controlloVoce(punt);
    metto(punt, 0xDB, DatiBloccoDB(cheMando == 0), codM);
    if (invio != 0)
        avvio(punt);
}

Bytes DatiBloccoD3(bool v)
{
    auto& b = ImmagineParametri.ParametriD3;
    Bytes d;
    for (int f = 1; f <= 16; ++f)
        aggiungo(d, CodificoCampo(b[f], scelgo(b[f], v)), b[f].Larghezza);
    return d;
}

void PreparoBloccoD3(int codM, int cheMando, int punt, int invio)
{
    if (!StatoCollegamento.CollegamentoAttivo)
        return;
    controlloVoce(punt);
    metto(punt, 0xD3, DatiBloccoD3(cheMando == 0), codM);
    if (invio != 0)
        avvio(punt);
}


Bytes RichiestaScritturaMemoria(double indirizzo, const Bytes& dati)
{
    Bytes m{0x3B, 0xB7};
    const Bytes a = CodificoInByte(indirizzo, 2);
    m.insert(m.end(), a.begin(), a.end());
    m.push_back(std::uint8_t(dati.size()));
    m.insert(m.end(), dati.begin(), dati.end());
    return m;
}

} // namespace gasecu
