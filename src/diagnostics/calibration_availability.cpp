/*
 * Marks which diagnosis codes apply to the installation and fills the limits of four sensor codes
 * from the sensor database. Availability is set before the database is opened, so it does not
 * depend on it. Each sensor is then looked up on its own: primaRiga fetches a row, caratteristica
 * reads it whole, and memorizzo writes it into the shared TabellaDiagnosi. A missing table or
 * column travels as an exception up to provo, which notes the table and lets the next look-up run.
 * The parameter image has to be filled before DatiImpiantoDaImmagine reads it.
 */
#include "diagnostics/calibration_availability.h"

#include "diagnostics/diagnosis_table.h"
#include "ident/configuration.h"
#include "params/records.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/program.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>

namespace gasecu {

namespace {

// Parameter words are held as doubles; a NaN or infinity becomes 0, because casting one to an
// integer is undefined behaviour. Through bit, such a word reads as having no bits set.
std::int64_t intero(double v) { return std::isfinite(v) ? static_cast<std::int64_t>(ArrotondoPari(v)) : 0; }
bool bit(double parola, int b) { return (intero(parola) >> b) & 1; }

VoceDiagnosi* voce(const char* codice)
{
    const int k = PuntatoreDiagnosi(QString::fromLatin1(codice));
    return k < 0 ? nullptr : &TabellaDiagnosi[std::size_t(k)];
}

// The twenty characteristic columns and the value each fills: (limit columns
// prefix, Tarature index) for the six with a range, then the two defaults only.
struct ColonneLimite {
    const char* prefisso;
    int taratura;
};
constexpr ColonneLimite ConIntervallo[] = {
    {"N1", N1}, {"Q1", Q1}, {"N2", N2}, {"Q2", Q2}, {"MinFis", MinPhys}, {"MaxFis", MaxPhys},
};

// A sensor row read whole; nullopt when any of the twenty columns is Null.
struct Caratteristica {
    double valori[NumeroTarature][3]{}; // predefinito, minimo, massimo
};

// A table or column that is not there: the sensor is skipped.
struct TabellaIlleggibile {};

// A column absent from the record throws, while a Null, non-numeric or non-finite value gives
// nullopt. Values are gathered in a local first, so a half-read row does not reach the diagnosis
// table.
std::optional<Caratteristica> caratteristica(const QSqlRecord& r)
{
    auto numero = [&r](const QString& nome) -> std::optional<double> {
        const int i = r.indexOf(nome);
        if (i < 0)
            throw TabellaIlleggibile{};
        const QVariant v = r.value(i);
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (v.isNull() || !ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    };
    Caratteristica c;
    for (const auto& col : ConIntervallo) {
        const QString p = QString::fromLatin1(col.prefisso);
        // Prefix N1 reads N1, N1_Min and N1_Max; six prefixes give 18 columns, and the two
        // conversion limits below make 20.
        const auto pred = numero(p), mn = numero(p + QStringLiteral("_Min")), mx = numero(p + QStringLiteral("_Max"));
        if (!pred || !mn || !mx)
            return std::nullopt;
        c.valori[col.taratura][0] = *pred;
        c.valori[col.taratura][1] = *mn;
        c.valori[col.taratura][2] = *mx;
    }
    const auto minConv = numero(QStringLiteral("MinConvmV")), maxConv = numero(QStringLiteral("MaxConvmV"));
    if (!minConv || !maxConv)
        return std::nullopt;
    c.valori[MinConvmV][0] = *minConv;
    c.valori[MaxConvmV][0] = *maxConv;
    return c;
}

void memorizzo(const char* codice, const Caratteristica& c)
{
    VoceDiagnosi* v = voce(codice);
    if (!v)
        return;
    for (const auto& col : ConIntervallo) {
        TaraturaDiagnosi& t = v->Tarature[std::size_t(col.taratura)];
        t.Predefinito = c.valori[col.taratura][0];
        t.Minimo = c.valori[col.taratura][1];
        t.Massimo = c.valori[col.taratura][2];
    }
    // The conversion limits have no _Min and _Max columns, so their Minimo and Massimo keep what
    // the table already held.
    v->Tarature[MinConvmV].Predefinito = c.valori[MinConvmV][0];
    v->Tarature[MaxConvmV].Predefinito = c.valori[MaxConvmV][0];
}

// The first row of a selection; table and column names come from the fixed
// sets of this file only, every value is bound.
std::optional<QSqlRecord> primaRiga(const QString& sql, const QVariantList& valori)
{
    QString errore;
    QSqlQuery q = DatabaseSensori->query(sql, valori, &errore);
    // An inactive query means that the statement did not run, for example because the table is
    // missing. That is an error, unlike a query that ran and found no row.
    if (!q.isActive())
        throw TabellaIlleggibile{};
    if (!q.next())
        return std::nullopt;
    return q.record();
}

// Runs one sensor's look-up; a missing table or column skips that sensor only.
template <class F>
void provo(EsitoImpianto& esito, const char* tabella, F&& f)
{
    // tabella is only the name reported; the query inside f names its own table, so the two have
    // to be kept alike.
    try {
        f();
    } catch (const TabellaIlleggibile&) {
        esito.tabelleIlleggibili << QString::fromLatin1(tabella);
    }
}

void disponibilita(const DatiImpianto& d)
{
    auto imposto = [](const char* codice, bool condizione) {
        if (VoceDiagnosi* v = voce(codice))
            v->Disponibile = v->Previsto && condizione;
    };
    imposto("P1105", bit(d.parola4, 1));
    imposto("P1120", bit(d.parola3, 0));
    imposto("P1130", bit(d.parola3, 4));
    imposto("P1150", bit(d.parola3, 5));
    static constexpr const char* iniettori[8] = {"P1201", "P1202", "P1203", "P1204", "P1205", "P1206", "P1207", "P1208"};
    static constexpr const char* bobine[8] = {"P1263", "P1266", "P1269", "P1272", "P1275", "P1278", "P1281", "P1284"};
    // With cilindri = 4, c = 3 passes (4 >= 4) and c = 4 fails (4 >= 5), so P1201 to P1204 and the
    // first four coil codes are available where Previsto allows.
    for (int c = 0; c < 8; ++c) {
        imposto(iniettori[c], d.cilindri >= c + 1);
        imposto(bobine[c], d.cilindri >= c + 1);
    }
    imposto("P1232", true);
    imposto("P1335", d.sorgenteGiri != 0);
    // Has to follow the imposto call for P1232, since it reads the Disponibile just computed.
    // Abilitato is only cleared here, so without the turbo bit it keeps its earlier value.
    if (VoceDiagnosi* v = voce("P1232"); v && v->Disponibile && bit(d.parola1, 0))
        v->Abilitato = false;
}

} // namespace

DatiImpianto DatiImpiantoDaImmagine()
{
    const auto& c5 = ImmagineParametri.C5;
    DatiImpianto d;
    d.parola1 = c5[0].Valore;
    d.sorgenteGiri = c5[1].Valore;
    d.parola3 = c5[2].Valore;
    d.parola4 = c5[3].Valore;
    d.cilindri = c5[6].Valore;
    d.offsetC = c5[11].Valore;
    d.amplificazione = c5[12].Valore;
    d.offsetF = c5[13].Valore;
    d.codiceP1TGAS = c5[18].Valore;
    d.tipoProdottoAcqua = ImmagineParametri.SensoreTemperaturaAcqua.Valore;
    d.tipoCentralina = ConfigurazioneCentralina.TipoCentralina;
    return d;
}

EsitoImpianto AggiornoDiagnosiDaImpianto(const DatiImpianto& d)
{
    disponibilita(d);

    EsitoImpianto esito;
    esito.databaseAperto = AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori);
    if (!esito.databaseAperto || !DatabaseSensori) {
        ChiudoDatabaseSensori();
        return esito;
    }
    const QString& tipo = d.tipoCentralina;
    const bool tap = HaCapacita(tipo, CapacitaFamiglia::SensoriMAPTap);
    const QString tabellaP1 = tap ? QStringLiteral("P1_TAP") : QStringLiteral("P1");
    const QString tabellaMap = tap ? QStringLiteral("MAP_TAP") : QStringLiteral("MAP");
    // parola1 = 3 gives GNV_Turbo and 0 gives LPG_Aspirato. A column name cannot be bound as a
    // query value, so it is spliced in from these four fixed combinations.
    const QString colonnaImpianto = QLatin1String(bit(d.parola1, 1) ? "GNV" : "LPG")
        + QLatin1String(bit(d.parola1, 0) ? "_Turbo" : "_Aspirato");
    static const QString colonne = [] {
        QStringList c;
        for (const auto& col : ConIntervallo) {
            const QString p = QString::fromLatin1(col.prefisso);
            c << p << p + QStringLiteral("_Min") << p + QStringLiteral("_Max");
        }
        c << QStringLiteral("MinConvmV") << QStringLiteral("MaxConvmV");
        return c.join(QStringLiteral(", "));
    }();

    // Gas pressure and gas temperature, through the P1/TGAS pair.
    std::optional<QSqlRecord> coppia;
    // If this look-up fails or finds no row, coppia stays empty and neither gas sensor is
    // searched, so their limits stay as they were.
    provo(esito, "P1_TGAS", [&] {
        coppia = primaRiga(QStringLiteral("SELECT SensP1, SensTGAS FROM P1_TGAS WHERE Codice_PTS = ?"),
                           {QVariant::fromValue(intero(d.codiceP1TGAS))});
    });
    if (coppia && !coppia->value(0).isNull()) {
        provo(esito, tap ? "P1_TAP" : "P1", [&] {
            // NOCASE ignores ASCII letter case in the product code; ordering by rowid makes the
            // pick repeatable when several rows match.
            const auto r = primaRiga(QStringLiteral("SELECT %1 FROM %2 WHERE CodiceProdotto = ? COLLATE NOCASE ORDER BY rowid")
                                         .arg(colonne, tabellaP1),
                                     {coppia->value(0)});
            if (r)
                if (const auto c = caratteristica(*r))
                    memorizzo("P1190", *c);
        });
        if (!coppia->value(1).isNull()) {
            provo(esito, "TEMPERATURA_GAS", [&] {
                const auto r = primaRiga(
                    QStringLiteral("SELECT %1 FROM TEMPERATURA_GAS WHERE CodiceProdotto = ? COLLATE NOCASE ORDER BY rowid")
                        .arg(colonne),
                    {coppia->value(1)});
                if (r)
                    if (const auto c = caratteristica(*r))
                        memorizzo("P1180", *c);
            });
        }
    }

    // MAP sensor: the row of the installation's calibration, else the standard one.
    provo(esito, tap ? "MAP_TAP" : "MAP", [&] {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> 0 AND OffsetC = ? AND Amplificazione = ? "
                                           "AND OffsetF = ? ORDER BY rowid LIMIT 1")
                                .arg(colonne, tabellaMap, colonnaImpianto);
        std::optional<QSqlRecord> r;
        // With bit 5 set the installation's own calibration is not tried. The fallback depends on
        // a row being found, not on its content: a matching row with a Null column ends the search
        // and leaves the P1105 limits as they were.
        if (!bit(d.parola4, 5))
            r = primaRiga(sql, {QVariant::fromValue(intero(d.offsetC)), QVariant::fromValue(intero(d.amplificazione)),
                                QVariant::fromValue(intero(d.offsetF))});
        if (!r)
            r = primaRiga(sql, {1, 1, 1});
        if (r)
            if (const auto c = caratteristica(*r))
                memorizzo("P1105", *c);
    });

    // Water temperature: by product type on the newer families, else by
    // installation and sensor kind.
    provo(esito, "TEMPERATURA_ACQUA", [&] {
        std::optional<QSqlRecord> r;
        if (HaCapacita(tipo, CapacitaFamiglia::AcquaPerTipoProdotto)) {
            r = primaRiga(QStringLiteral("SELECT %1 FROM TEMPERATURA_ACQUA WHERE TIPOPRODOTTO = ? ORDER BY rowid LIMIT 1")
                              .arg(colonne),
                          {QVariant::fromValue(intero(d.tipoProdottoAcqua))});
        } else {
            // Both bits are needed: parola4 = 17 (bits 0 and 4) gives 1, while 1 or 16 gives 0.
            // The same figure then serves for all three calibration columns.
            const int s = bit(d.parola4, 0) && bit(d.parola4, 4) ? 1 : 0;
            r = primaRiga(QStringLiteral("SELECT %1 FROM TEMPERATURA_ACQUA WHERE %2 <> 0 AND OffsetC = ? AND "
                                         "Amplificazione = ? AND OffsetF = ? ORDER BY rowid LIMIT 1")
                              .arg(colonne, colonnaImpianto),
                          {s, s, s});
        }
        if (r)
            if (const auto c = caratteristica(*r))
                memorizzo("P1115", *c);
    });

    ChiudoDatabaseSensori();
    return esito;
}

} // namespace gasecu
