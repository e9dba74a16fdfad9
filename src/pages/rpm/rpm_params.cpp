/*
 * Converts the fields of block C8 between the value the page works with, the ECU's raw word and
 * the number in a map image record, then queues or saves them. The fields live in the shared
 * ImmagineParametri, so loading, order building, block building and saving all act on the same
 * values. Records come in through daFile; fields go out through CodificoGiri, which prefers a
 * remembered raw value. FlagIniezione takes part in converting the speed limit, so it has to be
 * current first. A -1 in OrdineIniettori4 stands for a block without order fields.
 */
#include "pages/rpm/rpm_params.h"

#include "diagnostics/calibration_map.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "mapfiles/map_records.h"
#include "params/codec.h"
#include "params/config_records.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

using params::ArrotondoFormato;

double scelgo(const Parametro& p, bool letti) { return letti ? p.ValoreLetto : p.Valore; }

void aggiungo(Bytes& d, double v, int larghezza)
{
    const Bytes b = CodificoInByte(v, larghezza);
    d.insert(d.end(), b.begin(), b.end());
}

// Value and value as read are made equal, so a loaded field does not count as edited. The old raw
// value is dropped here, so a new one must be recorded after this call, not before.
void imposto(int campo, double v)
{
    Parametro& p = CampoGiri(campo);
    p.Valore = v;
    p.ValoreLetto = v;
    DimenticoGrezzo(p);
}

// Ties a map image record to the field it fills. The order of the table below matters:
// FlagIniezione comes before GiriMaxAttendibilita, whose conversion needs it, and OrdineIniettori4
// comes after the first two order words, from which the advance is worked out.
struct RecordGiri {
    int record;
    int campo;
};
// In the order the records are read.
constexpr RecordGiri RecordCaricati[] = {
    {161, c8::FlagIniezione},  {162, c8::SorgenteGiri},         {163, c8::FlagGiri1},
    {164, c8::FlagGiri2},      {167, c8::NumeroCilindriGiri},   {170, c8::ConfFonica},
    {171, c8::ConfFonica2},    {370, c8::ImpulsiRPM},           {371, c8::TOut_Safety},
    {372, c8::PercWinDP},      {381, c8::TOnMinCutOff},         {374, c8::PercWinTON},
    {375, c8::GiriMaxAttendibilita}, {376, c8::PercSafetyTOn},  {377, c8::OrdineIniettori1},
    {378, c8::OrdineIniettori2}, {379, c8::OrdineIniettori3},   {380, c8::OrdineIniettori4},
    {317, c8::FlagGiri3},      {373, c8::TOnMaxExtraInj},
};

// A record's number as the page holds it: by the field's codec, but for the
// two the page reads its own way (the speed limit's period, the share's exponent).
double daFile(int campo, double v)
{
    const Parametro& p = CampoGiri(campo);
    switch (campo) {
    case c8::PercWinDP:
        // The value indexes the 13 entries of VociPercWinDP, hence the limits 0 and 12.
        return std::clamp(v, 0.0, 12.0);
    case c8::GiriMaxAttendibilita:
        // Takes the FlagIniezione already stored from the same file, because its record is read
        // first.
        return ArrotondoFormato(ConvertoGiriInPeriodoLettura(v, CampoGiri(c8::FlagIniezione).Valore), p.Formato);
    case c8::PercSafetyTOn:
        return PercSafetyDaRecord(v);
    case c8::FlagGiri3:
        return Arrotondo(v);
    default:
        return ArrotondoFormato(DecodificoCampo(p, v), p.Formato);
    }
}

// The ECU's and the map image's raw form of a field.
double grezzo(int campo, double v, double flagIniezione)
{
    switch (campo) {
    case c8::GiriMaxAttendibilita:
        return ConvertoGiriInPeriodoScrittura(v, flagIniezione);
    case c8::PercSafetyTOn:
        return RecordDaPercSafety(v);
    default:
        return params::Codifico(CampoGiri(campo).Codifica, v);
    }
}

// The fields whose value the page limits or rounds: their raw value is kept.
bool RicordaGrezzo(int campo)
{
    // Without the raw value, saving an untouched field could alter its record: a 7 in record 376
    // reads as 12.5 percent, and 12.5 converts back to 3.
    switch (campo) {
    case c8::PercWinDP:
    case c8::TOnMinCutOff:
    case c8::PercWinTON:
    case c8::GiriMaxAttendibilita:
    case c8::PercSafetyTOn:
    case c8::TOnMaxExtraInj:
        return true;
    default:
        return false;
    }
}

// The raw value read while the field holds what it read as, else its conversion.
double CodificoGiri(int campo, double v, double flagIniezione)
{
    return GrezzoDelValore(CampoGiri(campo), v).value_or(grezzo(campo, v, flagIniezione));
}

// The fields that count as edits. FlagGiri3, NumeroCilindriGiri and ConfFonica2 are left out, so a
// change in them alone is not reported.
constexpr int CampiConfrontati[] = {
    c8::FlagIniezione, c8::SorgenteGiri, c8::FlagGiri1, c8::FlagGiri2, c8::ImpulsiRPM, c8::TOut_Safety,
    c8::PercWinDP, c8::TOnMinCutOff, c8::TOnMaxExtraInj, c8::PercWinTON, c8::GiriMaxAttendibilita,
    c8::PercSafetyTOn, c8::OrdineIniettori1, c8::OrdineIniettori2, c8::OrdineIniettori3, c8::OrdineIniettori4,
    c8::ConfFonica,
};

} // namespace

// The c8 number is the index itself, with nothing subtracted. The reference leads into the shared
// image, so assigning through it changes the field for every user.
Parametro& CampoGiri(int campo) { return ImmagineParametri.ParametriC8[campo]; }

bool IniezioneSemiSequenziale(double flagIniezione) { return (int(flagIniezione) & 0x08) != 0; }

const QStringList& VociPercWinTON()
{
    static const QStringList v{"3.125", "6.25", "12.5", "25", "50", "100"};
    return v;
}
const QStringList& VociPercSafTON()
{
    static const QStringList v{"100", "50", "25", "12.5", "6.25", "3.125"};
    return v;
}
const QStringList& VociPercWinDP()
{
    static const QStringList v{"0", "6", "13", "19", "25", "31", "38", "44", "50", "56", "63", "69", "75"};
    return v;
}
const QStringList& VociListaGiri(ListaGiri l)
{
    switch (l) {
    case ListaGiri::PercWinTON:
        return VociPercWinTON();
    case ListaGiri::PercSafTON:
        return VociPercSafTON();
    case ListaGiri::PercWinDP:
        // Leaves the switch so that a list is also returned for a value outside the enumeration.
        break;
    }
    return VociPercWinDP();
}

double PercSafetyDaRecord(double k)
{
    // The range is tested before the cast, so a NaN or a huge number never reaches it. A k of 2
    // gives 100 / 4 = 25.
    const int e = (k >= 1 && k <= 4) ? int(k) : 3;
    return 100.0 / double(1 << e);
}

double RecordDaPercSafety(double percento)
{
    // Written as a negation so that a NaN is caught along with zero and negatives; 5 is the
    // exponent of 3.125, the smallest entry.
    if (!(percento > 0))
        return 5;
    // 12.5 gives log2(8) = 3 and 100 gives 0; a share above 100 would turn negative and is held at
    // 0.
    return std::clamp(Arrotondo(std::log2(100.0 / percento)), 0.0, 5.0);
}

Bytes DatiBloccoC8(bool letti)
{
    // The flag comes from the same set as the other fields, so the speed limit is converted under
    // the injection type sent with it.
    const double flag = scelgo(CampoGiri(c8::FlagIniezione), letti);
    Bytes d;
    auto campo = [&](int f) {
        const Parametro& p = CampoGiri(f);
        aggiungo(d, CodificoGiri(f, scelgo(p, letti), flag), p.Larghezza);
    };
    // The bytes carry no field numbers, only values at each field's own width, so this order alone
    // fixes their places.
    for (int f = 1; f <= 16; ++f)
        campo(f);
    // The order fields go only to an ECU whose block has them.
    if (CampoGiri(c8::OrdineIniettori4).Valore != -1) {
        campo(c8::OrdineIniettori4);
        campo(c8::NumeroCilindriGiri);
    }
    if (ImmagineParametri.LunghezzaRispostaC8 > 31) {
        campo(c8::ConfFonica);
        campo(c8::ConfFonica2);
    }
    return d;
}

void PreparoScritturaGiri(Valori valori, int codice)
{
    // The block's bytes are built now, so a field changed after this call is not in the queued
    // write. Both requests share codice, so their outcome is reported under one number.
    CodaRichieste()
        .scrivo(idlocale::ModoCalibrazione, {0x00}, codice)
        .scrivo(idlocale::BloccoC8, DatiBloccoC8(valori == Valori::Letti), codice)
        .chiudo();
    AvvioLista();
}

void PreparoOrdineIniettori(int n, const std::array<int, 8>& o, bool anticipo, bool semi)
{
    // Without order fields in the block the words stay untouched; writing 0 below would erase the
    // -1 that marks them as absent.
    if (CampoGiri(c8::OrdineIniettori4).Valore == -1)
        return;
    bool permutazione = (n == 3 || n == 4);
    if (permutazione) {
        std::array<bool, 4> visto{};
        for (int i = 0; i < n; ++i) {
            const int c = o[std::size_t(i)];
            // The range is checked first because c - 1 indexes visto. An empty place (-1) fails
            // here, and so does a repeat such as 1, 3, 3, 2.
            if (c < 1 || c > n || visto[std::size_t(c - 1)]) {
                permutazione = false;
                break;
            }
            visto[std::size_t(c - 1)] = true;
        }
    }
    if (!anticipo || semi || !permutazione) {
        CampoGiri(c8::OrdineIniettori1).Valore = OrdineNeutro1;
        CampoGiri(c8::OrdineIniettori2).Valore = OrdineNeutro2;
    } else {
        // Each cylinder's entry: the cylinder fired after it x 16 + the one fired
        // before it, both from 0; cylinders beyond n have 0.
        std::array<int, 4> voce{};
        // Neighbours wrap round the end of the order. For 1, 3, 4, 2, cylinder 1 is followed by 3
        // and preceded by 2, so its entry is 2 x 16 + 1 = 33; cylinders 2, 3 and 4 get 3, 48 and
        // 18. The words are then 3 x 256 + 33 = 801 and 18 x 256 + 48 = 4656.
        for (int i = 0; i < n; ++i) {
            const int dopo = o[std::size_t((i + 1) % n)] - 1;
            const int prima = o[std::size_t((i + n - 1) % n)] - 1;
            voce[std::size_t(o[std::size_t(i)] - 1)] = dopo * 16 + prima;
        }
        CampoGiri(c8::OrdineIniettori1).Valore = voce[1] * 256 + voce[0];
        CampoGiri(c8::OrdineIniettori2).Valore = voce[3] * 256 + voce[2];
    }
    CampoGiri(c8::OrdineIniettori3).Valore = 0;
    CampoGiri(c8::OrdineIniettori4).Valore = 0;
}

bool AnticipoDaOrdine()
{
    // In the neutral words each cylinder is its own neighbour, which a permutation of 3 or 4
    // cannot produce, so the test is unambiguous for words built by PreparoOrdineIniettori.
    return CampoGiri(c8::OrdineIniettori1).Valore != OrdineNeutro1
        || CampoGiri(c8::OrdineIniettori2).Valore != OrdineNeutro2;
}

bool LeggoParametriGiriDaFile(const std::filesystem::path& file, bool* anticipo)
{
    std::error_code ec;
    // With the error code overload a file system error counts as a missing file instead of
    // throwing.
    if (!std::filesystem::exists(file, ec))
        return false;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    const ImmagineMappaInMemoria im(*dati);
    // A file that lacks any of the records is refused whole, not half-read.
    for (const RecordGiri& r : RecordCaricati)
        if (!im.ha(r.record))
            return false;
    for (const RecordGiri& r : RecordCaricati) {
        const double x = im.leggo(r.record);
        // 0x8000 saved as read reads as the ECU's word does (0, then what 0 gives)
        const bool senzaValore = RecordSenzaValore(CampoGiri(r.campo), x);
        imposto(r.campo, daFile(r.campo, senzaValore ? 0.0 : x));
        // What the page shows limited or rounded goes back as the record held it.
        if (senzaValore || RicordaGrezzo(r.campo))
            RicordoGrezzo(CampoGiri(r.campo), x, CampoGiri(r.campo).Valore);
        if (r.campo == c8::OrdineIniettori4 && anticipo)
            *anticipo = AnticipoDaOrdine();
    }
    return true;
}

EsitoSalvataggioGiri SalvoParametriGiriSuFile(const std::filesystem::path& file, const QString& sw, bool correzione)
{
    EsitoSalvataggioGiri esito;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return esito;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, &esito.errore);
    if (!dati)
        return esito;
    ImmagineMappaInMemoria im(*dati);
    bool ok = true;
    // An identifier shorter than 11 characters is left out, and the rest of the save goes on.
    const QString id = sw.trimmed().left(11);
    if (!sw.isEmpty() && id.size() == 11) {
        const QByteArray c = id.toLatin1();
        // Two characters go in each record, the first in the high byte: "VR" is 86 x 256 + 82 =
        // 22098.
        for (int i = 0; i < 5; ++i)
            ok = ok && im.scrivo(recordmappa::CodiceSoftware + i, std::uint8_t(c[2 * i]) * 256 + std::uint8_t(c[2 * i + 1]));
        // The eleventh character fills only the high byte; the low byte keeps what the record
        // held.
        if (ok && im.ha(recordmappa::UltimoCarattereSoftware))
            ok = im.scrivo(recordmappa::UltimoCarattereSoftware, std::uint8_t(c[10]) * 256 + (int(im.leggo(recordmappa::UltimoCarattereSoftware)) & 0xFF));
    }
    const double flag = CampoGiri(c8::FlagIniezione).Valore;
    std::vector<int> scritti;
    for (const RecordGiri& r : RecordCaricati) {
        if (r.campo == c8::NumeroCilindriGiri)
            continue;
        const bool ordine = r.record >= 377 && r.record <= 380;
        // The file keeps its own order records when the fields are absent, rather than taking the
        // -1.
        if (ordine && CampoGiri(c8::OrdineIniettori4).Valore == -1)
            continue;
        const std::optional<double> salvato = im.valore(r.record);
        const double v = RecordConfigurazione::daSalvare(PaginaConfigurazione::Giri, r.record, salvato,
                                                         CodificoGiri(r.campo, CampoGiri(r.campo).Valore, flag),
                                                         ModoFile ? std::optional(CampoGiri(r.campo).ValoreLetto)
                                                                  : std::nullopt);
        // After one failure nothing more is written to the image, and the return below leaves the
        // file as it was.
        ok = ok && im.scrivo(r.record, v);
        scritti.push_back(r.campo);
    }
    if (!ok) {
        esito.errore = QStringLiteral("value out of record range");
        return esito;
    }
    if (correzione)
        CorreggoBitDiagnosiRec483(im, ModoFile, IdentificazioneCentralina.VersioneSoftware);
    // The fields are marked as saved only after this succeeds, so a failed write leaves their
    // edits pending.
    if (!writeFileWhole(file, im.dati(), &esito.errore))
        return esito;
    for (int f : scritti) {
        Parametro& p = CampoGiri(f);
        p.ValoreLetto = p.Valore;
        // The entry copy moves too, so a later RipristinoIngressoGiri returns to the saved values
        // and not to older ones.
        p.ValoreCopia = p.Valore;
    }
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    esito.salvato = true;
    return esito;
}

bool ControlloModificheGiri(const QString& sw)
{
    for (int f : CampiConfrontati)
        if (CampoGiri(f).cambiato())
            return true;
    // A chosen software counts as a change even when the fields are as read.
    return !sw.isEmpty();
}

void CopioIngressoGiri()
{
    // Relies on the c8 numbering: fields 1 to 11 are copied, and those from TOnMaxExtraInj on are
    // not.
    for (int f = 1; f <= c8::PercSafetyTOn; ++f)
        CampoGiri(f).ValoreCopia = CampoGiri(f).Valore;
}

void RipristinoIngressoGiri()
{
    // Restores the value only, not the value as read. CopioIngressoGiri must have run before, or
    // older copies come back.
    for (int f = 1; f <= c8::PercSafetyTOn; ++f)
        CampoGiri(f).Valore = CampoGiri(f).ValoreCopia;
}

} // namespace gasecu
