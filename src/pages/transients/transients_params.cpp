/*
 * Moves one shared set of parameter records, held in ImmagineParametri, between the ECU and a map
 * image file, and checks them on the way. Block builders turn records into bytes; the queue
 * functions place these at a numbered entry of the write list, and the last step of a batch starts
 * it. A record holds its current value beside the one read, a copy and a memorised one, so the
 * same builders send new settings or give back old ones. Software version and SparkAdv decide
 * which advance records take part, so identification and configuration must be known first.
 */
#include "pages/transients/transients_params.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "params/builders.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace gasecu {

namespace {

ImmagineParametriT& im() { return ImmagineParametri; }
// Field f (1-10) of block C9 as the write numbers it; the reply carries three
// configuration bytes ahead of it.
Parametro& c9(int f) { return im().C9[f + 2]; }
// Field numbers start at 1 and the array at 0, so d7(1) is D7[0]; D8 and D1 below count the same
// way.
Parametro& d7(int f) { return im().D7[f - 1]; }
Parametro& d8(int f) { return im().D8[f - 1]; }
Parametro& d1(int f) { return im().D1[f - 1]; }

double scelgo(const Parametro& p, bool letti) { return letti ? p.ValoreLetto : p.Valore; }

// The value goes through the 16-bit conversion before it is cut to larghezza bytes, so one-byte
// and two-byte fields share this path.
void aggiungo(Bytes& d, double v, int larghezza)
{
    const Bytes b = CodificoInByte(ConvertoInSenzaSegno16(v), larghezza);
    d.insert(d.end(), b.begin(), b.end());
}

bool collegato() { return CollegamentoAttivo(); }

void controlloVoce(int posizione)
{
    // The last entry itself is refused: if UltimaVoceListaRichieste were 50, entry 49 would pass
    // and entry 50 would throw.
    if (posizione < 0 || posizione + 1 > UltimaVoceListaRichieste)
        throw std::out_of_range("write queue entry");
}

// The entry after a builder's last stays free for the end mark.
void scrivo(CodaRichieste& coda, std::uint8_t lid, const Bytes& dati, int codice)
{
    // Checked again at each entry, because PreparoRigheB5Transitori puts up to eight rows through
    // one queue object.
    controlloVoce(coda.voce());
    coda.scrivo(lid, dati, codice);
}

bool inLimiti(double v, const Parametro& p)
{
    // A record may hold its limits in either order, so they are sorted first. Both ends are
    // allowed, and a NaN fails the comparison.
    const double lo = std::min(p.Minimo, p.Massimo), hi = std::max(p.Minimo, p.Massimo);
    return v >= lo && v <= hi;
}

// A value the ECU may be given: inside its range, or the ECU's own "no value"
// word as read, which goes back as it came.
bool ammesso(const Parametro& p) { return inLimiti(p.Valore, p) || SenzaValoreLetto(p); }

// Every record of a tab's condition, with the advance rows as the ECU allows them.
template <class F>
void perOgniRecord(int scheda, F&& f)
{
    auto& m = im();
    switch (scheda) {
    case schedatr::Ritorno:
        // Starts at field 1, so the three configuration bytes ahead of it are neither memorised
        // nor restored.
        for (int k = 1; k <= 10; ++k)
            f(c9(k));
        break;
    case schedatr::Freddo:
        for (int k = 1; k <= 6; ++k)
            f(d7(k));
        break;
    case schedatr::Transitori:
        for (int k = 1; k <= 8; ++k)
            f(d8(k));
        break;
    case schedatr::OpenLoop:
        f(m.StrategiaOL);
        f(m.TempAriaOL);
        for (auto& p : m.CurvaOL)
            f(p);
        f(m.PercentualeOL);
        break;
    case schedatr::Anticipi:
        // Before version 9 no advance record is visited, so saving or restoring this tab's
        // condition changes nothing.
        if (IdentificazioneCentralina.VersioneSoftware < 9)
            break;
        f(d1(2));
        f(d1(3));
        // Without the internal variator only fields 2 and 3 take part; the flags, breakpoints and
        // map keep their values.
        if (!VariatoreInterno())
            break;
        f(d1(1));
        f(d1(5));
        for (auto& p : m.D2)
            f(p);
        for (auto& riga : m.MappaAnticipo)
            for (auto& p : riga)
                f(p);
        break;
    default:
        break;
    }
}

// ---- map image ----------------------------------------------------------------

struct Caricatore {
    const ImmagineMappaInMemoria& f;
    // Turns false at the first missing record and stays so, while the load carries on with the
    // others.
    bool completo = true;

    // The number of record n through the conversion; `assente` when the text is
    // not a number (where the record has such a value). False when the record is missing.
    template <class Conv>
    std::optional<double> leggo(int n, Conv conv, std::optional<double> assente = std::nullopt)
    {
        if (!f.ha(n)) {
            completo = false;
            return std::nullopt;
        }
        const std::optional<double> x = f.numero(n);
        // The fallback skips the conversion, so it must already be in the page's units. With no
        // fallback, text that is not a number is converted as 0.
        if (assente && !x)
            return assente;
        return conv(x.value_or(0.0));
    }
    std::optional<double> intero(int n) { return leggo(n, [](double x) { return Arrotondo(x, 0); }); }
};

// Sets all four values together, so a freshly loaded field has no difference between current, read
// and memorised. An empty v, from a missing record, leaves the field as it was.
void tutte(Parametro& p, std::optional<double> v)
{
    if (v)
        p.Valore = p.ValoreLetto = p.ValoreCopia = p.ValoreMemorizzato = *v;
}
// For records loaded as background to the page: the copy and the memorised value stay as they
// were.
void dueCopie(Parametro& p, std::optional<double> v)
{
    if (v)
        p.Valore = p.ValoreLetto = *v;
}

// In the file 1024 is 100 %, so 512 gives 50. Rounding loses detail: 500 gives 49, which would go
// back as 501.76, hence the kept raw number.
double percentoDaFile(double x) { return Arrotondo(x * 100 / 1024, 0); }

// A field the page shows rounded: the record's number is kept, to go back as it was.
template <class Conv>
void tutteConGrezzo(Caricatore& c, Parametro& p, int n, Conv conv, std::optional<double> assente = std::nullopt)
{
    const std::optional<double> v = c.leggo(n, conv, assente);
    tutte(p, v);
    // A fallback value has no number behind it, so nothing is remembered for it.
    if (const std::optional<double> x = c.f.numero(n); v && x)
        RicordoGrezzo(p, *x, *v);
}

// Map-image records of the page's fields.
constexpr int RecordC9[10] = {225, 226, 227, 330, 331, 179, 178, 177, 180, 181};
// Listed in field order, not record order: field 1 is record 320 and field 6 is record 317.
constexpr int RecordD7[6] = {320, 321, 322, 318, 319, 317};
constexpr int RecordD8[8] = {188, 189, 185, 186, 372, 250, 187, 184};
constexpr int RecordCurvaOL = 417, RecordFlagOL = 190, RecordPercentualeOL = 191;
// The four entries are fields 1, 2, 3 and 5, so index 3 belongs to field 5.
constexpr int RecordD1[4] = {3398, 3399, 3400, 3402};
// Each is the first record of a run: 24 for D2, 128 for the map (8 rows of 16), 17 for the engine
// speed axis and 5 for the probe.
constexpr int RecordD2 = 3406, RecordMappaAnticipo = 3430, RecordAsseGiri = 3124, RecordSonda0 = 260;

} // namespace

bool TestAnticipi()
{
    return IdentificazioneCentralina.VersioneSoftware >= 9 && ConfigurazioneCentralina.ha(CapacitaFamiglia::Anticipi);
}

bool VariatoreInterno() { return ConfigurazioneCentralina.SparkAdv > 0; }

void PreparoListaLetturaTransitori()
{
    AzzeroLista(Lista::Lettura);
    CodaRichieste lista(Lista::Lettura);
    auto voce = [&lista](const Bytes& m, int codice) { lista.metto(m, codice); };
    const bool v9 = IdentificazioneCentralina.VersioneSoftware >= 9;
    const bool variatore = v9 && VariatoreInterno();
    // The byte after the block identifier picks the map row, 0x60 for row 0 up to 0x67 for row 7,
    // as in DatiRigaAnticipi.
    auto righe = [&](int codice) {
        for (int r = 0; r < 8; ++r)
            voce(RichiestaLettura(idlocale::MappaDeformazione, {std::uint8_t(0x60 + r)}), codice);
    };
    using namespace codicetr;
    // B4 and the probe block are asked for in the first pass only; the second pass repeats the
    // blocks this page can write.
    for (std::uint8_t lid : {0xB4, 0xD8, 0xC9, 0xD7, 0xDB})
        voce(RichiestaLettura(lid), Lettura);
    voce(RichiestaLettura(idlocale::SondaLambda, {0x00}), Lettura);
    if (v9)
        voce(RichiestaLettura(idlocale::BloccoD1), Lettura);
    if (variatore) {
        voce(RichiestaLettura(idlocale::BloccoD2), Lettura);
        righe(Lettura);
    }
    // The second pass carries its own request code and takes the advance blocks first, then D8,
    // C9, D7 and DB.
    if (v9)
        voce(RichiestaLettura(idlocale::BloccoD1), SecondaLettura);
    if (variatore) {
        voce(RichiestaLettura(idlocale::BloccoD2), SecondaLettura);
        righe(SecondaLettura);
    }
    for (std::uint8_t lid : {0xD8, 0xC9, 0xD7, 0xDB})
        voce(RichiestaLettura(lid), SecondaLettura);
    // The end mark goes in before the position returns to entry 0, so the list is complete when
    // its first request is taken.
    lista.chiudo();
    PosizionoLista(Lista::Lettura, 0);
}

// ---- builders -------------------------------------------------------------------

Bytes DatiBloccoC9(bool letti)
{
    Bytes d;
    // Only the ten fields are sent; the three configuration bytes that lead the reply have no
    // place in the write.
    for (int f = 1; f <= 10; ++f) {
        const Parametro& p = c9(f);
        aggiungo(d, CodificoCampo(p, scelgo(p, letti)), p.Larghezza);
    }
    return d;
}

Bytes DatiBloccoD7(bool letti)
{
    Bytes d;
    for (int f = 1; f <= 3; ++f)
        aggiungo(d, CodificoCampo(d7(f), scelgo(d7(f), letti)), d7(f).Larghezza);
    // Fields 4 to 6 go out as plain numbers, while the first three need their record's coding.
    for (int f = 4; f <= 6; ++f)
        aggiungo(d, scelgo(d7(f), letti), d7(f).Larghezza);
    return d;
}

Bytes DatiBloccoD8(bool letti)
{
    Bytes d;
    for (int f = 1; f <= 8; ++f)
        aggiungo(d, scelgo(d8(f), letti), d8(f).Larghezza);
    // Fields 9 and 10 are the cold-start tip corrections.
    aggiungo(d, scelgo(d7(4), letti), 2);
    // Saving the transients tab therefore also sends the current D7 fields 4 and 5, the same
    // records that DatiBloccoD7 sends. An edit to them reaches the ECU with either block.
    aggiungo(d, scelgo(d7(5), letti), 2);
    return d;
}

Bytes DatiBloccoD1(bool letti)
{
    Bytes d;
    aggiungo(d, scelgo(d1(1), letti), 1);
    aggiungo(d, scelgo(d1(2), letti), 2);
    aggiungo(d, scelgo(d1(3), letti), 2);
    // The zero bytes keep the layout: field 5 must land at offset 7 (1 + 2 + 2 + 2), and the block
    // is 14 bytes long.
    d.insert(d.end(), 2, 0);
    aggiungo(d, scelgo(d1(5), letti), 1);
    d.insert(d.end(), 6, 0);
    return d;
}

Bytes DatiBloccoD2(bool letti)
{
    Bytes d;
    for (const auto& p : im().D2)
        aggiungo(d, scelgo(p, letti), 2);
    return d;
}

Bytes DatiRigaAnticipi(bool letti, int riga)
{
    if (riga < 0 || riga > 7)
        throw std::out_of_range("advance map row");
    // The row selector leads the cells, so row 3 starts with 0x63. The range check above keeps the
    // index inside the map.
    Bytes d{std::uint8_t(0x60 + riga)};
    for (const auto& p : im().MappaAnticipo[riga])
        aggiungo(d, scelgo(p, letti), 2);
    return d;
}

namespace {
// Shared body of the five single-block writes. It does nothing without a link, and checks the
// position before opening the queue there. The bytes are built at once, from the records as they
// stand at the call. With SoloCoda the list is filled but not started, so a later step of the
// batch has to pass Avvio.
template <class Dati>
void accodo(std::uint8_t lid, Dati dati, int codice, Valori valori, int posizione, Invio invio)
{
    if (!collegato())
        return;
    controlloVoce(posizione);
    CodaRichieste coda(Lista::Scrittura, posizione);
    scrivo(coda, lid, dati(valori == Valori::Letti), codice);
    if (invio == Invio::Avvio)
        coda.avvio();
}
} // namespace

void PreparoScritturaTranRil(int c, Valori v, int p, Invio i) { accodo(idlocale::BloccoC9, DatiBloccoC9, c, v, p, i); }
void MandoParametriFreddo(int c, Valori v, int p, Invio i) { accodo(idlocale::BloccoD7, DatiBloccoD7, c, v, p, i); }
void MandoParametriTransitorio(int c, Valori v, int p, Invio i) { accodo(idlocale::BloccoD8, DatiBloccoD8, c, v, p, i); }
void PreparoBloccoD1(int c, Valori v, int p, Invio i) { accodo(idlocale::BloccoD1, DatiBloccoD1, c, v, p, i); }
void PreparoBloccoD2(int c, Valori v, int p, Invio i) { accodo(idlocale::BloccoD2, DatiBloccoD2, c, v, p, i); }

void PreparoRigheB5Transitori(int codice, Valori valori, int posizione, int primaRiga, int ultimaRiga, Invio invio)
{
    // An empty row range returns before the start below, so it must not be the closing step of a
    // batch.
    if (!collegato() || primaRiga > ultimaRiga)
        return;
    controlloVoce(posizione);
    CodaRichieste coda(Lista::Scrittura, posizione);
    // Rows take consecutive entries: from position 6, rows 0 to 7 fill entries 6 to 13.
    for (int r = primaRiga; r <= ultimaRiga; ++r)
        scrivo(coda, idlocale::MappaDeformazione, DatiRigaAnticipi(valori == Valori::Letti, r), codice);
    if (invio == Invio::Avvio)
        coda.avvio();
}

// ---- change check and write-back --------------------------------------------------

bool ControlloModificheTransitorio()
{
    auto& m = im();
    bool cambiato = false;
    auto confronto = [&](const Parametro& p) { cambiato = cambiato || p.cambiato(); };
    // Field 7 counts as a change only in the RVM edition, the same edition in which it is saved to
    // the file.
    for (int f = 1; f <= 8; ++f)
        if (f != 7 || FlagEdizione.RVM)
            confronto(d8(f));
    confronto(m.StrategiaOL);
    confronto(m.TempAriaOL);
    for (const auto& p : m.CurvaOL)
        confronto(p);
    confronto(m.PercentualeOL);
    for (int f = 1; f <= 10; ++f)
        confronto(c9(f));
    for (int f = 1; f <= 6; ++f)
        confronto(d7(f));
    if (TestAnticipi()) {
        confronto(d1(2));
        confronto(d1(3));
        if (VariatoreInterno()) {
            confronto(d1(5));
            // Bit 0 brings in the first 16 breakpoints and map row 0; bit 1 adds the other 8 and
            // rows 1 to 7, but only with bit 0 set. A flag of 1 compares one row, 3 compares all
            // eight, and 2 compares just the flag.
            const int flag = int(d1(5).Valore);
            if (flag & 1) {
                for (int k = 0; k < 16; ++k)
                    confronto(m.D2[k]);
                for (const auto& p : m.MappaAnticipo[0])
                    confronto(p);
                if (flag & 2) {
                    for (int k = 16; k < 24; ++k)
                        confronto(m.D2[k]);
                    for (int r = 1; r < 8; ++r)
                        for (const auto& p : m.MappaAnticipo[r])
                            confronto(p);
                }
            }
        }
    }
    return cambiato;
}

bool PreparoRipristinoUscita()
{
    if (!collegato())
        return false;
    using codicetr::Ripristino;
    const bool anticipi = TestAnticipi();
    const bool variatore = anticipi && VariatoreInterno();
    // The values sent are those read, not the current ones. Each block has its own fixed entry, so
    // a new step needs a free number and the later ones must move up.
    MandoParametriTransitorio(Ripristino, Valori::Letti, 0, Invio::SoloCoda);
    MandoParametriFreddo(Ripristino, Valori::Letti, 1, Invio::SoloCoda);
    PreparoScritturaTranRil(Ripristino, Valori::Letti, 2, Invio::SoloCoda);
    // Exactly one step may start the list, and it must be the last: DB here when there is no
    // advance, otherwise D2, or the map rows when the variator is present.
    PreparoBloccoDB(Ripristino, Valori::Letti, 3, anticipi ? Invio::SoloCoda : Invio::Avvio);
    if (!anticipi)
        return true;
    PreparoBloccoD1(Ripristino, Valori::Letti, 4, Invio::SoloCoda);
    PreparoBloccoD2(Ripristino, Valori::Letti, 5, variatore ? Invio::SoloCoda : Invio::Avvio);
    if (variatore)
        PreparoRigheB5Transitori(Ripristino, Valori::Letti, 6, 0, 7, Invio::Avvio);
    return true;
}

// ---- value checks -----------------------------------------------------------------

int ControlloValoriRitorno()
{
    for (int f = 1; f <= 8; ++f) {
        if (!ammesso(c9(f)))
            return f - 1;
        // Tested once field 2 has passed its own range. Equal values are allowed; 30 followed by
        // 20 returns 1, blaming the second field.
        if (f == 2 && c9(1).Valore > c9(2).Valore)
            return 1;
    }
    if (!ammesso(c9(9)))
        return 8;
    if (!ammesso(c9(10)))
        return 9;
    return -1;
}

int ControlloValoriFreddo()
{
    for (int f = 1; f <= 3; ++f) {
        if (!ammesso(d7(f)))
            return f - 1;
        // Field 2 must be strictly below field 3. The test already runs at field 2, so a reversed
        // or equal pair returns 1, and 2 is left for field 3 being out of its own range.
        if (f >= 2 && !(d7(2).Valore < d7(3).Valore))
            return f - 1;
    }
    if (!ammesso(d7(4)))
        return 3;
    if (!ammesso(d7(5)))
        return 4;
    return -1;
}

int ControlloValoriTransitori()
{
    // The result is the place in this table, not the field number: a bad field 3 returns 1, a bad
    // field 2 returns 2 and a bad field 8 returns 6. Field 7 is not checked.
    static const int ordine[7] = {1, 3, 2, 4, 5, 6, 8};
    for (int i = 0; i < 7; ++i)
        if (!ammesso(d8(ordine[i])))
            return i;
    return -1;
}

int ControlloValoriOL()
{
    auto& m = im();
    // Curve points are checked only while the strategy is on, and return their own index 0 to 15.
    // The percentage is checked in both cases and returns 16.
    if (m.StrategiaOL.Valore == 1)
        for (int i = 0; i < 16; ++i)
            if (!ammesso(m.CurvaOL[i]))
                return i;
    if (!ammesso(m.PercentualeOL))
        return 16;
    return -1;
}

int ControlloValoriAnticipi(bool controlloD1, bool controlloD2, bool controlloMappa)
{
    auto& m = im();
    if (controlloD1) {
        if (!ammesso(d1(2)))
            return 0;
        if (!ammesso(d1(3)))
            return 1;
    }
    // Number of map rows in use. It stays 0 unless the breakpoints are checked too and flag bit 0
    // is set, so the map check depends on controlloD2.
    int righe = 0;
    const int flag = int(d1(5).Valore);
    if (controlloD2 && VariatoreInterno() && (flag & 1)) {
        for (int k = 0; k < 16; ++k)
            if (!ammesso(m.D2[k]))
                return 2;
        righe = 1;
        if (flag & 2) {
            righe = 8;
            for (int k = 16; k < 24; ++k)
                if (!ammesso(m.D2[k]))
                    return 3;
        }
    }
    if (controlloMappa && VariatoreInterno())
        for (int r = 0; r < righe; ++r)
            for (const auto& p : m.MappaAnticipo[r])
                if (!ammesso(p))
                    return 4;
    return -1;
}

// ---- memorised conditions ---------------------------------------------------------

void SalvoCondizione(int scheda)
{
    const auto memorizzo = [](Parametro& p) { p.ValoreMemorizzato = p.Valore; };
    // perOgniRecord has no case for Tutte and would visit nothing, so the five tabs are walked one
    // by one.
    if (scheda == schedatr::Tutte)
        for (int s = 0; s <= 4; ++s)
            perOgniRecord(s, memorizzo);
    else
        perOgniRecord(scheda, memorizzo);
}

void RipristinoValoriCondizione(int scheda)
{
    // Only the current value comes back, in memory; PreparoScrittureCondizione is what sends it to
    // the ECU.
    const auto ripristino = [](Parametro& p) { p.Valore = p.ValoreMemorizzato; };
    if (scheda == schedatr::Tutte)
        for (int s = 0; s <= 4; ++s)
            perOgniRecord(s, ripristino);
    else
        perOgniRecord(scheda, ripristino);
}

bool PreparoScrittureCondizione(int scheda)
{
    if (!collegato())
        return false;
    using codicetr::Scrittura;
    const bool v9 = IdentificazioneCentralina.VersioneSoftware >= 9;
    const bool variatore = v9 && VariatoreInterno();
    switch (scheda) {
    case schedatr::Ritorno:
        PreparoScritturaTranRil(Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return true;
    case schedatr::Freddo:
        MandoParametriFreddo(Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return true;
    case schedatr::Transitori:
        MandoParametriTransitorio(Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return true;
    case schedatr::OpenLoop:
        PreparoBloccoDB(Scrittura, Valori::Correnti, 0, Invio::Avvio);
        return true;
    case schedatr::Anticipi:
        // False means that nothing was queued, so the caller has no write to wait for.
        if (!v9)
            return false;
        PreparoBloccoD1(Scrittura, Valori::Correnti, 0, variatore ? Invio::SoloCoda : Invio::Avvio);
        if (variatore) {
            PreparoBloccoD2(Scrittura, Valori::Correnti, 1, Invio::SoloCoda);
            PreparoRigheB5Transitori(Scrittura, Valori::Correnti, 2, 0, 7, Invio::Avvio);
        }
        return true;
    // The starting step moves with the ECU: DB at entry 3 before version 9, D1 at entry 4 without
    // the variator, otherwise the map rows at entries 6 to 13.
    case schedatr::Tutte:
        MandoParametriFreddo(Scrittura, Valori::Correnti, 0, Invio::SoloCoda);
        PreparoScritturaTranRil(Scrittura, Valori::Correnti, 1, Invio::SoloCoda);
        MandoParametriTransitorio(Scrittura, Valori::Correnti, 2, Invio::SoloCoda);
        PreparoBloccoDB(Scrittura, Valori::Correnti, 3, v9 ? Invio::SoloCoda : Invio::Avvio);
        if (v9) {
            PreparoBloccoD1(Scrittura, Valori::Correnti, 4, variatore ? Invio::SoloCoda : Invio::Avvio);
            if (variatore) {
                PreparoBloccoD2(Scrittura, Valori::Correnti, 5, Invio::SoloCoda);
                PreparoRigheB5Transitori(Scrittura, Valori::Correnti, 6, 0, 7, Invio::Avvio);
            }
        }
        return true;
    default:
        return false;
    }
}

// ---- map image ---------------------------------------------------------------------

bool LeggoParametriTranRilDaFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // A file that is absent or cannot be read leaves every record untouched.
    if (!std::filesystem::exists(file, ec))
        return false;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    const ImmagineMappaInMemoria immagine(*dati);
    Caricatore c{immagine};
    auto& m = im();
    const auto intero = [](double x) { return Arrotondo(x, 0); };

    for (int i = 0; i < 17; ++i)
        dueCopie(m.AsseGiri[i], c.intero(RecordAsseGiri + i));
    // The axis must be loaded first, because the midpoints are worked out from it.
    CalcoloPuntiMedi(std::span<Parametro>(m.AsseGiri), std::span<Parametro>(m.PuntiMediGiri), true, true);
    ControlloCurvaCrescente(std::span<Parametro>(m.AsseGiri));
    dueCopie(ParolaImpiantoTranRil, c.intero(161));
    // Configuration bytes 162-164 lead the C9 reply.
    for (int i = 0; i < 3; ++i)
        dueCopie(m.C9[i], c.intero(162 + i));

    for (int f = 1; f <= 8; ++f) {
        std::optional<double> v;
        // Two fields are not plain numbers. For field 7 only a record of exactly 1 counts as on;
        // for field 8 a stored 0 is loaded as 8000.
        if (f == 7)
            v = c.leggo(RecordD8[6], [](double x) { return x == 1 ? 1.0 : 0.0; });
        else if (f == 8)
            v = c.leggo(RecordD8[7], [](double x) { return Arrotondo(x == 0 ? 8000 : x, 0); });
        else
            v = c.intero(RecordD8[f - 1]);
        tutte(d8(f), v);
    }
    // Text that is not a number loads as -1 directly, without the percentage conversion.
    for (int p = 0; p < 16; ++p)
        tutteConGrezzo(c, m.CurvaOL[p], RecordCurvaOL + p, percentoDaFile, -1);
    if (const auto n = c.intero(RecordFlagOL)) {
        // Bit 0 is the strategy and bit 1 the air temperature; bit 3 is dropped and the rest of
        // the byte is kept. A record of 11 gives FlagOL 3 with both switches on.
        const int v = int(*n);
        m.FlagOL.Valore = (v & 0xFF) & ~0x08;
        tutte(m.StrategiaOL, v & 1);
        tutte(m.TempAriaOL, (v >> 1) & 1);
    }
    tutteConGrezzo(c, m.PercentualeOL, RecordPercentualeOL, percentoDaFile);

    dueCopie(m.SondeComuni[0], 0);
    for (int i = 0; i < 5; ++i)
        dueCopie(m.SondaProbe[0][i], c.intero(RecordSonda0 + i));

    for (int f = 1; f <= 10; ++f) {
        // The record of field 3 holds five times the value: 12 loads as 2.4, and saving multiplies
        // it back.
        if (f == 3)
            tutte(c9(f), c.leggo(RecordC9[2], [](double x) { return Arrotondo(x / 5, 1); }, -1));
        else if (f <= 8)
            tutte(c9(f), c.leggo(RecordC9[f - 1], intero, -1));
        else
            tutte(c9(f), c.intero(RecordC9[f - 1]));
        // 0x8000 saved as read: shown as the ECU's, back to the ECU as 00 80
        if (const std::optional<double> x = c.f.numero(RecordC9[f - 1]); x && RecordSenzaValore(c9(f), *x)) {
            // Has to follow the normal load, since it replaces the value just stored and keeps the
            // raw word for the way back.
            tutte(c9(f), DecodificoCampo(c9(f), ParolaSenzaValore));
            RicordoGrezzo(c9(f), ParolaSenzaValore, c9(f).Valore);
        }
    }

    tutteConGrezzo(c, d7(1), RecordD7[0], [](double x) { return Arrotondo(DecodificoCampo(d7(1), x), 0); }, 0);
    // Both fields are decoded with the coding of field 2, so the two records must share it.
    for (int f = 2; f <= 3; ++f)
        tutteConGrezzo(c, d7(f), RecordD7[f - 1], [](double x) { return Arrotondo(DecodificoCampo(d7(2), x), 0); }, -40);
    for (int f = 4; f <= 6; ++f)
        tutte(d7(f), c.intero(RecordD7[f - 1]));

    // The advance records are asked for whatever the ECU is, so an image without them makes the
    // result false.
    tutte(d1(1), c.intero(RecordD1[0]));
    tutte(d1(2), c.intero(RecordD1[1]));
    tutte(d1(3), c.intero(RecordD1[2]));
    tutte(d1(5), c.intero(RecordD1[3]));
    for (int p = 0; p < 24; ++p)
        tutte(m.D2[p], c.intero(RecordD2 + p));
    // Cells are stored row by row: row 2, cell 5 is record 3430 + 32 + 5 = 3467.
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 16; ++k)
            tutte(m.MappaAnticipo[r][k], c.intero(RecordMappaAnticipo + 16 * r + k));
    // False here means that some record was missing, though those found have been loaded.
    return c.completo;
}

bool SalvoParametriTranRilSuFile(const std::filesystem::path& file, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (errore)
            *errore = QStringLiteral("missing map image");
        return false;
    }
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return false;
    ImmagineMappaInMemoria f(*dati);
    auto& m = im();
    // Records written, to bring their copies in line once the file is on disk.
    std::vector<Parametro*> scritti;
    bool ok = true;
    // Changes only the image in memory. After the first failure later calls do nothing, so the
    // error names the record that failed first and the file stays as it was.
    auto scrivo = [&](int n, double v, Parametro* p) {
        if (!ok)
            return;
        if (!f.scrivo(n, v)) {
            ok = false;
            if (errore)
                *errore = QStringLiteral("map image record %1").arg(n);
            return;
        }
        if (p)
            scritti.push_back(p);
    };

    // Index 6 is field 7, which outside the RVM edition keeps the number already in the file.
    for (int k = 0; k < 8; ++k)
        if (k != 6)
            scrivo(RecordD8[k], d8(k + 1).Valore, &d8(k + 1));
    if (FlagEdizione.RVM)
        scrivo(RecordD8[6], d8(7).Valore, &d8(7));
    // Bits 0 and 1 are rebuilt from the two switches, bit 3 is cleared and the others survive:
    // FlagOL 7 with only the strategy on is written as 5.
    int flag = int(m.FlagOL.Valore) & ~(1 | 2 | 8);
    if (m.StrategiaOL.Valore == 1)
        flag |= 1;
    if (m.TempAriaOL.Valore == 1)
        flag |= 2;
    // No record is passed because the number is made from two of them; they are brought in line
    // after the write.
    scrivo(RecordFlagOL, flag, nullptr);
    for (int p = 0; p < 16; ++p)
        scrivo(RecordCurvaOL + p, RecordDelValore(m.CurvaOL[p], m.CurvaOL[p].Valore * 1024 / 100), &m.CurvaOL[p]);
    scrivo(RecordPercentualeOL, RecordDelValore(m.PercentualeOL, m.PercentualeOL.Valore * 1024 / 100), &m.PercentualeOL);
    for (int f = 1; f <= 3; ++f)
        scrivo(RecordD7[f - 1], RecordDelValore(d7(f), params::Codifico(d7(f).Codifica, d7(f).Valore)), &d7(f));
    for (int k = 3; k < 6; ++k)
        scrivo(RecordD7[k], d7(k + 1).Valore, &d7(k + 1));
    for (int k = 0; k < 10; ++k)
        scrivo(RecordC9[k], k == 2 ? c9(3).Valore * 5 : RecordDelValore(c9(k + 1), c9(k + 1).Valore), &c9(k + 1));
    // When the test fails, the advance records already in the file are kept.
    if (TestAnticipi()) {
        const int campi[4] = {1, 2, 3, 5};
        for (int k = 0; k < 4; ++k)
            scrivo(RecordD1[k], d1(campi[k]).Valore, &d1(campi[k]));
        for (int p = 0; p < 24; ++p)
            scrivo(RecordD2 + p, m.D2[p].Valore, &m.D2[p]);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 16; ++k)
                scrivo(RecordMappaAnticipo + 16 * r + k, m.MappaAnticipo[r][k].Valore, &m.MappaAnticipo[r][k]);
    }
    // The records' read values move only after the whole file is written, so a failed save still
    // leaves the edits showing as changes.
    if (!ok || !writeFileWhole(file, f.dati(), errore))
        return false;

    // The memorised value is left alone, so a saved condition can still be restored after this.
    for (Parametro* p : scritti)
        p->ValoreLetto = p->ValoreCopia = p->Valore;
    for (Parametro* p : {&m.StrategiaOL, &m.TempAriaOL})
        p->ValoreLetto = p->ValoreCopia = p->Valore;
    // During the guided procedure the flag is set to false, not merely left as it was; in file
    // mode it is not touched.
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    return true;
}

} // namespace gasecu
