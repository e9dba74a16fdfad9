/*
 * Moves the diagnostic calibration between the map image file and the tables TabellaDiagnosi and
 * ParametriAggiuntivi. PrendoDatiFile decodes records into Valore and keeps two companions beside
 * it: ValoreLetto for spotting edits and ValoreRiferimento for telling whether a saved calibration
 * differs. Edits change Valore; ControlloCambiamenti and RipristinoValoriLetti then compare or
 * undo them against ValoreLetto, and SalvoTarature encodes them back into a copy of the image and
 * writes that copy to disk. Record and bit numbers come from the tables, so these must be
 * initialised before a load. The P1608 conversions also depend on the shared CaratteristicaP1608,
 * which load and save both refill from the image before converting.
 */
#include "diagnostics/calibration_map.h"

#include "params/codec.h"

#include "diagnostics/calibration_availability.h"
#include "diagnostics/calibration_conversions.h"
#include "diagnostics/diagnosis_table.h"
#include "ident/configuration.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_records.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/file_utils.h"
#include "shell/language.h"

#include <cmath>
#include <cstdint>

namespace gasecu {

namespace {

constexpr int UltimoRecordCalibrazione = 930;

// A value that is not finite counts as 0, because casting it to an integer would be undefined. The
// 64-bit result holds signed and unsigned 16-bit words alike, so the bit helpers need no separate
// case for either.
std::int64_t parola(double v) { return std::isfinite(v) ? static_cast<std::int64_t>(ArrotondoPari(v)) : 0; }
int bit(double v, int b) { return int((parola(v) >> b) & 1); }
// Changes one bit and keeps the others: for word 5, switching bit 1 on gives 7 and switching bit 0
// off gives 4. Codes share their bit records sixteen at a time, so callers must pass the record's
// present content, not the word as first loaded.
double conBit(double v, int b, bool acceso)
{
    const std::int64_t w = parola(v);
    return double(acceso ? (w | (std::int64_t(1) << b)) : (w & ~(std::int64_t(1) << b)));
}

QString testoTaratura(double mostrato)
{
    return FormattoInLarghezza(mostrato, "#0", LarghezzaValoreTaratura);
}

QString codice(int k) { return QString::fromLatin1(CodiceDiagnosi(k)); }

EsitoCalibrazione errore(const QString& messaggio, const QString& dettaglio)
{
    EsitoCalibrazione e;
    e.messaggio = messaggio;
    e.dettaglio = dettaglio;
    return e;
}
EsitoCalibrazione erroreCaricamento(const QString& dettaglio)
{
    return errore(LeggoTestoLingua(QStringLiteral("CALIBRAZIONE_DIAGNOSI"), QStringLiteral("ERRORE_CARICAMENTO")), dettaglio);
}
EsitoCalibrazione erroreSalvataggio(const QString& dettaglio)
{
    return errore(LeggoTestoLingua(QStringLiteral("CALIBRAZIONE_DIAGNOSI"), QStringLiteral("ERRORE_SALVATAGGIO")), dettaglio);
}

// Checks the length once for all callers, so the loops over the calibration records need no
// end-of-image test of their own. The integer division ignores an incomplete last record.
// dettaglio may be null when the caller has no use for the reason.
std::optional<QByteArray> leggoImmagine(const std::filesystem::path& file, QString* dettaglio)
{
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, dettaglio);
    if (dati && dati->size() / LunghezzaRecordMappa < UltimoRecordCalibrazione) {
        if (dettaglio)
            *dettaglio = QStringLiteral("the map image is too short for the calibration");
        return std::nullopt;
    }
    return dati;
}

// Installation records into the parameter image, value and value as read alike.
void memorizzoImpianto(Parametro& p, double v)
{
    p.Valore = v;
    p.ValoreLetto = v;
}

} // namespace

bool ValoreMemorizzabile(double grezzo)
{
    if (!std::isfinite(grezzo))
        return false;
    // Rounding comes before the range test, so the test sees the number that would really be
    // stored: 65535.4 becomes 65535 and fits, while 65535.5 becomes 65536 and is refused.
    const double v = ArrotondoLontanoDaZero(grezzo);
    return v >= -32768 && v <= 65535;
}

bool ScrivoParolaRecord(ImmagineMappaInMemoria& immagine, int record, double valore)
{
    if (!immagine.ha(record) || !ValoreMemorizzabile(valore))
        return false;
    const double v = ArrotondoLontanoDaZero(valore);
    // Compares against the rounded value, since that is what the record would hold. Leaving an
    // equal record alone lets SalvoTarature find the image unchanged and skip the file write.
    if (immagine.leggo(record) == v)
        return true;
    return immagine.scrivo(record, v);
}

// Turns a record into the number shown. The two conversion limits use the same formula for every
// code, the counters pass through unchanged, and the physical limits depend on the code. Each
// branch has its opposite in InMemorizzatoTaratura; changing one side alone would make an edited
// value come back different after the next load.
double DaMemorizzatoTaratura(int k, int t, double x)
{
    if (t == MinConvmV || t == MaxConvmV)
        return ConvertoPuntiInMillivolt(x);
    if (t != MinPhys && t != MaxPhys)
        return x;
    const QString c = codice(k);
    // the gas and water temperature limits read as additional parameter 5, their sign kept
    if (c == QLatin1String("P1115") || c == QLatin1String("P1180"))
        return params::Decodifico(params::Codec::Gradi, x);
    if (c == QLatin1String("P1120"))
        return ConvertoDatoDiagnosi(x);
    if (c == QLatin1String("P1608")) {
        const CaratteristicaSensore& s = CaratteristicaP1608;
        // The argument order here is offset, base, gain, whereas the structure holds offset, gain,
        // base. All three are doubles, so a swap would compile without complaint.
        return CalcoloMillivoltDaFisico(x, s.offset, s.base, s.guadagno);
    }
    return x;
}

double InMemorizzatoTaratura(int k, int t, double x)
{
    if (t == MinConvmV || t == MaxConvmV)
        return ConvertoMillivoltInPunti(x);
    if (t != MinPhys && t != MaxPhys)
        return x;
    const QString c = codice(k);
    if (c == QLatin1String("P1115") || c == QLatin1String("P1180"))
        return params::Codifico(params::Codec::Gradi, x);
    if (c == QLatin1String("P1120"))
        return ConvertoDatoDiagnosiInverso(x);
    if (c == QLatin1String("P1608")) {
        const CaratteristicaSensore& s = CaratteristicaP1608;
        return CalcoloFisicoDaMillivolt(x, s.offset, s.base, s.guadagno);
    }
    return x;
}

namespace {
// The additional parameters the map holds in the ECU's units, with their codec;
// the others are stored as shown.
struct CodecAggiuntivo {
    int n;
    params::Codec codec;
};
constexpr CodecAggiuntivo CodecAggiuntivi[] = {
    {5, params::Codec::Gradi},         {24, params::Codec::PuntiMillivolt}, {25, params::Codec::PassiSecondi},
    {28, params::Codec::PassiSecondi}, {31, params::Codec::Tick},           {32, params::Codec::Tick},
};
// Null means the parameter has no codec and is stored as shown. Both conversion directions look up
// the same table, so a new entry takes effect for loading and saving together.
const CodecAggiuntivo* codecAggiuntivo(int n)
{
    for (const CodecAggiuntivo& c : CodecAggiuntivi)
        if (c.n == n)
            return &c;
    return nullptr;
}
} // namespace

double DaMemorizzatoAggiuntivo(int n, double x)
{
    const CodecAggiuntivo* c = codecAggiuntivo(n);
    return c ? params::Decodifico(c->codec, x) : x;
}

double InMemorizzatoAggiuntivo(int n, double x)
{
    const CodecAggiuntivo* c = codecAggiuntivo(n);
    return c ? params::Codifico(c->codec, x) : x;
}

// Reads both images before touching any table, so a missing or short file leaves the calibration
// as it was. The installation words and the P1608 characteristic go in first, then the codes, then
// the additional parameters.
EsitoCalibrazione PrendoDatiFile()
{
    const auto fileMappa = PercorsoImmagineMappa();
    const auto fileRiferimento = PercorsoDiagnosiMappa();
    QString dettaglio;
    const std::optional<QByteArray> mappa = leggoImmagine(fileMappa, &dettaglio);
    if (!mappa)
        return erroreCaricamento(dettaglio);
    // The reference copy is made at the first load after a map read; one
    // that cannot be read is made again from the map image.
    std::optional<QByteArray> riferimento;
    if (TrovoFile(fileRiferimento, AttributoNormale))
        riferimento = leggoImmagine(fileRiferimento, nullptr);
    if (!riferimento) {
        if (!writeFileWhole(fileRiferimento, *mappa, &dettaglio))
            return erroreCaricamento(dettaglio);
        // With a fresh copy the reference is the map itself, so no enable bit differs from it
        // after this load.
        riferimento = mappa;
    }
    const ImmagineMappaInMemoria m(*mappa), r(*riferimento);

    auto& c5 = ImmagineParametri.C5;
    memorizzoImpianto(c5[2], m.leggo(recordmappa::ConfigurazioneDispositivi));
    memorizzoImpianto(c5[3], m.leggo(recordmappa::ConfigurazioneSensori));
    // Without a fitted standard water sensor the water-temperature code does not exist.
    if (!(bit(m.leggo(recordmappa::ConfigurazioneSensori), 0) == 1 && bit(m.leggo(recordmappa::ConfigurazioneSensori), 6) == 0)) {
        // Entry 1 is P1115. It stays as it is when bit 0 of the sensor word is set and bit 6 is
        // clear: word 1 keeps it, while 0 and 65 (bits 0 and 6) both drop it. With Previsto
        // cleared, DiagnosiGestita also answers no for the code, whatever the software version.
        TabellaDiagnosi[1].Previsto = false;
        TabellaDiagnosi[1].Disponibile = false;
    }
    memorizzoImpianto(c5[0], m.leggo(recordmappa::ConfigurazioneImpianto));
    memorizzoImpianto(c5[1], m.leggo(recordmappa::TipoSegnaleGiri));
    memorizzoImpianto(c5[6], m.leggo(recordmappa::NumeroCilindri));
    for (int i = 0; i < 3; ++i)
        memorizzoImpianto(ImmagineParametri.SensorePressione[i], m.leggo(recordmappa::OffsetCP1 + i));
    memorizzoImpianto(c5[11], m.leggo(recordmappa::OffsetCMAP));
    memorizzoImpianto(c5[12], m.leggo(recordmappa::AmplificazioneMAP));
    memorizzoImpianto(c5[13], m.leggo(recordmappa::OffsetFMAP));
    const bool fg = ConfigurazioneCentralina.ha(CapacitaFamiglia::SensoreAcquaRecord316);
    memorizzoImpianto(ImmagineParametri.SensoreTemperaturaAcqua, m.leggo(fg ? recordmappa::SensoreAcqua316 : recordmappa::SensoreAcqua));

    AggiornoDiagnosiDaImpianto();

    // Must be filled before the loop below, because DaMemorizzatoTaratura reads it for the P1608
    // limits. The values are listed in the order of the structure's fields: offset, gain, base.
    CaratteristicaP1608 = {m.leggo(recordmappa::CaratteristicaP1608), m.leggo(recordmappa::CaratteristicaP1608 + 1),
                           m.leggo(recordmappa::CaratteristicaP1608 + 2)};
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        // Sixteen codes share one enable record. Code 34, for example, is in the third record (34
        // / 16 = 2) at bit 2 (34 % 16).
        const int rec = recordmappa::PrimoDiagnosi + k / 16, b = k % 16;
        v.Abilitazione.Valore = v.Abilitazione.ValoreLetto = std::uint8_t(bit(m.leggo(rec), b));
        v.Abilitazione.ValoreRiferimento = std::uint8_t(bit(r.leggo(rec), b));
        for (int t = 0; t < NumeroTarature; ++t) {
            TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
            // The raw number is kept because the text beside it is rounded to a whole number;
            // SalvoTarature writes it back when the value was not edited.
            c.GrezzoLetto = m.leggo(c.Record);
            c.Valore = c.ValoreLetto = c.ValoreRiferimento = testoTaratura(DaMemorizzatoTaratura(k, t, c.GrezzoLetto));
        }
        for (OpzioneDiagnosi* o : {&v.Ricommutazione, &v.Buzzer, &v.SpiaCheck})
            o->Valore = o->ValoreLetto = o->ValoreRiferimento = std::uint8_t(bit(m.leggo(o->Record), o->Bit));
    }
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        if (p.Abilitato) {
            p.GrezzoLetto = m.leggo(p.Record);
            // Going through the "#0" text gives Valore the same whole number the user sees, so the
            // exact comparisons with ValoreLetto are not upset by decimals the codec produced.
            p.Valore = ConvertoTestoInNumero(FormattoNumero(DaMemorizzatoAggiuntivo(n, p.GrezzoLetto), "#0"));
        }
        // Disabled parameters get this too: they keep their old Valore, and with all three equal
        // they cannot look edited.
        p.ValoreLetto = p.ValoreRiferimento = p.Valore;
    }
    EsitoCalibrazione ok;
    ok.ok = true;
    return ok;
}

// Works in two passes. The first builds the records in memory and stops at the first value that
// does not fit, leaving the table's values alone. The second runs once the image is on disk and
// makes the saved values the new starting point. All codes are written, including those the list
// does not show.
EsitoCalibrazione SalvoTarature()
{
    const auto file = PercorsoImmagineMappa();
    QString dettaglio;
    const std::optional<QByteArray> letto = leggoImmagine(file, &dettaglio);
    if (!letto)
        return erroreSalvataggio(dettaglio);
    ImmagineMappaInMemoria m(*letto);
    // Records to write and, beside them, what each value becomes once saved.
    std::array<std::array<double, NumeroTarature>, NumeroCodiciDiagnosi> grezzi{};
    std::array<double, NumeroParametriAggiuntivi + 1> grezziAggiuntivi{};
    CaratteristicaP1608 = {m.leggo(recordmappa::CaratteristicaP1608), m.leggo(recordmappa::CaratteristicaP1608 + 1),
                           m.leggo(recordmappa::CaratteristicaP1608 + 2)};
    bool scritto = true;
    for (int k = 0; k < NumeroCodiciDiagnosi && scritto; ++k) {
        const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        const int rec = recordmappa::PrimoDiagnosi + k / 16;
        // Reads the record from m, not from the loaded bytes, so the bits already set for earlier
        // codes of the same sixteen survive.
        scritto = ScrivoParolaRecord(m, rec, conBit(m.leggo(rec), k % 16, v.Abilitazione.Valore == 1));
        for (int t = 0; t < NumeroTarature && scritto; ++t) {
            const TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
            // Compares numbers rather than texts, so a difference in padding alone does not count
            // as an edit.
            const double mostrato = ConvertoTestoInNumero(c.Valore);
            // Unedited values go back exactly as read: the shown form is rounded.
            const double g = mostrato == ConvertoTestoInNumero(c.ValoreLetto) ? c.GrezzoLetto
                                                                              : InMemorizzatoTaratura(k, t, mostrato);
            // Rounded the same way as in ScrivoParolaRecord, so GrezzoLetto later equals what the
            // record really holds.
            grezzi[std::size_t(k)][std::size_t(t)] = ArrotondoLontanoDaZero(g);
            scritto = ScrivoParolaRecord(m, c.Record, g);
            if (!scritto)
                dettaglio = codice(k) + QStringLiteral(": value out of range for its record");
        }
        // The test of scritto comes first, so a failed value or option stops the remaining writes
        // and its failure is not overwritten by a later success.
        for (const OpzioneDiagnosi* o : {&v.Ricommutazione, &v.Buzzer, &v.SpiaCheck})
            scritto = scritto && ScrivoParolaRecord(m, o->Record, conBit(m.leggo(o->Record), o->Bit, o->Valore == 1));
    }
    for (int n = 1; n <= NumeroParametriAggiuntivi && scritto; ++n) {
        const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        if (!p.Abilitato)
            continue;
        const double g = p.Valore == p.ValoreLetto ? p.GrezzoLetto : InMemorizzatoAggiuntivo(n, p.Valore);
        grezziAggiuntivi[std::size_t(n)] = ArrotondoLontanoDaZero(g);
        scritto = ScrivoParolaRecord(m, p.Record, g);
        if (!scritto)
            dettaglio = QStringLiteral("additional parameter %1: value out of range for its record").arg(n);
    }
    // Failures of values and parameters have filled dettaglio by now; a failed enable or option
    // record leaves it empty and gets the general text.
    if (!scritto)
        return erroreSalvataggio(dettaglio.isEmpty() ? QStringLiteral("record out of the image") : dettaglio);
    // An unchanged image is not written again, but the second pass still runs and refreshes the
    // flag.
    if (m.dati() != *letto && !writeFileWhole(file, m.dati(), &dettaglio))
        return erroreSalvataggio(dettaglio);

    // Worked out afresh at each save, not accumulated. Enabling a code that is off in the
    // reference and saving sets the flag; disabling it again and saving clears it, if nothing else
    // differs.
    bool modificata = false;
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        v.Abilitazione.ValoreLetto = v.Abilitazione.Valore;
        modificata = modificata || v.Abilitazione.ValoreLetto != v.Abilitazione.ValoreRiferimento;
        for (int t = 0; t < NumeroTarature; ++t) {
            TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
            c.ValoreLetto = c.Valore;
            c.GrezzoLetto = grezzi[std::size_t(k)][std::size_t(t)];
            modificata = modificata || c.ValoreLetto != c.ValoreRiferimento;
        }
        for (OpzioneDiagnosi* o : {&v.Ricommutazione, &v.Buzzer, &v.SpiaCheck}) {
            o->ValoreLetto = o->Valore;
            modificata = modificata || o->ValoreLetto != o->ValoreRiferimento;
        }
    }
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        if (!p.Abilitato)
            continue;
        p.ValoreLetto = p.Valore;
        p.GrezzoLetto = grezziAggiuntivi[std::size_t(n)];
        modificata = modificata || p.ValoreLetto != p.ValoreRiferimento;
    }
    DiagnosiModificata = modificata;
    EsitoCalibrazione ok;
    ok.ok = true;
    return ok;
}

bool ControlloCambiamenti()
{
    bool cambiato = false;
    for (const VoceDiagnosi& v : TabellaDiagnosi) {
        if (!v.Disponibile)
            continue;
        // Tested before disabled codes are skipped, so switching a code off counts as a change
        // even though its values no longer do.
        if (v.Abilitazione.Valore != v.Abilitazione.ValoreLetto)
            cambiato = true;
        if (v.Abilitazione.Valore != 1)
            continue;
        for (const TaraturaDiagnosi& c : v.Tarature)
            if (ConvertoTestoInNumero(c.Valore) != ConvertoTestoInNumero(c.ValoreLetto))
                cambiato = true;
        for (const OpzioneDiagnosi* o : {&v.Ricommutazione, &v.Buzzer, &v.SpiaCheck})
            if (o->Valore != o->ValoreLetto)
                cambiato = true;
    }
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        if (p.Abilitato && p.Valore != p.ValoreLetto)
            cambiato = true;
    }
    return cambiato;
}

void RipristinoValoriLetti()
{
    for (VoceDiagnosi& v : TabellaDiagnosi) {
        if (!v.Disponibile)
            continue;
        v.Abilitazione.Valore = v.Abilitazione.ValoreLetto;
        // Restoring the shown value is enough: edits do not touch GrezzoLetto, so a later save
        // finds both equal and writes the raw number back exactly.
        for (TaraturaDiagnosi& c : v.Tarature)
            c.Valore = c.ValoreLetto;
        for (OpzioneDiagnosi* o : {&v.Buzzer, &v.Ricommutazione, &v.SpiaCheck})
            o->Valore = o->ValoreLetto;
    }
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        if (p.Abilitato)
            p.Valore = p.ValoreLetto;
    }
}

namespace {
// In file mode the table is not consulted and the bit always goes off; otherwise the code must be
// foreseen and the software new enough. The bit changes in the caller's image alone:
// TabellaDiagnosi keeps its own mark until the next PrendoDatiFile.
void spengoBit(ImmagineMappaInMemoria& immagine, int indiceCodice, int record, int b, bool modoFile,
               int versioneSoftware)
{
    if (!modoFile && !DiagnosiGestita(TabellaDiagnosi[std::size_t(indiceCodice)], versioneSoftware))
        return;
    ScrivoParolaRecord(immagine, record, conBit(immagine.leggo(record), b, false));
}
} // namespace

void CorreggoBitDiagnosiRec481(ImmagineMappaInMemoria& immagine, int selettoreSonda, bool modoFile,
                               int versioneSoftware)
{
    // Index and bit agree because record 481 holds the first sixteen codes. Both numbers rely on
    // the order of the code table.
    const int c = selettoreSonda != 0 ? 5 : 3; // P1150 : P1130, entry and bit alike
    spengoBit(immagine, c, 481, c, modoFile, versioneSoftware);
}

void CorreggoBitDiagnosiRec483(ImmagineMappaInMemoria& immagine, bool modoFile, int versioneSoftware)
{
    // Index 34 is 2 * 16 + 2: two records after 481, at bit 2.
    spengoBit(immagine, 34, 483, 2, modoFile, versioneSoftware); // P1335
}

} // namespace gasecu
