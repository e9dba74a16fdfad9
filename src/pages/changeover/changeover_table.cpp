/*
 * Carries the changeover rows between their display values in memory, the 16-bit words sent to the
 * ECU and the records of the map image. Loading decodes each record, sets the row's values and
 * remembers the raw number beside the rounded display value. Sending and saving look for that raw
 * number first and encode the display value only when there is none for it. Saving also moves the
 * values as read up to the current ones, so later comparisons start from what the file holds.
 */
#include "pages/changeover/changeover_table.h"

#include "link/scheduler.h"
#include "link/status.h"
#include "mapfiles/map_record.h"
#include "params/codec.h"
#include "params/decoder.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <cmath>

namespace gasecu {

namespace {

// Indexed by row, with 160 still to be added: row 0 is record 201. The order is not ascending and
// must stay so, since rows 20 and 21 are records 385 and 384.
constexpr int OffsetRecord[RigheCommutazione] = {41, 42, 43, 44, 45, 46, 47, 48, 52, 53, 54, 55, 57,
                                                  58, 59, 60, 61, 62, 63, 223, 225, 224, 226, 172, 50, 51};

Parametro& riga(int i) { return ImmagineParametri.TabellaCommutazione[i]; }

void tutteLeCopie(Parametro& p, double v)
{
    p.Valore = p.ValoreLetto = p.ValoreCopia = p.ValoreMemorizzato = v;
}

} // namespace

Parametro& FlagVSR() { return ImmagineParametri.D3[0]; }
Parametro& DCInjGMax() { return ImmagineParametri.D3[9]; }

int RecordCommutazione(int i) { return OffsetRecord[i] + 160; }

double ConvertoInGrezzoCommutazione(double x, int i) { return params::Codifico(riga(i).Codifica, x); }

double ValoreCommutazioneDaGrezzo(double grezzo, int i)
{
    return Arrotondo(DecodificoCampo(riga(i), grezzo), params::DecimaliFormato(riga(i).Formato));
}

Bytes DatiBloccoC3(Valori valori)
{
    Bytes d;
    // The clamp keeps the index inside the table and sends at least row 0, even for a negative
    // maximum.
    const int ultima = std::clamp(ImmagineParametri.IndiceMassimoCommutazione, 0, RigheCommutazione - 1);
    for (int i = 0; i <= ultima; ++i) {
        const Parametro& p = riga(i);
        const double v = valori == Valori::Correnti ? p.Valore : p.ValoreLetto;
        double g = GrezzoDelValore(p, v).value_or(ConvertoInGrezzoCommutazione(v, i));
        // The 16-bit word: a value beyond it (a refused entry) must not wrap into another.
        g = std::clamp(Arrotondo(g, 0), -32768.0, 65535.0);
        // The range admits signed and unsigned words alike, so -1 goes out as the same two bytes
        // as 65535.
        const Bytes b = CodificoInByte(ConvertoInSenzaSegno16(g), p.Larghezza);
        d.insert(d.end(), b.begin(), b.end());
    }
    return d;
}

void MandoParametriCommutazione(int codice, Valori valori, int posizione, Invio invio)
{
    // The last list entry is refused too, which leaves room for the end of the queue after this
    // request.
    if (!CollegamentoAttivo() || posizione < 0 || posizione > UltimaVoceListaRichieste - 1)
        return;
    CodaRichieste coda(Lista::Scrittura, posizione);
    coda.scrivo(idlocale::BloccoC3, DatiBloccoC3(valori), codice);
    // Without Avvio the request only sits in its entry, and the caller can add others before
    // starting the queue.
    if (invio == Invio::Avvio)
        coda.avvio();
}

bool CaricoCommutazioneDaFile(const std::filesystem::path& file)
{
    const auto im = ImmagineMappaInMemoria::apro(file);
    if (!im)
        return false;
    for (int i = 0; i < RigheCommutazione; ++i) {
        const std::optional<double> x = im->valore(RecordCommutazione(i));
        if (!x)
            return false;
        double g = *x;
        if (i == RigaOpzioniLed)
            g = ConvertoInSenzaSegno16(g);
        // Must come before RicordoGrezzo, which pairs the raw number with the rounded value just
        // stored.
        tutteLeCopie(riga(i), ValoreCommutazioneDaGrezzo(g, i));
        RicordoGrezzo(riga(i), g, riga(i).Valore);
    }
    return true;
}

bool LeggoCompensazioneDaFile(const std::filesystem::path& file)
{
    const auto im = ImmagineMappaInMemoria::apro(file);
    if (!im)
        return false;
    // Both records are read before either field is assigned, so a missing one leaves both fields
    // as they were.
    const std::optional<double> flag = im->valore(RecordFlagVSR), dc = im->valore(RecordDCInjGMax);
    if (!flag || !dc)
        return false;
    FlagVSR().Valore = FlagVSR().ValoreLetto = *flag;
    RicordoGrezzo(FlagVSR(), *flag, *flag);
    DCInjGMax().Valore = DCInjGMax().ValoreLetto = Arrotondo(DecodificoCampo(DCInjGMax(), *dc), 3);
    RicordoGrezzo(DCInjGMax(), *dc, DCInjGMax().Valore);
    return true;
}

bool SalvoCommutazioneSuFile(const std::filesystem::path& file, bool vsr, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    // Edits go into this copy in memory; a return before writeFileWhole leaves the file untouched.
    auto im = ImmagineMappaInMemoria::apro(file, errore);
    if (!im)
        return false;
    const int ultima = std::clamp(ImmagineParametri.IndiceMassimoCommutazione, 0, RigheCommutazione - 1);
    for (int i = 0; i <= ultima; ++i) {
        const double v = riga(i).Valore;
        // Words above 32767 are stored as negatives: 40000 becomes -25536, which loading turns
        // back into 40000 for the LED row.
        double g = GrezzoDelValore(riga(i), v).value_or(Arrotondo(ConvertoInGrezzoCommutazione(v, i), 0));
        // The records hold the signed word, as the map read stores it.
        if (g > 32767)
            g -= 65536;
        if (!im->scrivo(RecordCommutazione(i), g))
            return false;
    }
    if (vsr && (!im->scrivo(RecordFlagVSR, RecordDelValore(FlagVSR(), FlagVSR().Valore))
                || !im->scrivo(RecordDCInjGMax,
                               RecordDelValore(DCInjGMax(), Arrotondo(params::Codifico(DCInjGMax().Codifica, DCInjGMax().Valore), 0)))))
        return false;
    if (!writeFileWhole(file, im->dati(), errore))
        return false;
    // Done only after the write has succeeded, so a failed save still shows the rows as changed.
    for (int i = 0; i <= ultima; ++i)
        riga(i).ValoreLetto = riga(i).Valore;
    if (vsr) {
        FlagVSR().ValoreLetto = FlagVSR().Valore;
        DCInjGMax().ValoreLetto = DCInjGMax().Valore;
    }
    return true;
}

} // namespace gasecu
