#include "pages/installation/installation_blocks.h"

#include "ident/identification.h"
#include "link/scheduler.h"
#include "pages/installation/installation_params.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <stdexcept>

namespace gasecu::impianto {

namespace {

double scelgo(const Parametro& p, bool letti) { return letti ? p.ValoreLetto : p.Valore; }

void aggiungo(Bytes& d, double v, int larghezza)
{
    const Bytes b = CodificoInByte(v, larghezza);
    d.insert(d.end(), b.begin(), b.end());
}

void accodo(int posizione, std::uint8_t lid, const Bytes& dati, bool senzaAvvio, int codice)
{
    if (posizione < 0 || posizione > UltimaVoceListaRichieste)
        throw std::out_of_range("write queue entry");
    const bool attivo = TimeOutReq && TimeOutReq->isEnabled();
    if (attivo)
        TimeOutReq->setEnabled(false);
    Bytes m{0x3B, lid};
    m.insert(m.end(), dati.begin(), dati.end());
    const auto p = std::size_t(posizione);
    CodaScrittura.Messaggio[p] = std::move(m);
    CodaScrittura.Codice[p] = codice;
    CodaScrittura.Timeout[p] = 2000;
    CodaScrittura.Codice[p + 1] = -1;
    CodaScrittura.Messaggio[p + 1].clear();
    if (attivo)
        TimeOutReq->setEnabled(true);
    if (senzaAvvio)
        return;
    CodaScrittura.Indice = 0;
    PreparoMessaggio(CodaScrittura.Messaggio[0], CodaScrittura.Codice[0], CodaScrittura.Timeout[0], 100);
}

} // namespace

bool GruppoDatabase() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::SensoriAcquaDaDatabase); }
bool TipoConBobine() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::ParoleBobine); }
bool TipoConSensoreAcquaInMappa() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::SensoreAcquaInMappa); }
int VersioneSoftware() { return IdentificazioneCentralina.VersioneSoftware; }

Bytes DatiBloccoC5(bool letti)
{
    const auto& b = im().ParametriC5;
    Bytes d;
    for (int f = 1; f <= 19; ++f)
        aggiungo(d, scelgo(b[f], letti), b[f].Larghezza);
    if (PresenzaDebimetro())
        aggiungo(d, double(Intero(scelgo(TipoDebimetro(), letti) * 64) | BitDebimetro()), 1);
    if (TipoConBobine()) {
        aggiungo(d, scelgo(ConfigurazioneFonicaBobine(), letti), 2);
        aggiungo(d, scelgo(ConfigurazioneBobine(), letti), 2);
    }
    return d;
}

Bytes DatiBloccoB4(bool letti)
{
    Bytes d;
    for (const Parametro& p : PuntiGiri())
        aggiungo(d, scelgo(p, letti), 2);
    for (const Parametro& p : PuntiMAP())
        aggiungo(d, scelgo(p, letti), 2);
    d.insert(d.end(), 34, 0xFF);
    return d;
}

Bytes DatiBloccoC6(bool letti)
{
    Bytes d;
    for (int i = 0; i <= 20; ++i) {
        const Parametro& p = ParametroIniettore(i);
        aggiungo(d, CodificoCampo(p, scelgo(p, letti)), 2);
    }
    // Phi goes back as the record holds it, without the tick conversion of its reading.
    if (PresenzaPhi())
        aggiungo(d, scelgo(Phi(), letti), 2);
    return d;
}

void PreparoScritturaImpiantoB4(bool letti, int posizione, bool senzaAvvio, int codice)
{
    accodo(posizione, 0xB4, DatiBloccoB4(letti), senzaAvvio, codice);
}

void PreparoScritturaImpiantoC5(bool letti, int posizione, bool senzaAvvio, int codice)
{
    accodo(posizione, 0xC5, DatiBloccoC5(letti), senzaAvvio, codice);
}

void PreparoScritturaIniettori(bool letti, int posizione, bool senzaAvvio, int codice)
{
    accodo(posizione, 0xC6, DatiBloccoC6(letti), senzaAvvio, codice);
}

bool ControlloModificheImpianto() { return NumeroCilindri().cambiato() || CilindrataMotore().cambiato(); }

bool VerificoVariazioniImpianto()
{
    const auto& c = ConfigurazioneCentralina;
    if (ConfigurazioneImpianto().cambiato() || NumeroCilindri().cambiato() || CilindrataMotore().cambiato()
        || ConfigurazioneDispositivi().cambiato())
        return true;
    // The MAP sensor bits live in the sensor word for every type, so it is
    // tested beside the water-sensor index: a MAP change alone is a change.
    if (ConfigurazioneSensori().cambiato() || (GruppoDatabase() && IndiceSensoreAcqua().cambiato()))
        return true;
    if (TipoCommutatore().cambiato())
        return true;
    if (c.EOBD && TipoComunicazioneOBD().cambiato())
        return true;
    if (PresenzaDebimetro() && ((c.Debimetro && TipoDebimetro().cambiato()) || AbilitazioneStartStop().cambiato()))
        return true;
    if (SensoreP1TGAS().cambiato())
        return true;
    for (int i = 0; i < 16; ++i)
        if (SlopeTGAS(i).cambiato() || VTTGAS(i).cambiato() || VOffsetTGAS(i).cambiato())
            return true;
    if (ConfigurazioneFonicaBobine().cambiato() || ConfigurazioneBobine().cambiato())
        return true;
    for (int k = 7; k <= 16; ++k)
        if (im().C5[k].cambiato())
            return true;
    for (int i = 0; i <= 20; ++i)
        if (ParametroIniettore(i).cambiato())
            return true;
    if (WarmUpInjector().cambiato() || (PresenzaPhi() && Phi().cambiato()))
        return true;
    for (int i = 0; i < 16; ++i)
        if (LimitiGiri()[std::size_t(i)].cambiato() || LimitiMAP()[std::size_t(i)].cambiato())
            return true;
    return false;
}

} // namespace gasecu::impianto
