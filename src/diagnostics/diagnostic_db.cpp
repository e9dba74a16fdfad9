#include "diagnostics/diagnostic_db.h"

#include "diagnostics/diagnosis_table.h"
#include "ident/configuration.h"
#include "platform/database.h"
#include "platform/files.h"
#include "sensordb/sample_data.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/program.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// A read that cannot go on: a missing table or column, a value that is not a
// number. Ends the load with false; what it names is told to the fitter.
struct ErroreLettura {
    QString tabella;
    QString riga;    // the row's key; empty for the table or a missing column
    QString colonna; // empty when the table itself is missing
    QVariant valore;
    bool valoreLetto = false;
};

// The columns of a lookup's rows: their names come once from the first row,
// and each name asked is looked up once, not once for every row.
class Colonne {
public:
    bool lette() const { return nomi_.has_value(); }
    void leggo(const QSqlRecord& r) { nomi_ = r; }
    int quante() const { return nomi_ ? nomi_->count() : 0; }
    // The place of a column (found as QSqlRecord finds it), or -1.
    int indice(const char* colonna) const
    {
        const QByteArray nome = QByteArray::fromRawData(colonna, qsizetype(std::strlen(colonna)));
        auto i = posti_.constFind(nome);
        if (i == posti_.constEnd())
            i = posti_.insert(QByteArray(colonna), nomi_ ? nomi_->indexOf(QString::fromLatin1(colonna)) : -1);
        return *i;
    }

private:
    std::optional<QSqlRecord> nomi_;
    mutable QHash<QByteArray, int> posti_;
};

// One row read by column name.
class Riga {
public:
    Riga(const Colonne& colonne, QVariantList valori, const char* tabella, QString chiave)
        : colonne_(&colonne), valori_(std::move(valori)), tabella_(tabella), chiave_(std::move(chiave))
    {
    }

    bool nullo(const char* colonna) const { return valore(colonna).isNull(); }
    double numero(const char* colonna) const
    {
        bool ok = false;
        const QVariant& x = valore(colonna);
        const double v = x.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw ErroreLettura{QString::fromLatin1(tabella_), chiave_, QString::fromLatin1(colonna), x, true};
        return v;
    }
    bool siNo(const char* colonna) const { return numero(colonna) != 0; }
    QString testo(const char* colonna) const { return valore(colonna).toString(); }
    // Rounded to a 16-bit whole number, halves to even.
    std::int16_t intero16(double v, const char* colonna) const
    {
        v = ArrotondoPari(v);
        if (v < -32768 || v > 32767)
            throw ErroreLettura{QString::fromLatin1(tabella_), chiave_, QString::fromLatin1(colonna), valore(colonna), true};
        return std::int16_t(v);
    }

private:
    const QVariant& valore(const char* colonna) const
    {
        const int i = colonne_->indice(colonna);
        if (i < 0 || i >= valori_.size())
            throw ErroreLettura{QString::fromLatin1(tabella_), {}, QString::fromLatin1(colonna), {}, false};
        return valori_[i];
    }
    const Colonne* colonne_;
    QVariantList valori_;
    const char* tabella_;
    QString chiave_;
};

// The row of a key in a table, the statement prepared once for every key asked.
class Ricerca {
public:
    Ricerca(Database& db, const char* tabella, const char* chiave)
        : db_(db.handle()), tabella_(tabella), chiave_(chiave), q_(db.handle())
    {
        q_.setForwardOnly(true);
        if (!q_.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? LIMIT 1").arg(QLatin1String(tabella), QLatin1String(chiave))))
            throw ErroreLettura{QString::fromLatin1(tabella), {}, QString::fromLatin1(chiave), {}, false};
    }
    Ricerca(const Ricerca&) = delete;
    Ricerca& operator=(const Ricerca&) = delete;

    // The rows of every key in one statement, each key's first match as its
    // own lookup finds it (the same comparison, the column on the left): each
    // run of a statement costs the driver a description of every column. When
    // that statement cannot be read to its end nothing is kept, and the keys
    // are looked up one by one.
    void carico(const QVariantList& chiavi)
    {
        QStringList righe;
        for (qsizetype i = 0; i < chiavi.size(); ++i)
            righe << QStringLiteral("(%1, ?)").arg(i);
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (chiavi.isEmpty()
            || !q.prepare(QStringLiteral("SELECT k.column1, t.* FROM (VALUES %1) AS k JOIN %2 AS t ON t.%3 = k.column2")
                              .arg(righe.join(QLatin1Char(',')), QLatin1String(tabella_), QLatin1String(chiave_))))
            return;
        for (const QVariant& v : chiavi)
            q.addBindValue(v);
        if (!q.exec())
            return;
        std::vector<std::optional<QVariantList>> trovate(std::size_t(chiavi.size()));
        std::optional<QSqlRecord> nomi;
        while (q.next()) {
            if (!nomi) {
                QSqlRecord r = q.record();
                r.remove(0);
                nomi = r;
            }
            const qsizetype k = q.value(0).toLongLong();
            if (k < 0 || k >= chiavi.size() || trovate[std::size_t(k)])
                continue;
            QVariantList valori;
            valori.reserve(nomi->count());
            for (int i = 1; i <= nomi->count(); ++i)
                valori << q.value(i);
            trovate[std::size_t(k)] = std::move(valori);
        }
        if (q.lastError().type() != QSqlError::NoError)
            return;
        if (nomi)
            colonne_.leggo(*nomi);
        caricate_ = std::move(trovate);
    }

    // The row of the n-th key given to carico, or of valore. The row lives no
    // longer than the lookup.
    std::optional<Riga> cerco(std::size_t n, const QVariant& valore)
    {
        if (caricate_) {
            if (n >= caricate_->size() || !(*caricate_)[n])
                return std::nullopt;
            return Riga(colonne_, *(*caricate_)[n], tabella_, nomeRiga(valore));
        }
        return cerco(valore);
    }

    std::optional<Riga> cerco(const QVariant& valore)
    {
        q_.bindValue(0, valore);
        if (!q_.exec())
            throw ErroreLettura{QString::fromLatin1(tabella_), nomeRiga(valore), {}, {}, false};
        if (!q_.next())
            return std::nullopt;
        if (!colonne_.lette())
            colonne_.leggo(q_.record());
        QVariantList valori;
        valori.reserve(colonne_.quante());
        for (int i = 0; i < colonne_.quante(); ++i)
            valori << q_.value(i);
        q_.finish();
        return Riga(colonne_, std::move(valori), tabella_, nomeRiga(valore));
    }

private:
    // The row as the fitter finds it in the table: its key column and value.
    QString nomeRiga(const QVariant& valore) const
    {
        return QLatin1String(chiave_) + QStringLiteral(" = ") + valore.toString();
    }
    QSqlDatabase db_;
    const char* tabella_;
    const char* chiave_;
    QSqlQuery q_;
    Colonne colonne_;
    std::optional<std::vector<std::optional<QVariantList>>> caricate_;
};

// Opens the file for reading as the sensor database is opened: a damaged file
// gets one repair with its bytes kept beside it, a locked one is not repaired.
// errore gets the fitter's text, the file named, when the file cannot be used.
std::optional<Database> aproDatabase(const fs::path& file, QString* errore)
{
    std::optional<Database> db;
    QString dettaglio;
    EsitoRiparazione esito;
    const StatoApertura stato = AproORiparo(file, db, &dettaglio, &esito);
    switch (stato) {
    case StatoApertura::Occupato:
        qWarning("diagnostic database busy: %s", qPrintable(dettaglio));
        if (errore)
            *errore = TestoDatabaseOccupato(file);
        return std::nullopt;
    case StatoApertura::Danneggiato:
        qWarning("diagnostic database damaged: %s", qPrintable(dettaglio));
        if (errore)
            *errore = TestoDatabaseDanneggiato(file);
        return std::nullopt;
    case StatoApertura::Riparato:
        if (const QString perdite = TestoPerditeRiparazione(file, esito); !perdite.isEmpty())
            SegnaloDatabase(perdite);
        break;
    case StatoApertura::Aperto:
        break;
    }
    if (!db->exec(QStringLiteral("PRAGMA query_only = ON"), {}, &dettaglio)) {
        if (errore)
            *errore = TestoDatabaseDanneggiato(file);
        return std::nullopt;
    }
    return db;
}

// The column that tells whether the connected ECU type has a code; null for a
// type that has none.
const char* colonnaPrevisto(const QString& tipo)
{
    const FamigliaCentralina* f = FamigliaDi(tipo);
    return f ? f->colonnaPrevisto : nullptr;
}

constexpr const char* ColonneAggiuntivo[] = {
    "Used",   "RVM_Enabled",        "INST_Enabled", "Val_Default_LPG",  "LPG_Min", "LPG_Max",
    "Val_Default_CNG", "CNG_Min",   "CNG_Max",      "Val_Default_LIQUID", "LIQUID_Min", "LIQUID_Max",
    "Val_Default_DINJ", "DINJ_Min", "DINJ_Max",
};
constexpr const char* Alimentazioni[4] = {"LPG", "CNG", "LIQUID", "DINJ"};

void leggoParametriAggiuntivi(Database& db, bool rvm)
{
    Ricerca ricerca(db, TabellaParametriAggiuntivi, "CODICE");
    QVariantList chiavi;
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n)
        chiavi << n;
    ricerca.carico(chiavi);
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        const std::optional<Riga> r = ricerca.cerco(std::size_t(n - 1), n);
        if (!r)
            continue;
        bool completa = true;
        for (const char* c : ColonneAggiuntivo)
            completa = completa && !r->nullo(c);
        if (!completa)
            continue;
        // Everything is read before anything is stored, so a bad value leaves
        // the parameter whole.
        ParametroAggiuntivo nuovo = ParametriAggiuntivi[std::size_t(n)];
        nuovo.Abilitato = r->siNo("Used") && r->siNo(rvm ? "RVM_Enabled" : "INST_Enabled");
        nuovo.Usato = false;
        for (std::size_t a = 0; a < 4; ++a) {
            const QByteArray k(Alimentazioni[a]);
            nuovo.Predefinito[a] = r->numero(("Val_Default_" + k).constData());
            nuovo.Minimo[a] = r->numero((k + "_Min").constData());
            nuovo.Massimo[a] = r->numero((k + "_Max").constData());
        }
        ParametriAggiuntivi[std::size_t(n)] = nuovo;
    }
}

// The columns a code's row must carry to be taken.
constexpr const char* ColonneCodice[] = {
    "Enabled_RVM", "Modificabile_INST", "Enabled_INST", "VerSW_Min", "Buzzer", "Switch_Gasoline", "Spia_Check",
    "N1",          "N1_Min",      "N1_Max",      "Q1",          "Q1_Min",      "Q1_Max",      "N2",
    "N2_Min",      "N2_Max",      "Q2",          "Q2_Min",      "Q2_Max",      "MinConvmV",   "MaxConvmV",
    "MinPhys",     "MinPhys_Min", "MinPhys_Max", "MaxPhys",     "MaxPhys_Min", "MaxPhys_Max", "T_Sampling",
    "P_Agg1",      "P_Agg2",      "P_Agg3",      "P_Agg4",      "P_Agg5",
};

void leggoCodici(Database& db, bool rvm, const QString& tipo)
{
    const char* previsto = colonnaPrevisto(tipo);
    Ricerca ricerca(db, TabellaCodiciDiagnostica, "PCODE");
    QVariantList chiavi;
    for (const VoceDiagnosi& voce : TabellaDiagnosi)
        chiavi << voce.Codice.trimmed();
    ricerca.carico(chiavi);
    std::size_t n = 0;
    for (VoceDiagnosi& voce : TabellaDiagnosi) {
        const std::optional<Riga> r = ricerca.cerco(n++, voce.Codice.trimmed());
        if (!r)
            continue;
        bool completa = !previsto || !r->nullo(previsto);
        for (const char* c : ColonneCodice)
            completa = completa && !r->nullo(c);
        if (!completa)
            continue;

        VoceDiagnosi v = voce;
        v.VersioneMinima = r->intero16(ConvertoTestoInNumero(r->testo("VerSW_Min")), "VerSW_Min");
        v.Previsto = previsto && r->siNo(previsto);
        v.Disponibile = v.Previsto;
        v.Modificabile = rvm ? v.Disponibile : r->siNo("Modificabile_INST");
        v.Abilitato = r->siNo(rvm ? "Enabled_RVM" : "Enabled_INST");
        v.Buzzer.Previsto = r->siNo("Buzzer");
        v.Ricommutazione.Previsto = r->siNo("Switch_Gasoline");
        v.SpiaCheck.Previsto = r->siNo("Spia_Check");
        constexpr const char* conLimiti[6] = {"N1", "Q1", "N2", "Q2", "MinPhys", "MaxPhys"};
        for (std::size_t t = 0; t < 6; ++t) {
            const QByteArray c(conLimiti[t]);
            v.Tarature[t].Predefinito = r->numero(c.constData());
            v.Tarature[t].Minimo = r->numero((c + "_Min").constData());
            v.Tarature[t].Massimo = r->numero((c + "_Max").constData());
        }
        v.Tarature[MinConvmV].Predefinito = r->numero("MinConvmV");
        v.Tarature[MaxConvmV].Predefinito = r->numero("MaxConvmV");
        v.TempoCampionamento = r->numero("T_Sampling");
        std::array<bool, NumeroParametriAggiuntivi + 1> usati{};
        for (int k = 1; k <= 5; ++k) {
            const QByteArray c = "P_Agg" + QByteArray::number(k);
            const std::int16_t n = r->intero16(r->numero(c.constData()), c.constData());
            const bool valido = n >= 1 && n <= NumeroParametriAggiuntivi;
            v.Aggiuntivi[std::size_t(k - 1)] = valido ? n : std::int16_t(-1);
            if (valido)
                usati[std::size_t(n)] = true;
        }

        voce = v;
        for (int n = 1; n <= NumeroParametriAggiuntivi; ++n)
            if (usati[std::size_t(n)])
                ParametriAggiuntivi[std::size_t(n)].Usato = true;
        if (VersioneMinimaDiagnosi == -1 || voce.VersioneMinima < VersioneMinimaDiagnosi)
            VersioneMinimaDiagnosi = voce.VersioneMinima;
    }
}

} // namespace

fs::path PercorsoDatabaseDiagnostica()
{
    return resolveNoCase(CartellaProgramma, {QStringLiteral("SENSORI"), NomiFileEdizione.NomeDatabaseDiagnostica});
}

bool CaricoTabelleDiagnostica(QString* errore)
{
    if (NomiFileEdizione.NomeDatabaseDiagnostica.isEmpty() || !isSafeFileName(NomiFileEdizione.NomeDatabaseDiagnostica))
        return false;
    const fs::path file = PercorsoDatabaseDiagnostica();
    if (!TrovoFile(file, AttributoNormale))
        return false;
    // An empty file would open as a database without tables: said as what it is.
    if (FileDiZeroByte(file)) {
        if (errore)
            *errore = TestoFileVuoto(file);
        return false;
    }
    std::optional<Database> db = aproDatabase(file, errore);
    if (!db)
        return false;
    for (const char* tabella : {TabellaParametriAggiuntivi, TabellaCodiciDiagnostica}) {
        QSqlQuery q = db->query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                                {QString::fromLatin1(tabella)});
        if (!q.next()) {
            if (errore)
                *errore = TestoTabellaMancante(file, QString::fromLatin1(tabella));
            return false;
        }
    }
    try {
        leggoParametriAggiuntivi(*db, FlagEdizione.RVM);
        leggoCodici(*db, FlagEdizione.RVM, ConfigurazioneCentralina.TipoCentralina);
    } catch (const ErroreLettura& e) {
        qWarning("diagnostic database unreadable: %s %s %s", qPrintable(e.tabella), qPrintable(e.riga), qPrintable(e.colonna));
        if (errore) {
            if (e.valoreLetto)
                *errore = TestoValoreIllegibile(file, e.tabella, e.riga, e.colonna, e.valore, ValoreAtteso::Numero);
            else if (!e.colonna.isEmpty())
                *errore = TestoColonnaMancante(file, e.tabella, e.colonna);
            else
                *errore = TestoDatabaseDanneggiato(file);
        }
        return false;
    }
    return true;
}

bool CreoDatabaseDiagnostica(const fs::path& file, const std::vector<fs::path>& script, QString* errore)
{
    // The scripts create the tables themselves.
    return CreoDatabaseDaScript(file, {}, script, errore);
}

} // namespace gasecu
