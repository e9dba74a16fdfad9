/*
 * Decodes the two fixed-layout reply blocks into channel texts and works out the values derived
 * from them. The fields carry no tags: a cursor walks the bytes, so the order of the reads is the
 * layout, and a read moved or left out shifts those after it. The temperature block also refreshes
 * the shared SoglieGas thresholds, against which the percentages are taken. ScalaTemperaturaAcqua
 * reads the stored temperature and threshold back, so it follows the last block decoded.
 */
#include "live/acquisition_blocks.h"

#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "live/views.h"
#include "params/codec.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <algorithm>
#include <cmath>

namespace gasecu {

SoglieGasT::SoglieGasT()
{
    for (Parametro* p : {&SogliaTemperaturaAcqua, &SogliaTempoAccensione, &SogliaDeltaPressione, &SogliaTemperaturaGas})
        p->impostoDescrittore(QStringLiteral("#0"), 2);
}

namespace {

struct Campi {
    const Bytes& r;
    // Positions count from 1: bytes 1 and 2 are the reply code and the block code, so the data
    // starts at 3.
    int pos = 3;
    double leggo(int larghezza) { return params::LeggoCampo(r, pos, larghezza); }
    double prendo(int larghezza)
    {
        const double v = leggo(larghezza);
        // The cursor moves by the full width even past the end of a short reply, which keeps later
        // positions fixed.
        pos += larghezza;
        return v;
    }
    // With pos at 9 in a 10-byte reply, two bytes remain (9 + 2 - 1 = 10) but not three.
    bool restano(int n) const { return pos + n - 1 <= int(r.size()); }
};

void scrivo(int canale, double valore, const QString& formato)
{
    ScrivoValoreCanale(canale, TestoSlot(valore, formato));
}

void scrivoMancante(int canale) { ScrivoValoreCanale(canale, TestoMancante); }

void scrivoOBD(int k, const QString& testo)
{
    // A negative slot means the OBD channel has no place in the sample, and its text is dropped.
    const int s = MappaPosizioniOBD[std::size_t(k)];
    if (s >= 0)
        Campione[0].ValoreOBD[std::size_t(s)] = testo;
}

bool bit(double parola, int n) { return (std::int64_t(parola) >> n) & 1; }

// 128 stands for no correction: 192 gives 50 and 64 gives -50.
double correttoreOBD(double b) { return (b - 128) * 100 / 128; }

double quota(double x) { return std::clamp(x, 0.0, 100.0); }

} // namespace

void InterpretoBloccoAcquisizione(const Bytes& r)
{
    const double parola1 = ImmagineParametri.ParametriCC[1].Valore;
    const double parola2 = ImmagineParametri.ParametriCC[2].Valore;
    const bool decimi = ConfigurazioneCentralina.ha(CapacitaFamiglia::CanaliInDecimi);
    Campi c{r};
    // A channel's value by its own codec, stored as the destination (the peaks
    // take the codec and format of the channel they follow).
    auto converto = [&](int canale, int destinazione) {
        scrivo(destinazione, DecodificoCanale(canale, c.prendo(LarghezzaCanale(canale)), decimi), FormatoCanale(canale));
    };
    // The block sends this one unconverted.
    auto grezzo = [&](int canale) { scrivo(canale, c.prendo(LarghezzaCanale(canale)), FormatoCanale(canale)); };
    // The value is read by the caller before this runs, so a channel that isn't fitted still uses
    // up its bytes and the next field stays aligned.
    auto condizionato = [&](int canale, bool montato, double valore) {
        if (montato)
            scrivo(canale, valore, FormatoCanale(canale));
        else
            scrivoMancante(canale);
    };
    converto(can::STATOAUTOMAPPA, can::STATOAUTOMAPPA);
    scrivo(can::STATOCOM, c.prendo(LarghezzaCanale(can::STATOCOM)), QStringLiteral("#0"));
    scrivo(can::STATOALIM, c.prendo(LarghezzaCanale(can::STATOALIM)), QStringLiteral("#0"));
    converto(can::GIRI, can::GIRI);
    converto(can::MAP, can::MAP);
    converto(can::TONINJB, can::TONINJB);
    converto(can::TONINJG, can::TONINJG);
    auto campo = [&](int canale) { return DecodificoCanale(canale, c.prendo(LarghezzaCanale(canale)), decimi); };
    // Bits 4, 5 and 3 of the second configuration word say which of these three channels exist: a
    // word of 48 (16 + 32) shows both lambdas and marks the petrol pressure missing.
    condizionato(can::Lambda1, bit(parola2, 4), campo(can::Lambda1));
    condizionato(can::Lambda2, bit(parola2, 5), campo(can::Lambda2));
    condizionato(can::PRESSBENZINA, bit(parola2, 3), campo(can::PRESSBENZINA));
    grezzo(can::DELTAPORTATA);
    converto(can::MAP, can::MAPMASSIMA);
    converto(can::TONINJB, can::TONINJBMASSIMO);
    converto(can::PRESSIONEBAROMETRICA, can::PRESSIONEBAROMETRICA);
    converto(can::STATOINIETTORI, can::STATOINIETTORI);
    // fuel trims of OBD channels 4, 3, 6, 5, each shown only when the ECU relays it
    const int correttori = OBD().correttoriRichiesti();
    // Bit k - 3 belongs to channel k, so a mask of 5 shows channels 3 and 5. The byte is taken
    // before the test, since it is in the block either way.
    for (int k : {4, 3, 6, 5}) {
        const double b = c.prendo(1);
        scrivoOBD(k, (correttori >> (k - 3)) & 1 ? TestoSlot(correttoreOBD(b), OBD().formato(k)) : TestoMancante);
    }
    if (c.restano(1))
        AggiornoSegnalazioneDiagnosi(Bytes{0x00, r[std::size_t(c.pos - 1)]});
    c.pos += 1;
    // The bytes left decide the scale: a four-byte 4096 / 1024 and a two-byte 128 / 32 both give
    // 4. With three left, the two-byte form is read.
    if (c.restano(4))
        scrivo(can::QB, c.leggo(4) / 1024, QStringLiteral("#0.0000"));
    else if (c.restano(2))
        scrivo(can::QB, c.leggo(2) / 32, QStringLiteral("#0.0000"));
    else
        scrivoMancante(can::QB);
    // Speed and injection times are read back from the sample, so this must stay after the
    // conversions that wrote them.
    const double giri = NumeroCanale(can::GIRI);
    scrivo(can::DCINJB, CalcoloDutyCycle(parola1, NumeroCanale(can::TONINJB), giri), FormatoCanale(can::DCINJB));
    scrivo(can::DCINJG, CalcoloDutyCycle(parola1, NumeroCanale(can::TONINJG), giri), FormatoCanale(can::DCINJG));
}

ScalaAcqua ScalaTemperaturaAcqua()
{
    constexpr int minimo = -400;
    // In tenths of a degree like the rest of the scale. The finite test below keeps NaN and
    // infinity away from lround, which has no defined result for them.
    const double soglia = SoglieGas.SogliaTemperaturaAcqua.Valore * 10;
    // a threshold at or below -40 °C gives no way to go: the bar stays empty
    const int massimo = std::isfinite(soglia) && soglia > minimo ? int(std::min(std::lround(soglia), 100000L)) : minimo + 1;
    const double acqua = NumeroCanale(can::TEMPERATURAH2O) * 10;
    const int valore = std::isfinite(acqua) && soglia > minimo
        ? int(std::clamp<long>(std::lround(acqua), minimo, std::max(massimo, minimo + 1)))
        : minimo;
    // The top is kept at least one step above the bottom, so the scale never has zero length. With
    // a threshold of 50 °C and water at 5 °C it runs from -400 to 500 with the value at 50, half
    // of the way.
    return {minimo, std::max(massimo, minimo + 1), valore};
}

void InterpretoBloccoAcquisizioneTemperature(const Bytes& r)
{
    auto& s = SoglieGas;
    Campi c{r};
    auto campo = [&](int canale) { return DecodificoCanale(canale, c.prendo(LarghezzaCanale(canale))); };
    scrivo(can::TEMPERATURAH2O, campo(can::TEMPERATURAH2O), FormatoCanale(can::TEMPERATURAH2O));
    // Each threshold is in the unit of the channel it bounds.
    s.SogliaTemperaturaAcqua.Valore = DecodificoCanale(can::TEMPERATURAH2O, c.leggo(LarghezzaCanale(can::TEMPERATURAH2O)));
    // The threshold was read without moving the cursor; the step here is the threshold's own
    // width.
    c.pos += s.SogliaTemperaturaAcqua.Larghezza;
    const double acqua = NumeroCanale(can::TEMPERATURAH2O);
    const double sogliaAcqua = s.SogliaTemperaturaAcqua.Valore;
    // Both temperatures are shifted by 40 so that -40 °C is 0 %: water at 5 against a threshold of
    // 50 gives 45 / 90, or 50 %. A threshold of -40 or less gives 0 instead of a division by zero
    // or a negative share.
    scrivo(can::QUOTATEMPACQUA, sogliaAcqua + 40 > 0 ? quota((acqua + 40) / (sogliaAcqua + 40) * 100) : 0,
           FormatoCanale(can::TEMPERATURAH2O));
    scrivo(can::TEMPOACCENSIONE, c.prendo(2), QStringLiteral("#0"));
    s.SogliaTempoAccensione.Valore = c.prendo(s.SogliaTempoAccensione.Larghezza);
    const double sogliaTempo = s.SogliaTempoAccensione.Valore;
    // 30 against a threshold of 60 gives 50, and a time past the threshold stays at 100; a zero
    // threshold gives 0 without dividing.
    scrivo(can::QUOTATEMPOACCENSIONE,
           sogliaTempo != 0 ? quota(NumeroCanale(can::TEMPOACCENSIONE) / sogliaTempo * 100) : 0, QStringLiteral("#0"));
    scrivo(can::DELTAPRESSIONE, campo(can::DELTAPRESSIONE), QStringLiteral("#0"));
    s.SogliaDeltaPressione.Valore = c.prendo(s.SogliaDeltaPressione.Larghezza);
    scrivo(can::TEMPGAS, campo(can::TEMPGAS), FormatoCanale(can::TEMPGAS));
    s.SogliaTemperaturaGas.Valore = DecodificoCanale(can::TEMPGAS, c.prendo(s.SogliaTemperaturaGas.Larghezza));
}

} // namespace gasecu
