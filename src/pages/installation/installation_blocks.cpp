/*
 * Builds the data of the installation blocks from the page's parameters, queues them as writes,
 * and tells whether the page differs from what was read. Each Preparo function picks current or
 * read values, has its Dati function lay out the bytes and passes them to accodo. The byte order
 * is fixed by the order of the appends, and optional parts depend on the identified ECU and the
 * fitted devices. The change tests use the same shared parameters but queue nothing.
 */
#include "pages/installation/installation_blocks.h"

#include "ident/identification.h"
#include "link/scheduler.h"
#include "pages/installation/installation_params.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

namespace gasecu::impianto {

namespace {

double scelgo(const Parametro& p, bool letti) { return letti ? p.ValoreLetto : p.Valore; }

// The width decides how many bytes a value takes, so a wrong one shifts everything appended after
// it.
void aggiungo(Bytes& d, double v, int larghezza)
{
    const Bytes b = CodificoInByte(v, larghezza);
    d.insert(d.end(), b.begin(), b.end());
}

// Closes the queue right after its own entry, so several blocks must be filled in rising
// positions, with Invio::Avvio only on the last: position 0 without it, then position 1 with it.
void accodo(int posizione, std::uint8_t lid, const Bytes& dati, Invio invio, int codice)
{
    CodaRichieste coda(Lista::Scrittura, posizione);
    coda.scrivo(lid, dati, codice).chiudo();
    if (invio == Invio::Avvio)
        AvvioLista();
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
    // Fields start at 1 and each brings its own width, unlike the other two blocks, which use two
    // bytes throughout for their values.
    for (int f = 1; f <= 19; ++f)
        aggiungo(d, CodificoCampo(b[f], scelgo(b[f], letti)), b[f].Larghezza);
    // One byte shared by two settings: the type times 64 lands in the top bits, so type 2 gives
    // 128, and BitDebimetro is merged in by OR.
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
    // Engine speeds come first, then the MAP points, and both are written without the
    // CodificoCampo step used for C5 and C6.
    for (const Parametro& p : PuntiGiri())
        aggiungo(d, scelgo(p, letti), 2);
    for (const Parametro& p : PuntiMAP())
        aggiungo(d, scelgo(p, letti), 2);
    // The block ends with 34 bytes of filler after the points.
    d.insert(d.end(), 34, 0xFF);
    return d;
}

Bytes DatiBloccoC6(bool letti)
{
    Bytes d;
    // Indices 0 to 20 are 21 values, or 42 bytes; the optional Phi brings the block to 44.
    for (int i = 0; i <= 20; ++i) {
        const Parametro& p = ParametroIniettore(i);
        aggiungo(d, CodificoCampo(p, scelgo(p, letti)), 2);
    }
    if (PresenzaPhi())
        aggiungo(d, CodificoCampo(Phi(), scelgo(Phi(), letti)), 2);
    return d;
}

void PreparoScritturaImpiantoB4(Valori valori, int posizione, Invio invio, int codice)
{
    accodo(posizione, idlocale::BloccoB4, DatiBloccoB4(valori == Valori::Letti), invio, codice);
}

void PreparoScritturaImpiantoC5(Valori valori, int posizione, Invio invio, int codice)
{
    accodo(posizione, idlocale::BloccoC5, DatiBloccoC5(valori == Valori::Letti), invio, codice);
}

void PreparoScritturaIniettori(Valori valori, int posizione, Invio invio, int codice)
{
    accodo(posizione, idlocale::BloccoC6, DatiBloccoC6(valori == Valori::Letti), invio, codice);
}

bool ControlloModificheImpianto() { return NumeroCilindri().cambiato() || CilindrataMotore().cambiato(); }

// Stops at the first difference found. A parameter that applies only to some ECUs or fittings is
// tested under its own condition, so a leftover value that does not apply raises no false change.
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
    // The start-stop setting counts whenever PresenzaDebimetro holds, while the type also needs
    // the ECU's own Debimetro flag.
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
    // The same 21 indices that DatiBloccoC6 writes; the two loops must be kept in step, or an
    // edited value could go unnoticed.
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
