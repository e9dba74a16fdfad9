/*
 * Builds and describes the parameter image. The constructor points the blocks' wire fields at
 * records, so blocks that share a record see the same value, and the descriptor table gives
 * records their format, width, range and codec. Reading a field remembers its raw number with the
 * value made from it; encoding returns that raw number while the value is the same, so rounding or
 * the 0x8000 marker does not alter an untouched field. Descriptors must be set before decoding,
 * which takes its codec and marker rule from them.
 */
#include "params/records.h"
#include "params/reread.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <cmath>

#include <unordered_set>

#include <new>

namespace gasecu {

namespace {
// Binds the N places of a block, in wire order, to records lying one after another from primo.
// Where a block mixes in other records, the caller rebinds those places afterwards; calling this
// later would overwrite them.
template <std::size_t N>
void collego(Blocco<N>& b, Parametro* primo)
{
    for (std::size_t i = 0; i < N; ++i)
        b.campi[i] = primo + i;
}

} // namespace

// Binds block places to addresses inside this same object, so a memberwise copy of the image would
// keep pointers into the one it was copied from.
ImmagineParametriT::ImmagineParametriT()
{
    // B4 is one run of 34 fields, the rpm axis at places 0 to 16 and the MAP axis at 17 to 33: i =
    // 3 binds places 3 and 20.
    for (int i = 0; i < 17; ++i) {
        ParametriB4.campi[i] = &AsseGiri[i];
        ParametriB4.campi[17 + i] = &AsseMAP[i];
    }
    // B8 carries breakpoints 1 to 16 of its 17, B9 all 17.
    collego(ParametriB8, BreakpointMAPDeformazione);
    collego(ParametriB9, BreakpointGiriDeformazione);
    // Both probe blocks point at the same four common records, so decoding either one replaces the
    // common values of both; places 4 to 8 are the probe's own.
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 4; ++i)
            ParametriBA[p].campi[i] = &SondeComuni[i];
        for (int i = 0; i < 5; ++i)
            ParametriBA[p].campi[4 + i] = &SondaProbe[p][i];
    }
    collego(ParametriC5, C5);
    collego(ParametriC6, C6);
    collego(ParametriCC, CC);
    collego(ParametriD0, D0);
    // Places 6 to 8 are CC's configuration bytes, in the order CC[1], CC[2], CC[0]. A value stored
    // through D0 is thus also the one seen through CC, and D0[6] to D0[8] have no place in the
    // block.
    ParametriD0.campi[6] = &CC[1];
    ParametriD0.campi[7] = &CC[2];
    ParametriD0.campi[8] = &CC[0];
    collego(ParametriC8, C8);
    collego(ParametriC0, C0);
    collego(ParametriC9, C9);
    collego(ParametriD1, D1);
    collego(ParametriD2, D2);
    collego(ParametriD7, D7);
    collego(ParametriD8, D8);
    collego(ParametriDB, CurvaOL);
    ParametriDB.campi[16] = &FlagOL;
    ParametriDB.campi[17] = &PercentualeOL;
    collego(ParametriD3, D3);
    // The tank block carries a sensor reading for points 1 and 2 but a percentage for points 3 to
    // 7, so the other half of each point's pair has no place here.
    ParametriB6.campi[0] = &TabellaSerbatoio[0].Grezzo;
    ParametriB6.campi[1] = &TabellaSerbatoio[1].Grezzo;
    for (int i = 2; i < 7; ++i)
        ParametriB6.campi[i] = &TabellaSerbatoio[i].Percentuale;
    for (int i = 0; i < 4; ++i)
        ParametriB6.campi[7 + i] = &B6Extra[i];
    collego(ParametriD9, D9);
    ParametriD9.campi[0] = &C5[11];
    ParametriD9.campi[1] = &C5[12];
    ParametriD9.campi[2] = &C5[13];
    collego(ParametriDA, DA);
}

// Turns a raw wire number into the value. Raw 32768 is decoded as raw 0, but only in a field
// flagged ZeroSe8000 with a signed codec; elsewhere it is an ordinary number. Nothing is
// remembered here, so a caller that must be able to write the marker back uses LeggoGrezzoCampo.
double DecodificoCampo(const Parametro& p, double grezzo, bool decimi)
{
    if (p.ZeroSe8000 && grezzo == 32768.0 && params::ConSegno(p.Codifica))
        grezzo = 0;
    return params::Decodifico(p.Codifica, grezzo, decimi);
}

// The test of DecodificoCampo for a number from a map record: those hold words signed, so the
// pattern 0x8000 arrives as -32768 and not as 32768.
bool RecordSenzaValore(const Parametro& p, double record)
{
    return p.ZeroSe8000 && record == -32768.0 && params::ConSegno(p.Codifica);
}

// True while the field still has the value that stood in for a read 0x8000. RicordoGrezzo keeps a
// signed word in signed form, hence the minus sign. After an edit GrezzoDelValore is empty, and an
// empty optional compares unequal to a number, so the result is false.
bool SenzaValoreLetto(const Parametro& p)
{
    return p.ZeroSe8000 && params::ConSegno(p.Codifica) && GrezzoDelValore(p, p.Valore) == -ParolaSenzaValore;
}

double ValoreDelRecord(Parametro& p, double record)
{
    if (!RecordSenzaValore(p, record)) {
        // A raw number left from an earlier read would otherwise be written in place of this
        // record if the two values happened to be equal.
        DimenticoGrezzo(p);
        return record;
    }
    const double v = DecodificoCampo(p, ParolaSenzaValore);
    RicordoGrezzo(p, ParolaSenzaValore, v);
    return v;
}

void RicordoGrezzo(Parametro& p, double grezzo, double valore)
{
    // A signed field's wire bytes as the signed number a map record holds too
    // (a record without a width is one its block cuts at 2 bytes).
    const bool parola = p.Larghezza == 2 || p.Larghezza == 0;
    // In a signed word 65531 is kept as -5. One-byte and four-byte fields and unsigned codecs keep
    // the number as it came.
    p.GrezzoLetto = params::ConSegno(p.Codifica) && parola ? ConvertoInConSegno16(grezzo) : grezzo;
    p.ValoreDelGrezzo = valore;
}

// Gives the remembered raw number if it still stands for valore; NaN means that none is
// remembered. The comparison has no tolerance: the smallest edit drops the raw number, and
// entering the old value again brings it back.
std::optional<double> GrezzoDelValore(const Parametro& p, double valore)
{
    if (std::isnan(p.GrezzoLetto) || valore != p.ValoreDelGrezzo)
        return std::nullopt;
    return p.GrezzoLetto;
}

// Prefers the remembered raw number to a fresh encoding, because a rounded value may encode to a
// neighbouring number and an untouched field would then be written changed. Codifico runs in
// either case, since value_or evaluates its argument first.
double CodificoCampo(const Parametro& p, double valore)
{
    return GrezzoDelValore(p, valore).value_or(params::Codifico(p.Codifica, valore));
}

// Gives the number for a map record: the raw one while p.Valore is as read, otherwise convertito,
// which the caller has worked out. Unlike CodificoCampo it tests the stored value, not one passed
// in.
double RecordDelValore(const Parametro& p, double convertito)
{
    const std::optional<double> g = GrezzoDelValore(p, p.Valore);
    // Records hold words signed, so an unsigned raw 65535 goes in as -1.
    return g ? (p.Larghezza == 2 ? ConvertoInConSegno16(*g) : *g) : convertito;
}

// The record itself stays in ticks and only the result is in milliseconds; an edited time has to
// pass through TONMinGasInTick before it is stored.
double TONMinGasInMillisecondi(const Parametro& ton) { return ConvertoTickInMillisecondi(ton.Valore); }

double TONMinGasInTick(double ms) { return ConvertoMillisecondiInTick(ms); }

// Decodes one wire field, rounds it on request and remembers its raw number. p.Valore is not
// touched, so the caller has to store the result. In a flagged signed word raw 32768 is remembered
// as -32768, and encoding the unchanged value returns that.
double LeggoGrezzoCampo(Parametro& p, double grezzo, bool arrotondo)
{
    const double v = DecodificoCampo(p, grezzo);
    // Rounding comes before remembering because the rounded value is the one returned. If a raw
    // number decoded to 3.137 and the format gave 3.14, remembering 3.137 would not match the
    // stored 3.14 and the raw number would be lost on writing.
    const double letto = arrotondo ? params::ArrotondoFormato(v, p.Formato) : v;
    RicordoGrezzo(p, grezzo, letto);
    return letto;
}

// Destroys the image and builds it again in the same place, so its records keep their addresses
// and pointers from OgniParametro stay usable. Assigning a temporary memberwise would leave the
// blocks pointing into that temporary. The constructor does not apply the descriptor table, so
// ImpostoDescrittori has to run again before fields are decoded.
void AzzeroValoriParametri()
{
    ImmagineParametri.~ImmagineParametriT();
    new (&ImmagineParametri) ImmagineParametriT();
}

namespace {

using I = ImmagineParametriT;
using P = Parametro;

// One row: the records i = 0 .. quanti - 1 that record(im, i) gives, all with
// one format, wire width and range (raw units; the transients page reads a
// pair given as 900, -900 as upper, lower).
struct RigaDescrittore {
    // A function of the image instead of a stored pointer lets a row walk a two-dimensional array
    // by one index: for MappaAnticipo i = 37 gives row 2, column 5.
    P& (*record)(I&, int);
    int quanti;
    const char* formato;
    // Width 0 marks records without a wire width of their own; RicordoGrezzo treats them as 2-byte
    // words.
    int larghezza;
    params::Codec codec;
    double minimo = 0, massimo = 0;
    bool zeroSe8000 = false; // see Parametro::ZeroSe8000
};

using enum params::Codec;
constexpr auto Segno = ConSegno16;

// clang-format off
constexpr RigaDescrittore Descrittori[] = {
    {[](I& m, int i) -> P& { return m.AsseGiri[i]; }, 17, "", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.AsseMAP[i]; }, 17, "", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.PuntiMediGiri[i]; }, 16, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.PuntiMediMAP[i]; }, 16, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.BreakpointMAPDeformazione[i]; }, 17, "", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.BreakpointGiriDeformazione[i]; }, 17, "", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.AsseMAPDeformazione[i]; }, 16, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.AsseGiriDeformazione[i]; }, 16, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.SondeComuni[i]; }, 4, "", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.SondaProbe[i][0]; }, 2, "", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.SondaProbe[i / 4][1 + i % 4]; }, 8, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.Banchi[i].Flag; }, 2, "", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.MappaAnticipo[i / 16][i % 16]; }, 8 * 16, "#0", 2, Grezzo, 0, 90},
    {[](I& m, int i) -> P& { return m.TabellaVSR[i / 8][i % 8]; }, 4 * 8, "#0", 2, Percento128, 0, 100},
    // C5: configuration bytes, displacement, installation values, sensor codes
    {[](I& m, int i) -> P& { return m.C5[i]; }, 5, "", 1, Grezzo},
    {[](I& m, int) -> P& { return m.C5[5]; }, 1, "#0", 2, Segno, 200, 10000},
    {[](I& m, int) -> P& { return m.C5[6]; }, 1, "", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.C5[7 + i]; }, 10, "#0", 2, Segno},
    // fields 12 to 14 are D9's 1 to 3: that block reads 0x8000 as 0
    {[](I& m, int i) -> P& { return m.C5[11 + i]; }, 3, "#0", 2, Segno, 0, 0, true},
    {[](I& m, int i) -> P& { return m.C5[17 + i]; }, 3, "", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.C5[20 + i]; }, 2, "#0", 2, Grezzo, 0, 65535},
    // C6
    // C6: signed words; the three times and Phi in ms, the ECU's ticks on the wire
    {[](I& m, int i) -> P& { return m.C6[i]; }, 22, "#0", 2, Segno, -32767, 32767},
    {[](I& m, int) -> P& { return m.C6[0]; }, 1, "#0", 2, Segno, 0, 32767},
    {[](I& m, int) -> P& { return m.C6[12]; }, 1, "#0", 2, Segno, 2000, 16000},
    {[](I& m, int) -> P& { return m.C6[15]; }, 1, "#0.00", 2, Tick, 2, 60},
    {[](I& m, int) -> P& { return m.C6[16]; }, 1, "#0", 2, Segno, 500, 30000},
    {[](I& m, int) -> P& { return m.C6[17]; }, 1, "#0", 2, Segno, 0, 32767},
    {[](I& m, int) -> P& { return m.C6[18]; }, 1, "#0.00", 2, Tick, 2, 60},
    {[](I& m, int) -> P& { return m.C6[19]; }, 1, "#0", 2, Segno, 0, 1000},
    {[](I& m, int) -> P& { return m.C6[20]; }, 1, "#0.00", 2, Tick, 0, 8},
    {[](I& m, int) -> P& { return m.C6[21]; }, 1, "#0", 2, Tick, 0, 0},
    // CC: three configuration bytes, two gains in 1024ths, MAP maximum, a signed time
    {[](I& m, int i) -> P& { return m.CC[i]; }, 3, "#0", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.CC[3 + i]; }, 2, "#0.000", 2, Frazione1024, 0, 0},
    {[](I& m, int) -> P& { return m.CC[5]; }, 1, "#0", 2, Segno, 0, 0},
    {[](I& m, int) -> P& { return m.CC[6]; }, 1, "#0.00", 2, Tick, 0, 0},
    // D0
    {[](I& m, int) -> P& { return m.D0[0]; }, 1, "#0.000", 4, Guadagno},
    {[](I& m, int) -> P& { return m.D0[1]; }, 1, "#0.000", 4, Frazione1024Lunga},
    {[](I& m, int) -> P& { return m.D0[2]; }, 1, "#0.00", 2, Segno},
    {[](I& m, int i) -> P& { return m.D0[3 + i]; }, 2, "#0", 2, Segno},
    {[](I& m, int) -> P& { return m.D0[5]; }, 1, "#0", 2, Percentuale},
    {[](I& m, int) -> P& { return m.D0[9]; }, 1, "#0.000", 2, Millesimi},
    {[](I& m, int) -> P& { return m.D0[10]; }, 1, "#0.000", 2, Tick},
    {[](I& m, int) -> P& { return m.D0[11]; }, 1, "#0", 2, Segno},
    {[](I& m, int) -> P& { return m.D0[12]; }, 1, "#0.000", 2, Tick, 0, 4},
    {[](I& m, int) -> P& { return m.D0[13]; }, 1, "#0", 1, Grezzo, 0, 255},
    // C8: its signed words read 0x8000 as 0
    {[](I& m, int i) -> P& { return m.C8[i]; }, 4, "", 1, Grezzo},
    {[](I& m, int) -> P& { return m.C8[4]; }, 1, "#0", 1, Segno},
    {[](I& m, int) -> P& { return m.C8[5]; }, 1, "#0", 2, Segno, 10, 2000, true},
    {[](I& m, int) -> P& { return m.C8[6]; }, 1, "#0", 2, Segno, 0, 100, true},
    {[](I& m, int) -> P& { return m.C8[7]; }, 1, "#0.000", 2, Tick, 0, 4, true},
    {[](I& m, int) -> P& { return m.C8[8]; }, 1, "#0.000", 2, Percento128ConSegno, 0, 100, true},
    {[](I& m, int) -> P& { return m.C8[9]; }, 1, "#0", 2, Segno, 3000, 15000, true},
    {[](I& m, int) -> P& { return m.C8[10]; }, 1, "#0.000", 2, Segno, 0, 50, true},
    {[](I& m, int) -> P& { return m.C8[11]; }, 1, "#0.000", 2, Tick, 0, 4, true},
    {[](I& m, int i) -> P& { return m.C8[12 + i]; }, 3, "#0", 2, Grezzo},
    {[](I& m, int) -> P& { return m.C8[15]; }, 1, "#0", 1, Grezzo, 0, 255},
    {[](I& m, int) -> P& { return m.C8[16]; }, 1, "#0", 2, Grezzo},
    {[](I& m, int) -> P& { return m.C8[17]; }, 1, "#0", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.C8[18 + i]; }, 2, "#0", 2, Grezzo, 0, 65535},
    {[](I& m, int i) -> P& { return m.C0[i]; }, 3, "#0", 1, Grezzo, 0, 255},
    // C9: signed words but field 6 (fifths), 0x8000 read as 0
    {[](I& m, int i) -> P& { return m.C9[i]; }, 3, "", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.C9[3 + i]; }, 2, "#0", 2, Segno, 0, 3000, true},
    {[](I& m, int) -> P& { return m.C9[5]; }, 1, "#0.0", 2, QuintiSenzaSegno, 2, 6500},
    {[](I& m, int) -> P& { return m.C9[6]; }, 1, "#0", 2, Segno, 0, 10000, true},
    {[](I& m, int) -> P& { return m.C9[7]; }, 1, "#0", 1, Segno, 1, 30},
    {[](I& m, int) -> P& { return m.C9[8]; }, 1, "#0", 1, Segno, 0, 50},
    {[](I& m, int) -> P& { return m.C9[9]; }, 1, "#0", 2, Segno, 0, 8000, true},
    {[](I& m, int) -> P& { return m.C9[10]; }, 1, "#0", 2, Segno, 0, 2000, true},
    {[](I& m, int) -> P& { return m.C9[11]; }, 1, "#0", 2, Segno, 900, -900, true},
    {[](I& m, int) -> P& { return m.C9[12]; }, 1, "#0", 2, Segno, 2, 50, true},
    // D1, D2
    {[](I& m, int) -> P& { return m.D1[0]; }, 1, "#0", 1, Grezzo, 0, 255},
    {[](I& m, int) -> P& { return m.D1[1]; }, 1, "#0", 2, Grezzo, 0, 8000},
    {[](I& m, int) -> P& { return m.D1[2]; }, 1, "#0", 2, Grezzo, 0, 2000},
    {[](I& m, int) -> P& { return m.D1[3]; }, 1, "", 2, Grezzo},
    {[](I& m, int) -> P& { return m.D1[4]; }, 1, "#0", 1, Grezzo, 0, 255},
    {[](I& m, int i) -> P& { return m.D2[i]; }, 16, "#0", 2, Grezzo, 0, 8000},
    {[](I& m, int i) -> P& { return m.D2[16 + i]; }, 8, "#0", 2, Grezzo, 0, 2000},
    // D7, D8
    {[](I& m, int) -> P& { return m.D7[0]; }, 1, "#0.0", 2, Percentuale, -100, 100},
    {[](I& m, int i) -> P& { return m.D7[1 + i]; }, 2, "#0", 2, GradiSenzaSegno, -40, 125},
    {[](I& m, int) -> P& { return m.D7[3]; }, 1, "#0", 2, Segno, 900, -900},
    {[](I& m, int) -> P& { return m.D7[4]; }, 1, "#0", 2, Segno, -900, 900},
    {[](I& m, int) -> P& { return m.D7[5]; }, 1, "#0", 1, Grezzo, 0, 255},
    {[](I& m, int) -> P& { return m.D8[0]; }, 1, "#0", 2, Grezzo, 900, -900},
    {[](I& m, int) -> P& { return m.D8[1]; }, 1, "#0", 2, Grezzo, 2, 50},
    {[](I& m, int) -> P& { return m.D8[2]; }, 1, "#0", 2, Grezzo, -900, 900},
    {[](I& m, int) -> P& { return m.D8[3]; }, 1, "#0", 2, Grezzo, 2, 50},
    {[](I& m, int) -> P& { return m.D8[4]; }, 1, "#0", 2, Grezzo, 0, 12},
    {[](I& m, int) -> P& { return m.D8[5]; }, 1, "#0.0", 2, Grezzo, 0, 625},
    {[](I& m, int) -> P& { return m.D8[6]; }, 1, "#0", 1, Grezzo, 0, 1},
    {[](I& m, int) -> P& { return m.D8[7]; }, 1, "#0", 2, Grezzo, 100, 9000},
    // DB: the open-loop curve and its flags
    {[](I& m, int i) -> P& { return m.CurvaOL[i]; }, 16, "#0", 2, Grezzo, 60, 140},
    {[](I& m, int) -> P& { return m.FlagOL; }, 1, "#0", 1, Grezzo, 0, 255},
    {[](I& m, int) -> P& { return m.StrategiaOL; }, 1, "#0", 0, Grezzo, 0, 1},
    {[](I& m, int) -> P& { return m.TempAriaOL; }, 1, "#0", 0, Grezzo, 0, 1},
    {[](I& m, int) -> P& { return m.PercentualeOL; }, 1, "#0", 2, Grezzo, 0, 100},
    // C3: the changeover table, row by row
    {[](I& m, int) -> P& { return m.TabellaCommutazione[0]; }, 1, "#0", 2, Segno, 0, 30},
    {[](I& m, int i) -> P& { return m.TabellaCommutazione[1 + i]; }, 2, "#0.0", 2, Gradi, -5, 90},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[3]; }, 1, "#0", 2, Quinti, 1, 3600},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[4]; }, 1, "#0", 2, Quinti, 2, 3600},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[5]; }, 1, "#0", 2, Segno, 0, 8000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[6]; }, 1, "#0", 2, Segno, 2000, 8000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[7]; }, 1, "#0", 2, Segno, 250, 2000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[8]; }, 1, "#0.0", 2, Quinti, 0, 60},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[9]; }, 1, "#0", 2, Segno, 20, 100},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[10]; }, 1, "#0", 2, Quinti, 3, 60},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[11]; }, 1, "#0.0", 2, Quinti, 0, 10},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[12]; }, 1, "#0", 2, Segno, 100, 2000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[13]; }, 1, "#0.0", 2, Frazione740, 0.1, 9.6},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[14]; }, 1, "#0", 2, Segno, 1000, 8000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[15]; }, 1, "#0", 2, Segno, 300, 2500},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[16]; }, 1, "#0", 2, Segno, 700, 1000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[17]; }, 1, "#0.0", 2, Gradi, -39, 5},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[18]; }, 1, "#0", 2, Segno, 50, 199},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[19]; }, 1, "#0", 2, Tick, 0, 10},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[20]; }, 1, "#0", 2, Percento1024, 0, 100},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[21]; }, 1, "#0", 2, Tick, 0, 10},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[22]; }, 1, "#0", 2, Percento1024, 0, 100},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[23]; }, 1, "#0", 2, Grezzo, 0, 65535},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[24]; }, 1, "#0", 2, Segno, 1, 8000},
    {[](I& m, int) -> P& { return m.TabellaCommutazione[25]; }, 1, "#0", 2, Segno, 1, 2500},
    // D3
    {[](I& m, int) -> P& { return m.D3[0]; }, 1, "#0", 2, Grezzo, 0, 65535},
    {[](I& m, int i) -> P& { return m.D3[1 + i]; }, 8, "0", 2, Grezzo, 0, 8000},
    {[](I& m, int) -> P& { return m.D3[9]; }, 1, "#0", 2, Percento128, 0, 100},
    {[](I& m, int i) -> P& { return m.D3[10 + i]; }, 4, "0", 2, Grezzo, 0, 2500},
    {[](I& m, int) -> P& { return m.D3[14]; }, 1, "#0.000", 2, Tick, 0, 10},
    {[](I& m, int) -> P& { return m.D3[15]; }, 1, "#0", 2, Grezzo, 0, 8000},
    // B6: the tank points and the block's further fields; its signed words
    // (the readings of points 1 and 2, the percentages of 3 to 7, field 8) read 0x8000 as 0
    {[](I& m, int i) -> P& { return m.TabellaSerbatoio[i].Percentuale; }, 7, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.TabellaSerbatoio[i].Grezzo; }, 7, "#0", 2, Grezzo},
    {[](I& m, int i) -> P& { return m.TabellaSerbatoio[2 + i].Percentuale; }, 5, "#0", 2, Segno, 0, 0, true},
    {[](I& m, int i) -> P& { return m.TabellaSerbatoio[i].Grezzo; }, 2, "#0", 2, Segno, 0, 0, true},
    {[](I& m, int) -> P& { return m.B6Extra[0]; }, 1, "#0", 2, Segno, 0, 0, true},
    {[](I& m, int i) -> P& { return m.B6Extra[1 + i]; }, 3, "#0", 1, Grezzo},
    // D9: its 2-byte records carry a descriptor, the status bytes and DA none;
    // the decoder and the builders cut both at fixed widths. Their words are
    // signed, 0x8000 read as 0; DA's pressures come in tenths from some ECUs.
    {[](I& m, int i) -> P& { return m.D9[3 + i]; }, 3, "", 0, Grezzo},
    {[](I& m, int i) -> P& { return m.D9[6 + i]; }, 4, "#0", 2, Segno, 0, 0, true},
    {[](I& m, int i) -> P& { return m.DA[i]; }, 3, "", 0, Segno, 0, 0, true},
    {[](I& m, int i) -> P& { return m.DA[3 + i]; }, 3, "", 0, Grezzo},
    {[](I& m, int i) -> P& { return m.DA[6 + 2 * i]; }, 2, "", 0, Segno, 0, 0, true},
    {[](I& m, int i) -> P& { return m.DA[7 + 2 * i]; }, 2, "", 0, PressioneBenzina, 0, 0, true},
    // records of the map image only
    {[](I& m, int i) -> P& { return m.CurveSensori[i / 16][i % 16]; }, 3 * 16, "#0", 2, Grezzo, 0, 65535},
    {[](I& m, int) -> P& { return m.SensoreTemperaturaAcqua; }, 1, "#0", 1, Grezzo, 0, 255},
    {[](I& m, int i) -> P& { return m.SensorePressione[i]; }, 4, "#0", 2, Grezzo},
    {[](I& m, int) -> P& { return m.OpzioneStartStop; }, 1, "", 1, Grezzo},
    {[](I& m, int) -> P& { return m.IniettoreDialogo; }, 1, "#0", 2, Grezzo, 0, 60},
    {[](I& m, int) -> P& { return m.VSRSemplificato[0]; }, 1, "#0", 2, Grezzo, 0, 2500},
    {[](I& m, int i) -> P& { return m.VSRSemplificato[1 + i]; }, 2, "#0", 2, Grezzo, 1, 8000},
    {[](I& m, int) -> P& { return m.VSRSemplificato[3]; }, 1, "#0", 2, Grezzo, 0, 100},
    {[](I& m, int) -> P& { return m.TipoComunicazioneOBD; }, 1, "#0", 1, Grezzo},
    {[](I& m, int) -> P& { return m.OpzioneOBD; }, 1, "#0", 1, Grezzo},
    {[](I& m, int i) -> P& { return m.ValoriAffinamento[i]; }, 4, "#0", 2, Grezzo},
};
// clang-format on

} // namespace

// Later rows give a record its own descriptor over the block's.
void ImpostoDescrittori()
{
    auto& im = ImmagineParametri;
    // Row order matters, since each row replaces the whole descriptor, an omitted range becoming 0
    // and 0. C6[15] first gets the block's signed range, then Tick with 2 to 60; C5[11] to C5[13]
    // get the 0x8000 rule only from the second row that names them. A general row moved below its
    // special ones would undo them.
    for (const RigaDescrittore& r : Descrittori)
        for (int i = 0; i < r.quanti; ++i) {
            Parametro& p = r.record(im, i);
            p.impostoDescrittore(QString::fromLatin1(r.formato), r.larghezza, r.minimo, r.massimo);
            p.Codifica = r.codec;
            p.ZeroSe8000 = r.zeroSe8000;
        }
    // the cells of the deformation maps share one descriptor per map
    im.DescrittoreMappaAnt = {QStringLiteral("#0"), 2, 0, 65535};
    im.DescrittoreMappaRit = {QStringLiteral("#0"), 2, 0, 65535};
}

void AzzeroDescrittoriParametri()
{
    // The table describes changeover entries 0 to 25, so 25 is the last index.
    ImmagineParametri.IndiceMassimoCommutazione = 25;
    ImpostoDescrittori();
    ScartoCopieLette();
}

// Lists the records named in the descriptor table, once each and in the order of their first row.
// A record without a row is left out, such as D0[6] to D0[8]. The pointers lead into the global
// image, which keeps ownership.
std::vector<Parametro*> OgniParametro()
{
    std::vector<Parametro*> v;
    std::unordered_set<const Parametro*> visti;
    for (const RigaDescrittore& r : Descrittori)
        for (int i = 0; i < r.quanti; ++i) {
            Parametro* p = &r.record(ImmagineParametri, i);
            // Records with both a general and a special row turn up twice, C5[11] for one; insert
            // reports false the second time.
            if (visti.insert(p).second)
                v.push_back(p);
        }
    return v;
}

} // namespace gasecu
