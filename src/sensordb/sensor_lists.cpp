/*
 * Fills the drop-down lists of coils, injectors and P1/TGAS sensors from the sensor database, and
 * reads the default sensor of an ECU type and the characteristic of one sensor. Each reader
 * creates a SessioneSensori, checks aperta() and only then queries; when the open failed it
 * returns its empty result, or -1. Stored numbers pass through numero, which keeps a missing value
 * apart from zero, and through intero where a whole number is needed. The fuel and aspiration
 * selector picks a column through ColonnaCarburanteAspirazione, shared by the sensor list and the
 * default lookup.
 */
#include "sensordb/sensor_lists.h"

#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QSqlQuery>
#include <cmath>

namespace gasecu {

namespace {

// Opens the edition's sensor database for one reader and closes it whatever
// the reader does.
class SessioneSensori {
public:
    SessioneSensori()
    {
        QString errore;
        aperta_ = AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori, &errore);
        // A page fills several lists in a row: one box per failure, not per list.
        static QString ultimoMostrato;
        // The last text shown outlives the session, so the same failure met by the next list stays
        // silent. A successful open clears it, and the failure is told again if it comes back
        // later.
        if (aperta_) {
            ultimoMostrato.clear();
        } else if (!errore.isEmpty() && errore != ultimoMostrato) {
            ultimoMostrato = errore;
            MostroMessaggio(errore, 16, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
        }
    }
    // Runs on every return path of a reader. Queries are declared after the session, so they are
    // destroyed before the connection is closed.
    ~SessioneSensori() { ChiudoDatabaseSensori(); }
    SessioneSensori(const SessioneSensori&) = delete;
    SessioneSensori& operator=(const SessioneSensori&) = delete;
    bool aperta() const { return aperta_ && DatabaseSensori; }
    // Dereferences the shared connection, so it may be called only once aperta() has returned
    // true.
    QSqlQuery query(const QString& sql, const QVariantList& valori = {}) { return DatabaseSensori->query(sql, valori); }

private:
    bool aperta_ = false;
};

// A whole number from a stored or passed value, halves away from zero.
qint32 intero(double v)
{
    // NaN and infinity have no whole number and give 0. Larger values are clamped below, because
    // converting a double outside the qint32 range is undefined behaviour. Examples: 2.5 gives 3,
    // -2.5 gives -3, 3e9 gives 2147483647.
    if (!std::isfinite(v))
        return 0;
    v = std::round(v);
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return static_cast<qint32>(v);
}

std::optional<double> numero(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QString nomeColonna(const char* prefisso, int n)
{
    return QString::fromLatin1(prefisso) + QString::number(n);
}

} // namespace

QString NomeInLingua(const QString& gruppo, qint32 tipo, const QString& nomeDatabase)
{
    const QString t = LeggoTestoLingua(SezioneLinguaDatabase, QStringLiteral("%1.%2").arg(gruppo).arg(tipo));
    return t.isEmpty() ? nomeDatabase : t;
}

std::vector<VoceLista> RiempioListaBobine()
{
    std::vector<VoceLista> lista;
    SessioneSensori db;
    if (!db.aperta())
        return lista;
    QSqlQuery q = db.query(QStringLiteral("SELECT Descrizione_interfaccia, Valore FROM BOBINE ORDER BY ID"));
    while (q.next()) {
        const QVariant testo = q.value(0);
        const std::optional<double> valore = numero(q.value(1));
        if (testo.isNull() || !valore)
            continue;
        // The language key and the item value use the same rounded number: a stored 2 looks up
        // "BOBINA.2" and gives the entry value 2.
        lista.push_back({NomeInLingua(QStringLiteral("BOBINA"), intero(*valore), testo.toString()), intero(*valore)});
    }
    return lista;
}

int GruppoIniettori(double configurazione)
{
    const qint32 c = intero(configurazione);
    // Bit 16 wins over bit 4: 4 gives group 1, while 20 (16 + 4) gives group 0.
    if (c & 16)
        return 0;
    return (c & 4) ? 1 : 0;
}

std::vector<QString> RiempioListaIniettori(double configurazione)
{
    std::vector<QString> lista;
    const int gruppo = GruppoIniettori(configurazione);
    SessioneSensori db;
    if (!db.aperta())
        return lista;
    // Bit 2 chooses the table independently of the group: 6 (2 + 4) reads group 1 of
    // INIETTORI_CNG, 4 reads group 1 of INIETTORI_LPG.
    const QString tabella = (intero(configurazione) & 2) ? QStringLiteral("INIETTORI_CNG") : QStringLiteral("INIETTORI_LPG");
    QSqlQuery q = db.query(QStringLiteral("SELECT NOME FROM %1 WHERE Gaseus_Liquid = ? ORDER BY NOME").arg(tabella), {gruppo});
    while (q.next())
        if (!q.value(0).isNull())
            lista.push_back(q.value(0).toString());
    return lista;
}

const char* ColonnaCarburanteAspirazione(double selettore)
{
    static constexpr const char* colonne[] = {"LPG_Aspirato", "LPG_Turbo", "CNG_Aspirato", "CNG_Turbo"};
    // The mask keeps the index within the four names whatever the selector holds: 2 gives
    // CNG_Aspirato, and 5 gives index 1, LPG_Turbo.
    return colonne[intero(selettore) & 3];
}

std::vector<VoceLista> PrendoP1TGAS(double selettore, const std::optional<FamigliaSensori>& famiglia)
{
    std::vector<VoceLista> lista;
    SessioneSensori db;
    if (!db.aperta())
        return lista;
    // Tested after the open, so a database that cannot be opened is reported by the session alone,
    // without this second message.
    if (!famiglia || !famiglia->colonnaP1TGAS) {
        MostroMessaggio(LeggoTestoLingua(SezioneLinguaDatabase, "TIPO_NON_DEFINITO"), 0,
                        LeggoTestoLingua("SEGNALAZIONI", "TITOLO_1"));
        return lista;
    }
    // Both column names come from fixed tables (the family's row), never from the type text.
    QSqlQuery q = db.query(QStringLiteral("SELECT Codice_PTS, Descrizione FROM P1_TGAS WHERE %1 <> 0 AND %2 <> 0 ORDER BY Descrizione")
                               .arg(QLatin1String(ColonnaCarburanteAspirazione(selettore)), QLatin1String(famiglia->colonnaP1TGAS)));
    while (q.next()) {
        const std::optional<double> codice = numero(q.value(0));
        const QVariant descrizione = q.value(1);
        if (!codice || descrizione.isNull() || descrizione.toString().isEmpty())
            continue;
        lista.push_back({descrizione.toString().trimmed(), intero(*codice)});
    }
    return lista;
}

int PrendoP1TGASPredefinito(double selettore, const QString& tipoCentralina)
{
    SessioneSensori db;
    if (!db.aperta())
        return -1;
    // A column name cannot be bound as a query parameter, so it is put into the text from the
    // fixed array; the ECU type is bound.
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM P1_TGAS_DEFAULT WHERE Tipo = ?").arg(QLatin1String(ColonnaCarburanteAspirazione(selettore))),
                           {tipoCentralina});
    if (!q.next())
        return -1;
    const std::optional<double> v = numero(q.value(0));
    if (!v)
        return -1;
    // Narrowed to 16 bits after rounding, so a stored 65535 comes back as -1, the same result as
    // no default.
    return static_cast<qint16>(intero(*v));
}

DatiSensoreP1TGAS PrendoDatiSensoriP1TGAS(double codiceSensore, const std::optional<FamigliaSensori>& famiglia)
{
    DatiSensoreP1TGAS dati;
    SessioneSensori db;
    if (!db.aperta())
        return dati;

    QString sensP1, sensTGAS;
    // The sensor row holds two product codes, each the key into a table of its own. Without a row
    // both stay empty, and the two parts below are skipped.
    QSqlQuery coppia = db.query(QStringLiteral("SELECT SensP1, SensTGAS FROM P1_TGAS WHERE Codice_PTS = ?"), {intero(codiceSensore)});
    if (coppia.next()) {
        sensP1 = coppia.value(0).toString();
        sensTGAS = coppia.value(1).toString();
    }

    // The trim serves only the test for a blank code; the lookup uses the code exactly as stored.
    if (!sensTGAS.trimmed().isEmpty()) {
        QSqlQuery t = db.query(QStringLiteral("SELECT * FROM TEMPERATURA_GAS WHERE CodiceProdotto = ?"), {sensTGAS});
        if (t.next()) {
            CurvaTemperaturaGas curva;
            for (int n = 1; n <= 16; ++n) {
                curva.slope[n - 1] = numero(t.value(nomeColonna("Slope_", n)));
                curva.vOffset[n - 1] = numero(t.value(nomeColonna("VOffset_", n)));
                curva.vt[n - 1] = numero(t.value(nomeColonna("VT_", n)));
            }
            dati.curva = curva;
        }
    }

    if (!sensP1.trimmed().isEmpty()) {
        QSqlQuery p = db.query(QStringLiteral("SELECT OffsetC, Amplificazione, OffsetF, P1Saturazione, Differenziale FROM %1 WHERE CodiceProdotto = ?")
                                   .arg(QLatin1String(famiglia ? famiglia->tabellaPressione : "P1")),
                               {sensP1});
        if (p.next()) {
            const auto offsetC = numero(p.value(0)), ampl = numero(p.value(1)), offsetF = numero(p.value(2)), sat = numero(p.value(3));
            // The element needs all four numbers, so one missing value leaves the whole part
            // unset. Differenziale is optional: null or 0 means false.
            if (offsetC && ampl && offsetF && sat) {
                const std::optional<double> diff = numero(p.value(4));
                dati.pressione = ElementoPressione{*offsetC, *ampl, *offsetF, *sat, diff && *diff != 0};
            }
        }
    }
    return dati;
}

} // namespace gasecu
