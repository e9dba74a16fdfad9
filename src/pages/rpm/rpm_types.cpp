/*
 * Reads the signal types from the sensor database and copies the defaults of a chosen row into the
 * C8 fields. The semi-sequential bit of FlagIniezione picks the table or row set, so list and
 * defaults must be asked for with the same flag. CaricoTipiSegnaleGiri builds the list,
 * TipoRilevato finds a pulse count in it, and the remaining readers fetch a row and pass it to
 * copio. Only Valore is changed, so the defaults stand as edits against the values as read.
 */
#include "pages/rpm/rpm_types.h"

#include "pages/rpm/rpm_params.h"
#include "params/codec.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

// The database for one reader, closed whatever the reader does.
class Sessione {
public:
    // Opens the one shared database, so sessions must not be nested: the inner one would close it
    // for the outer. Declare it before its queries, which are then destroyed before the closing.
    Sessione() { aperta_ = AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori); }
    ~Sessione() { ChiudoDatabaseSensori(); }
    Sessione(const Sessione&) = delete;
    Sessione& operator=(const Sessione&) = delete;
    bool aperta() const { return aperta_ && DatabaseSensori; }
    // Call only after aperta() has returned true, since the pointer is not checked here.
    QSqlQuery query(const QString& sql, const QVariantList& v = {}) { return DatabaseSensori->query(sql, v); }

private:
    bool aperta_ = false;
};

// The two tables of the signal types; never a name from outside.
QString tabellaTipi(double flag)
{
    return IniezioneSemiSequenziale(flag) ? QStringLiteral("GIRI_SEMI") : QStringLiteral("GIRI");
}

std::optional<double> numero(const QVariant& v)
{
    // An empty column must not pass for 0, which is a valid number here.
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Copies a row's defaults into the RPM parameters; false (nothing changed) when
// a needed column is empty.
bool copio(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    // All are checked before the first assignment, so a row is copied whole or not at all.
    const char* necessari[] = {"ImpulsiRPM", "TOut_Safety", "PercWinTON", "GiriMaxAttendibilita", "PercSafetyTOn",
                               "PercWinDP", "Riservato1", "Riservato2", "Riservato3", "Riservato4"};
    for (const char* c : necessari)
        if (!numero(r.value(QString::fromLatin1(c))))
            return false;
    // Dereferences without a test, so it may be used only for columns listed in necessari.
    auto col = [&](const char* c) { return *numero(r.value(QString::fromLatin1(c))); };
    CampoGiri(c8::ImpulsiRPM).Valore = col("ImpulsiRPM");
    CampoGiri(c8::TOut_Safety).Valore = col("TOut_Safety");
    Parametro& win = CampoGiri(c8::PercWinTON);
    // Brings the column to the percentages of VociPercWinTON: 128 gives 100 and 64 gives 50.
    win.Valore = params::ArrotondoFormato(col("PercWinTON") / 1.28, win.Formato);
    Parametro& giri = CampoGiri(c8::GiriMaxAttendibilita);
    giri.Valore = params::ArrotondoFormato(col("GiriMaxAttendibilita"), giri.Formato);
    // A share that matches no list entry leaves the field as it was.
    for (const QString& voce : VociPercSafTON())
        if (ConvertoTestoInNumero(voce) == col("PercSafetyTOn"))
            CampoGiri(c8::PercSafetyTOn).Valore = ConvertoTestoInNumero(voce);
    CampoGiri(c8::PercWinDP).Valore = std::clamp(col("PercWinDP"), 0.0, 12.0);
    return true;
}

} // namespace

std::vector<TipoSegnale> CaricoTipiSegnaleGiri(double flag)
{
    std::vector<TipoSegnale> tipi;
    Sessione db;
    if (!db.aperta())
        return tipi;
    // The sort puts the rows of TipoInstallazione 0 first; TipoRilevato and ParametriTipoSegnale
    // treat index 0 apart from the others.
    QSqlQuery q = db.query(QStringLiteral("SELECT ImpulsiRPM, Impulsi_Min, Impulsi_Max, Riservato1, Riservato2 FROM %1 "
                                          "ORDER BY TipoInstallazione, ImpulsiRPM")
                               .arg(tabellaTipi(flag)));
    while (q.next()) {
        const auto impulsi = numero(q.value(0));
        const auto n = numero(q.value(3));
        // Skipped rows leave no gap, so an index in the result is not a row number.
        if (!impulsi || !n || std::floor(*n) <= 0)
            continue;
        TipoSegnale t;
        t.impulsi = int(*impulsi);
        // For a count of 0 or more, a missing minimum leaves the range open below, while a missing
        // maximum makes the type unmatchable.
        t.minimo = numero(q.value(1)).value_or(-1);
        t.massimo = numero(q.value(2)).value_or(-1);
        t.nome = LeggoTestoLingua(QStringLiteral("SEGNALEGIRI"),
                                  QStringLiteral("TIPOSEGNALEGIRI.%1").arg(qint64(std::floor(*n))))
                     .trimmed();
        if (!q.value(4).isNull())
            t.codiceSw = q.value(4).toString().trimmed();
        tipi.push_back(t);
    }
    return tipi;
}

int TipoRilevato(const std::vector<TipoSegnale>& tipi, double conteggio)
{
    // Both limits belong to the range, and the first match wins if ranges overlap. Index 0 is not
    // tested, as it is also the answer for no match.
    for (std::size_t i = 1; i < tipi.size(); ++i)
        if (tipi[i].minimo <= conteggio && tipi[i].massimo >= conteggio)
            return int(i);
    return 0;
}

bool PrendoParametriGiri(double flag, int sorgente)
{
    Sessione db;
    if (!db.aperta())
        return false;
    // Other sources have no defaults here and succeed with the fields unchanged.
    if (sorgente != 0 && sorgente != 2)
        return true;
    const QString tabella = sorgente == 0 ? QStringLiteral("GIRI_NONCOLLEGATI") : QStringLiteral("BOBINA");
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1 WHERE Corvane_Semi = ?").arg(tabella),
                           {IniezioneSemiSequenziale(flag) ? 1 : 0});
    // The result tells only that the database opened: without a complete row the fields keep their
    // values and true is still returned.
    if (q.next())
        copio(q);
    return true;
}

bool ControlloImpulsiGiri(double flag, int tipo, double minimo, double massimo)
{
    Sessione db;
    if (!db.aperta())
        return false;
    const QString t = tabellaTipi(flag);
    if (tipo != 0) {
        QSqlQuery q = db.query(
            QStringLiteral("SELECT * FROM %1 WHERE TipoInstallazione = 1 ORDER BY ImpulsiRPM").arg(t));
        while (q.next()) {
            const auto lo = numero(q.value(QStringLiteral("Impulsi_Min")));
            const auto hi = numero(q.value(QStringLiteral("Impulsi_Max")));
            // The given span must enclose the row's: 5 to 25 accepts a row of 10 to 20, 12 to 25
            // does not. The first such row decides, even if copio refuses it.
            if (lo && hi && minimo <= *lo && massimo >= *hi)
                return copio(q);
        }
        return false;
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1 WHERE TipoInstallazione = 0 ORDER BY ImpulsiRPM").arg(t));
    return q.next() && copio(q);
}

bool ParametriTipoSegnale(double flag, int indice, int impulsi)
{
    Sessione db;
    if (!db.aperta())
        return false;
    const QString t = tabellaTipi(flag);
    // A non-zero index only selects the kind of row; the pulse number finds it.
    QSqlQuery q = indice == 0
        ? db.query(QStringLiteral("SELECT * FROM %1 WHERE TipoInstallazione = 0 ORDER BY ImpulsiRPM").arg(t))
        : db.query(QStringLiteral("SELECT * FROM %1 WHERE TipoInstallazione = 1 AND ImpulsiRPM = ?").arg(t), {impulsi});
    return q.next() && copio(q);
}

QString NomeSwVariatore(const QString& codice, int confFonica, const QString& codiceCentralina)
{
    const QString c = codice.trimmed();
    if (c.isEmpty() || confFonica <= 0)
        return {};
    const QString prefisso = confFonica == 1 || confFonica == 2 ? QStringLiteral("VR")
        : confFonica == 3                                       ? QStringLiteral("HL")
                                                                : QString();
    if (prefisso.isEmpty())
        return {};
    // Prefix, "000" and three characters of the unit's code take 8 of the 11 places, leaving three
    // for the code: "123" with "ABCDE678" and confFonica 1 gives VR123000678.
    const QString nome = prefisso + c + QStringLiteral("000") + codiceCentralina.mid(5, 3);
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9_]{11}$"));
    return valido.match(nome).hasMatch() ? nome : QString();
}

} // namespace gasecu
