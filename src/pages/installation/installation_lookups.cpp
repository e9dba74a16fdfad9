/*
 * Fills the installation page's choices and engine parameters from the sensor database. Each
 * lookup that needs the database opens it for its own scope, runs its queries and takes values
 * only from columns that hold a finite number, so an empty column never turns into a zero. Results
 * go back as lists and optionals, or straight into the current values of the shared parameter
 * records, whose values as read stay untouched. The installation word picks fuel, aspiration and
 * phase, and the sensor word picks the MAP sensor kind.
 */
#include "pages/installation/installation_lookups.h"

#include "pages/installation/installation_params.h"
#include "sensordb/sensor_database.h"
#include "sensordb/sensor_lists.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace gasecu::impianto {

namespace {

// The database for one lookup; the lists of a page stay quiet when it is missing.
class Sessione {
public:
    // The database handle is global, so helpers take the session by reference rather than opening
    // a second one. Callers declare it before their queries: locals are destroyed in reverse
    // order, and the queries are gone when the database closes.
    Sessione() : aperta_(AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori)) {}
    ~Sessione() { ChiudoDatabaseSensori(); }
    // A copy would run the closing destructor a second time.
    Sessione(const Sessione&) = delete;
    Sessione& operator=(const Sessione&) = delete;
    // Must be tested before query(), which dereferences the global handle without a check.
    bool aperta() const { return aperta_ && DatabaseSensori; }
    QSqlQuery query(const QString& sql, const QVariantList& v = {}) { return DatabaseSensori->query(sql, v); }

private:
    bool aperta_;
};

std::optional<double> numero(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A column the table does not have reads like an empty one, so callers need a single test for
// both.
std::optional<double> colonna(const QSqlRecord& r, const QString& nome)
{
    const int i = r.indexOf(nome);
    return i < 0 ? std::nullopt : numero(r.value(i));
}

bool guidataInAvanti() { return StatoProceduraGuidata.ProceduraGuidata && StatoProceduraGuidata.AvantiGuidato; }

// Break points of one axis from the row of a limits table; the limits follow.
bool caricoAsse(Sessione& db, const char* tabella, const char* prefisso, int tipo, std::span<Parametro> punti,
                std::span<Parametro> limiti)
{
    // A table name cannot be bound as a parameter, so it is put into the text; it comes from
    // literals in this file. Both spans belong to the caller, and punti must hold at least 17
    // entries.
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1 WHERE Tipo = ?").arg(QLatin1String(tabella)), {tipo});
    if (!q.isActive() || !q.next())
        return false;
    const QSqlRecord r = q.record();
    // All 17 values are gathered here first, so a row rejected halfway leaves the current axis
    // whole.
    std::array<double, 17> v{};
    for (int i = 0; i < 17; ++i) {
        const std::optional<double> x = colonna(r, QStringLiteral("%1%2").arg(QLatin1String(prefisso)).arg(i + 1));
        // A row with a hole would give a broken axis: it counts as no row.
        if (!x)
            return false;
        v[std::size_t(i)] = *x;
    }
    for (std::size_t i = 0; i < 17; ++i)
        punti[i].Valore = v[i];
    // The limits are worked out from the new points and must follow them, or the two would
    // describe different axes.
    CalcoloPuntiMedi(punti, limiti, false, true);
    return true;
}

QString tabellaIniettori(double configurazione)
{
    return Bit(configurazione, 1) ? QStringLiteral("INIETTORI_CNG") : QStringLiteral("INIETTORI_LPG");
}

// Probes table and column with a real SELECT: the query is active even when the table has no rows,
// and inactive when the table or TIPO_SENSORE is absent.
bool tabellaAcqua(Sessione& db)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT TIPO_SENSORE FROM TEMPERATURA_ACQUA LIMIT 1"));
    return q.isActive();
}

// Column names of the injector tables, by C6 field (20, DelayGasInjection, is set on the page only).
constexpr const char* ColonneIniettore[22] = {
    "AlphaInjG",   "QInjG",       "DTonVBat_m1", "DTonVBat_q1", "DTonVBat_m2",   "DTonVbat_q2",     "DTonVbat_s",
    "DTonP1_m1",   "DTonP1_q1",   "DTonP1_m2",   "DTonP1_q2",   "DTonP1_s",      "VMantInj",        "SUVbat_m1",
    "SUVbat_q1",   "SpeedUpMax",  "DeltaP_Ref_SU", "M_SpeedUpDeltaP", "SpeedUpFreddo", "NInjSUIncreased", nullptr,
    "Phi"};

} // namespace

std::vector<VoceLista> RiempioListaCommutatori()
{
    std::vector<VoceLista> voci;
    Sessione db;
    if (!db.aperta())
        return voci;
    QSqlQuery q = db.query(QStringLiteral("SELECT NOME, Tipo_Commutatore FROM COMMUTATORI ORDER BY Tipo_Commutatore"));
    while (q.next()) {
        const QString nome = q.value(0).toString();
        const std::optional<double> tipo = numero(q.value(1));
        // A row without a name or a numeric type is skipped, since its type code is what a later
        // selection is matched by.
        if (!q.value(0).isNull() && !nome.isEmpty() && tipo)
            voci.push_back({NomeInLingua(QStringLiteral("COMMUTATORE"), qint32(Intero(*tipo)), nome), qint32(Intero(*tipo))});
    }
    return voci;
}

QStringList CaricoNumeroCilindri()
{
    QStringList v{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    // The first three entries do not depend on the count. With 6 cylinders the list runs "2" to
    // "6"; with 8 it also gets "8".
    const int n = ConfigurazioneCentralina.NumeroCilindri;
    if (n > 4)
        v << QStringLiteral("5");
    if (n > 5)
        v << QStringLiteral("6");
    if (n > 7)
        v << QStringLiteral("8");
    return v;
}

int CercoIndiceLista(double valore, const std::vector<VoceLista>& voci)
{
    if (guidataInAvanti())
        return -1;
    // Only bits 4 to 7 identify the switch; the low nibble is masked off. A value of 0x35 looks
    // for the entry whose code is 0x30, that is 48.
    const long long alto = Intero(valore) & 0xF0;
    for (std::size_t i = 0; i < voci.size(); ++i)
        if (voci[i].valore == alto)
            return int(i);
    return -1;
}

void CaricoListaSensoriMAP(double sensori, double configurazione)
{
    // Bit 1 of the sensor word gates the whole lookup; bit 5 then tells the unit-gain kind from
    // the others.
    if (!Bit(sensori, 1))
        return;
    const bool unitario = Bit(sensori, 5);
    const char* tabella = ConfigurazioneCentralina.ha(CapacitaFamiglia::SensoriMAPTap) ? "MAP_TAP" : "MAP";
    static constexpr const char* colonne[] = {"LPG_Aspirato", "LPG_Turbo", "GNV_Aspirato", "GNV_Turbo"};
    // Bit 1 selects the fuel pair and bit 0 the aspiration within it: bit 1 set and bit 0 clear
    // give index 2, GNV_Aspirato.
    const char* uso = colonne[(Bit(configurazione, 1) << 1) | Bit(configurazione, 0)];
    Sessione db;
    if (!db.aperta())
        return;
    const QString condizione = unitario ? QStringLiteral("OffsetC = 1 AND Amplificazione = 1 AND OffsetF = 1")
                                        : QStringLiteral("NOT (OffsetC = 1 AND Amplificazione = 1 AND OffsetF = 1)");
    // Only the first row in table order that is marked for this use is taken.
    QSqlQuery q = db.query(QStringLiteral("SELECT OffsetC, Amplificazione, OffsetF FROM \"%1\" WHERE %2 AND \"%3\" <> 0 ORDER BY rowid")
                               .arg(QLatin1String(tabella), condizione, QLatin1String(uso)));
    // The unit-gain kind keeps the values it has.
    if (!q.isActive() || !q.next() || unitario)
        return;
    // All three numbers or none: a gain from one sensor with offsets from another would give a
    // false pressure.
    const auto c = numero(q.value(0)), a = numero(q.value(1)), f = numero(q.value(2));
    if (!c || !a || !f)
        return;
    OffsetCMAP().Valore = *c;
    AmplificazioneMAP().Valore = *a;
    OffsetFMAP().Valore = *f;
}

void CaricoLimitiGiriMAP(double configurazione)
{
    Sessione db;
    if (!db.aperta())
        return;
    if (StatoProceduraGuidata.ProceduraGuidata)
        caricoAsse(db, "LIMITI_GIRI", "Giri_", 0, PuntiGiri(), LimitiGiri());
    // The aspiration bit is itself the row's Tipo, 0 or 1.
    caricoAsse(db, "LIMITI_MAP", "MAP_", Bit(configurazione, 0), PuntiMAP(), LimitiMAP());
}

bool CaricoGiriPredefiniti()
{
    Sessione db;
    return db.aperta() && caricoAsse(db, "LIMITI_GIRI", "Giri_", 0, PuntiGiri(), LimitiGiri());
}

std::optional<DefaultCarburante> LeggoDefaultCarburante(bool cng)
{
    Sessione db;
    if (!db.aperta())
        return std::nullopt;
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM C2_DEFAULT WHERE Carburante = ? COLLATE NOCASE"),
                           {cng ? QStringLiteral("CNG") : QStringLiteral("LPG")});
    if (!q.isActive() || !q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    DefaultCarburante d;
    d.c2 = colonna(r, QStringLiteral("Valore"));
    // Columns count from 1 and the array from 0: CorrOL_1 lands in element 0.
    for (int n = 1; n <= 16; ++n)
        d.correzioni[std::size_t(n - 1)] = colonna(r, QStringLiteral("CorrOL_%1").arg(n));
    return d;
}

std::vector<VoceLista> CaricoListaSensoriAcqua()
{
    std::vector<VoceLista> voci;
    Sessione db;
    if (!db.aperta() || !tabellaAcqua(db))
        return voci;
    QSqlQuery q = db.query(QStringLiteral("SELECT NOME, TipoProdotto FROM TEMPERATURA_ACQUA ORDER BY rowid"));
    while (q.next()) {
        const std::optional<double> tipo = numero(q.value(1));
        const QString nome = q.value(0).toString();
        if (!q.value(0).isNull() && !nome.isEmpty() && tipo)
            voci.push_back({NomeInLingua(QStringLiteral("COMMUTATORE"), qint32(Intero(*tipo)), nome), qint32(Intero(*tipo))});
    }
    return voci;
}

void ImpostoTipoSensoreAcqua(int tipo)
{
    int b0 = 0, b4 = 0, b6 = 0;
    switch (tipo) {
    case 0:
        break;
    case 1:
        b0 = 1;
        break;
    case 2:
        b0 = b4 = 1;
        break;
    case 3:
        b0 = b6 = 1;
        break;
    case 4:
        b0 = 1;
        // In the edition with this flag type 4 sets the same bits as type 1, otherwise the same as
        // type 3.
        b6 = FlagEdizione.VESTOL ? 0 : 1;
        break;
    default:
        // An unknown type leaves before any bit is touched.
        return;
    }
    // All three bits are written each time, so those of the former type do not linger; type 0
    // clears them all.
    Parametro& s = ConfigurazioneSensori();
    ImpostoBit(s, 0, b0);
    ImpostoBit(s, 4, b4);
    ImpostoBit(s, 6, b6);
}

void PrendoCurvaSensoreAcqua(int tipoProdotto)
{
    Sessione db;
    if (!db.aperta() || !tabellaAcqua(db))
        return;
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM TEMPERATURA_ACQUA WHERE TipoProdotto = ? ORDER BY rowid"), {tipoProdotto});
    if (!q.isActive() || !q.next())
        return;
    const QSqlRecord r = q.record();
    if (const auto v = colonna(r, QStringLiteral("TipoProdotto")))
        TipoProdottoAcqua = int(Intero(*v));
    if (const auto v = colonna(r, QStringLiteral("TIPO_SENSORE")))
        TipoSensoreAcqua = int(Intero(*v));
    // Each coefficient stands alone: a column without a number keeps the value already held at
    // that point of the curve.
    for (int k = 1; k <= 16; ++k) {
        if (const auto v = colonna(r, QStringLiteral("Slope_%1").arg(k)))
            SlopeAcqua(k - 1).Valore = *v;
        if (const auto v = colonna(r, QStringLiteral("VOffset_%1").arg(k)))
            VOffsetAcqua(k - 1).Valore = *v;
        if (const auto v = colonna(r, QStringLiteral("VT_%1").arg(k)))
            VTAcqua(k - 1).Valore = *v;
    }
}

void LeggoParametriIniettore(double configurazione, const QString& nome)
{
    Sessione db;
    if (!db.aperta())
        return;
    // Bit 4 forces phase 0 whatever bit 2 says; otherwise bit 2 is the phase looked for in
    // Gaseus_Liquid.
    const int fase = Bit(configurazione, 4) ? 0 : Bit(configurazione, 2);
    QSqlQuery q = db.query(
        QStringLiteral("SELECT * FROM %1 WHERE Gaseus_Liquid = ? AND UPPER(TRIM(NOME)) = UPPER(TRIM(?)) ORDER BY rowid")
            .arg(tabellaIniettori(configurazione)),
        {fase, nome});
    if (!q.isActive() || !q.next())
        return;
    const QSqlRecord r = q.record();
    // The array position is the C6 field number, so the order of ColonneIniettore must match
    // ParametroIniettore; the null entry keeps place 20 occupied.
    for (int i = 0; i < 22; ++i)
        if (ColonneIniettore[i])
            // An empty column leaves its field as it was.
            if (const auto v = colonna(r, QLatin1String(ColonneIniettore[i])))
                ParametroIniettore(i).Valore = *v;
}

QString CercoNomeIniettore(double configurazione, double alpha, double q)
{
    Sessione db;
    if (!db.aperta())
        return {};
    const int fase = Bit(configurazione, 4) ? 0 : Bit(configurazione, 2);
    // The table's columns are rounded to whole numbers before the comparison: a stored 120.4
    // matches an alpha of 120. Several injectors may share both numbers, and the name order makes
    // the choice repeatable.
    QSqlQuery r = db.query(QStringLiteral("SELECT NOME FROM %1 WHERE Gaseus_Liquid = ? AND CAST(ROUND(AlphaInjG) AS INTEGER) = ? "
                                          "AND CAST(ROUND(QInjG) AS INTEGER) = ? ORDER BY NOME COLLATE NOCASE LIMIT 1")
                               .arg(tabellaIniettori(configurazione)),
                           {fase, Intero(alpha), Intero(q)});
    if (!r.isActive() || !r.next())
        return {};
    return r.value(0).toString();
}

// Two steps: the coefficients give a name, then the name is sought in the list. An injector found
// in the database but absent from voci also gives -1.
int CaricoListaIniettori(double configurazione, double alpha, double q, const QStringList& voci)
{
    const QString nome = CercoNomeIniettore(configurazione, alpha, q).trimmed().toUpper();
    if (nome.isEmpty())
        return -1;
    for (int i = 0; i < voci.size(); ++i)
        if (voci[i].trimmed().toUpper() == nome)
            return i;
    return -1;
}

void ApplicoSensoreP1TGAS()
{
    // Pressure element and curve are independent results; either may be missing without holding
    // back the other.
    const DatiSensoreP1TGAS d = PrendoDatiSensoriP1TGAS(SensoreP1TGAS().Valore, SensoriDi(TipoCentralina()));
    if (d.pressione) {
        OffsetCP1().Valore = d.pressione->offsetC;
        AmplificazioneP1().Valore = d.pressione->amplificazione;
        OffsetFP1().Valore = d.pressione->offsetF;
        P1Saturazione().Valore = d.pressione->saturazione;
        // The differential flag lives in bit 7 of the device word, so that word must be loaded
        // before this runs.
        ImpostoBit(ConfigurazioneDispositivi(), 7, d.pressione->differenziale);
    }
    if (d.curva)
        for (int i = 0; i < 16; ++i) {
            const auto k = std::size_t(i);
            if (d.curva->slope[k])
                SlopeTGAS(i).Valore = *d.curva->slope[k];
            if (d.curva->vOffset[k])
                VOffsetTGAS(i).Valore = *d.curva->vOffset[k];
            if (d.curva->vt[k])
                VTTGAS(i).Valore = *d.curva->vt[k];
        }
}

} // namespace gasecu::impianto
