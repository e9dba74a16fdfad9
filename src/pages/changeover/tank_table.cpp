/*
 * Keeps the tank-level table on one calibration line: points 0 and 1 pair a sensor value with a
 * percent, while points 2 to 6 are thresholds stored as percents, their sensor values derived from
 * that line. Loading and saving walk the same list of records, so both agree on where a field
 * lives. Applying a default set changes the line and the percents but not the derived values, so
 * RicalcoloElettriciSerbatoio has to follow it.
 */
#include "pages/changeover/tank_table.h"
#include "mapfiles/map_records.h"

#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "params/config_records.h"
#include "params/decoder.h"
#include "platform/files.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace gasecu {

namespace {

auto& punti() { return ImmagineParametri.TabellaSerbatoio; }

void imposto(Parametro& p, double v)
{
    // Both values move together so that a loaded field does not count as changed.
    p.Valore = p.ValoreLetto = v;
    DimenticoGrezzo(p);
}

struct SetPredefinito {
    double e0, p0, e1, p1, liv[5], tempo;
};
constexpr SetPredefinito Predefiniti[3] = {
    {45, 0, 990, 80, {7, 26, 45, 63, 85}, 0},
    {70, 0, 1050, 100, {20, 40, 60, 80, 100}, 0},
    {137, 0, 959, 100, {12, 29, 51, 67, 100}, 0},
};

// Record of each field, in the order the saver writes them.
struct RecordCampo {
    int record;
    // A function rather than a reference, so the field is looked up at each use and not while the
    // globals are being built.
    Parametro& (*campo)();
};
// The percents of points 0 and 1 and the sensor values of points 2 to 6 have no record; the loader
// derives them. Point 6 sits in record 366, between points 2 and 3 in this order.
const RecordCampo Records[] = {
    {367, [] () -> Parametro& { return punti()[0].Grezzo; }},
    {368, [] () -> Parametro& { return punti()[1].Grezzo; }},
    {362, [] () -> Parametro& { return punti()[2].Percentuale; }},
    {366, [] () -> Parametro& { return punti()[6].Percentuale; }},
    {363, [] () -> Parametro& { return punti()[3].Percentuale; }},
    {364, [] () -> Parametro& { return punti()[4].Percentuale; }},
    {365, [] () -> Parametro& { return punti()[5].Percentuale; }},
    {360, TempoSerbatoio},
    {recordmappa::ConfigurazioneDispositivi, ConfigSensoreSerbatoio},
    {recordmappa::ConfigurazioneSensori, ConfigAggiuntivaSerbatoio},
    {recordmappa::ConfigurazioneImpianto, ConfigImpiantoSerbatoio},
    {361, [] () -> Parametro& { return SensoreSerbatoio.Tipo; }},
    {356, [] () -> Parametro& { return SensoreSerbatoio.CoeffA; }},
    {357, [] () -> Parametro& { return SensoreSerbatoio.CoeffB; }},
};

void datiDa(Bytes& d, double v, int larghezza)
{
    const Bytes b = CodificoInByte(ConvertoInSenzaSegno16(v), larghezza);
    d.insert(d.end(), b.begin(), b.end());
}

} // namespace

Parametro& TempoSerbatoio() { return ImmagineParametri.B6Extra[0]; }
Parametro& ConfigSensoreSerbatoio() { return ImmagineParametri.B6Extra[1]; }
Parametro& ConfigAggiuntivaSerbatoio() { return ImmagineParametri.B6Extra[2]; }
Parametro& ConfigImpiantoSerbatoio() { return ImmagineParametri.B6Extra[3]; }

double ConvertoLivelloInPercentuale(double e)
{
    const auto& t = punti();
    const double e0 = t[0].Grezzo.Valore, e1 = t[1].Grezzo.Valore;
    const double p0 = t[0].Percentuale.Valore, p1 = t[1].Percentuale.Valore;
    // Equal ends give a line without slope, and the division below would be by zero.
    if (e1 == e0)
        return 0;
    const double q = ArrotondoPari((p1 - p0) * (e - e0) / (e1 - e0));
    return !std::isfinite(q) || q < 0 || q > 255 ? 0 : q;
}

int OpzioneSensoreSerbatoio()
{
    // Tested first because options 1 and 2 both set mask 2 in the configuration word; the mask
    // alone cannot tell them apart.
    if (int(SensoreSerbatoio.Tipo.Valore) == 2)
        return 2;
    return (int(ConfigSensoreSerbatoio().Valore) & 2) ? 1 : 0;
}

void ApplicoSensoreSerbatoio(int opzione)
{
    // Changes current values alone, leaving those as read for comparison. Just mask 2 of the word
    // is touched: 7 becomes 5 for option 0, and 5 becomes 7 for options 1 and 2. Option 0 keeps
    // the previous coefficients, and an unknown option changes nothing.
    Parametro& config = ConfigSensoreSerbatoio();
    const int c = int(config.Valore);
    switch (opzione) {
    case 0:
        SensoreSerbatoio.Tipo.Valore = 0;
        config.Valore = c & ~2;
        break;
    case 1:
        SensoreSerbatoio.Tipo.Valore = 1;
        config.Valore = c | 2;
        SensoreSerbatoio.CoeffA.Valore = 13096;
        SensoreSerbatoio.CoeffB.Valore = -2426;
        break;
    case 2:
        SensoreSerbatoio.Tipo.Valore = 2;
        config.Valore = c | 2;
        SensoreSerbatoio.CoeffA.Valore = -4128;
        SensoreSerbatoio.CoeffB.Valore = 8516;
        break;
    default:
        break;
    }
}

int SetPredefinitoSerbatoio()
{
    if (int(SensoreSerbatoio.Tipo.Valore) == 2)
        return 2;
    const int impianto = int(ConfigImpiantoSerbatoio().Valore);
    // Mask 4 wins over mask 2: a word of 6 gives set 0, a word of 2 gives set 1, and a word with
    // neither gives set 0.
    if (impianto & 4)
        return 0;
    return (impianto & 2) ? 1 : 0;
}

void RicalcoloElettriciSerbatoio()
{
    // Starts at 2 because points 0 and 1 define the line the conversion uses.
    for (int p = 2; p < 7; ++p)
        punti()[p].Grezzo.Valore = ConvertoLivelloInGrezzo(punti()[p].Percentuale.Valore);
}

bool ApplicoSetPredefinitoSerbatoio(int set)
{
    // A set out of range changes nothing. The later false results differ: by then the built-in
    // values are already in force.
    if (set < 0 || set > 2)
        return false;
    auto& t = punti();
    const SetPredefinito& s = Predefiniti[set];
    t[0].Grezzo.Valore = s.e0;
    t[0].Percentuale.Valore = s.p0;
    t[1].Grezzo.Valore = s.e1;
    t[1].Percentuale.Valore = s.p1;
    for (int i = 0; i < 5; ++i)
        t[2 + i].Percentuale.Valore = s.liv[i];
    TempoSerbatoio().Valore = s.tempo;
    if (!DatabaseSensori)
        return false;
    QSqlQuery q = DatabaseSensori->query(QStringLiteral("SELECT * FROM SERBATOIO WHERE Carburante = ?"), {set});
    if (!q.isActive() || !q.next())
        return false;
    // A Null column keeps the built-in value.
    auto prendo = [&](const char* colonna, Parametro& p) {
        const QVariant v = q.value(QString::fromLatin1(colonna));
        // A column missing from the row yields an invalid QVariant and is treated like a Null one.
        if (v.isValid() && !v.isNull())
            p.Valore = v.toDouble();
    };
    prendo("Liv_Min_Elettrico", t[0].Grezzo);
    prendo("Liv_Min_Percentuale", t[0].Percentuale);
    prendo("Liv_Max_Elettrico", t[1].Grezzo);
    prendo("Liv_Max_Percentuale", t[1].Percentuale);
    for (int i = 0; i < 5; ++i)
        prendo(QStringLiteral("Liv_%1").arg(i + 1).toLatin1().constData(), t[2 + i].Percentuale);
    prendo("Tempo", TempoSerbatoio());
    return true;
}

Bytes DatiBloccoB6(bool valore)
{
    Bytes d;
    auto& b6 = ImmagineParametri.ParametriB6;
    // The fields are appended in index order, which is the byte order of the block; field 0 is not
    // part of it.
    for (int f = 1; f <= 10; ++f) {
        const Parametro& p = b6[f];
        datiDa(d, CodificoCampo(p, valore ? p.Valore : p.ValoreLetto), p.Larghezza);
    }
    return d;
}

bool LeggoParametriSerbatoioDaFile(const std::filesystem::path& file, bool modoFile)
{
    const auto im = ImmagineMappaInMemoria::apro(file);
    if (!im)
        return false;
    for (const RecordCampo& r : Records) {
        const std::optional<double> v = im->valore(r.record);
        if (!v)
            return false;
        Parametro& p = r.campo();
        // The record is read as signed, so the word 8000 hex arrives as -32768; the decoder gets
        // the same word as unsigned 32768.
        if (p.ZeroSe8000 && *v == -32768.0) {
            // the ECU's "no value" word, saved as read: it reads as the ECU's
            // does and goes back to the ECU as 00 80
            imposto(p, DecodificoCampo(p, 32768.0));
            // Must follow imposto, which drops the remembered raw word.
            RicordoGrezzo(p, 32768.0, p.Valore);
        } else {
            imposto(p, *v);
        }
    }
    // Needs the installation word loaded just above, and must come before the loop below, which
    // converts along the line.
    ImpostoPercentualiSerbatoio(ConfigImpiantoSerbatoio().Valore, modoFile);
    auto& t = punti();
    for (int p = 0; p < 7; ++p) {
        if (p < 2)
            t[p].Percentuale.Valore = ConvertoLivelloInPercentuale(t[p].Grezzo.Valore);
        else
            t[p].Grezzo.Valore = ConvertoLivelloInGrezzo(t[p].Percentuale.Valore);
        // Derived values also become the values as read, otherwise a fresh load would look like an
        // edit.
        t[p].Grezzo.ValoreLetto = t[p].Grezzo.Valore;
        t[p].Percentuale.ValoreLetto = t[p].Percentuale.Valore;
    }
    return true;
}

namespace {
// Outside file mode the page's copy is the ECU's block, read when the page opened.
std::optional<double> letto(const Parametro& p) { return ModoFile ? std::optional(p.ValoreLetto) : std::nullopt; }
} // namespace

bool SalvoParametriSerbatoioSuFile(const std::filesystem::path& file, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    auto im = ImmagineMappaInMemoria::apro(file, errore);
    if (!im)
        return false;
    // The records go into the image in memory first; a refused one returns before the file is
    // touched.
    for (const RecordCampo& r : Records)
        if (!im->scrivo(r.record, RecordConfigurazione::daSalvare(PaginaConfigurazione::Serbatoio, r.record,
                                                                  im->valore(r.record),
                                                                  RecordDelValore(r.campo(), r.campo().Valore),
                                                                  letto(r.campo()))))
            return false;
    if (!writeFileWhole(file, im->dati(), errore))
        return false;
    for (const RecordCampo& r : Records)
        r.campo().ValoreLetto = r.campo().Valore;
    // Covers the derived halves of the points, which have no record and so are missed by the loop
    // above.
    for (auto& p : punti()) {
        p.Grezzo.ValoreLetto = p.Grezzo.Valore;
        p.Percentuale.ValoreLetto = p.Percentuale.Valore;
    }
    return true;
}

} // namespace gasecu
