#include "sensordb/sensor_database.h"

#include "platform/files.h"
#include "platform/kept_copy.h"
#include "platform/services.h"
#include "shell/host.h"
#include "shell/language.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

QString testo(const char* chiave)
{
    return LeggoTestoLingua(SezioneLinguaDatabase, chiave);
}

// The subsystem's message, then the file it is about on a line of its own.
QString conFile(const QString& messaggio, const QString& file)
{
    return messaggio + QLatin1Char('\n') + file;
}

QString nomeFile(const fs::path& file)
{
    return QFile::decodeName(QByteArray::fromStdString(file.native()));
}

void impostoErrore(QString* errore, const char* chiave, const fs::path& file, const QString& dettaglio,
                   const QString& argomento = {})
{
    if (!dettaglio.isEmpty())
        qWarning().noquote() << "database:" << chiave << nomeFile(file) << dettaglio;
    if (errore) {
        QString t = testo(chiave);
        if (!argomento.isEmpty())
            t = t.arg(argomento);
        *errore = conFile(t, nomeFile(file));
    }
}

QString quoto(const QString& nome)
{
    QString q = nome;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QString tipoSql(const ColonnaTabella& c)
{
    switch (c.tipo) {
    case TipoColonna::Testo: return QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(c.dimensione);
    case TipoColonna::Byte: return QStringLiteral("TINYINT");
    case TipoColonna::Intero: return QStringLiteral("SMALLINT");
    case TipoColonna::Doppio: return QStringLiteral("DOUBLE");
    case TipoColonna::SiNo: return QStringLiteral("BOOLEAN");
    case TipoColonna::Data: return QStringLiteral("DATETIME");
    case TipoColonna::Memo: return QStringLiteral("TEXT COLLATE NOCASE");
    }
    return {};
}

// The stored name of a table, found without regard to case.
std::optional<QString> tabellaRegistrata(Database& db, const char* nome, QString* errore)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                           {QString::fromLatin1(nome)}, errore);
    if (q.next())
        return q.value(0).toString();
    return std::nullopt;
}

// What a stored table holds: its index names, whether it has a primary key,
// its column names.
struct StatoTabella {
    QStringList indici;
    bool chiavePrimaria = false;
    QStringList colonne;
};

QStringList colonneRegistrate(Database& db, const QString& tabella)
{
    QStringList nomi;
    QSqlQuery info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoto(tabella)));
    while (info.next())
        nomi << info.value(QStringLiteral("name")).toString();
    return nomi;
}

// A table name as SQLite compares names: ASCII letters without regard to case.
QString nomePiegato(const QString& nome)
{
    QString p = nome;
    for (QChar& c : p)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return p;
}

StatoTabella statoRegistrato(Database& db, const QString& tabella)
{
    StatoTabella stato;
    QSqlQuery q = db.query(QStringLiteral("PRAGMA index_list(%1)").arg(quoto(tabella)));
    while (q.next()) {
        stato.indici << q.value(QStringLiteral("name")).toString();
        if (q.value(QStringLiteral("origin")).toString() == QLatin1String("pk"))
            stato.chiavePrimaria = true;
    }
    QSqlQuery info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoto(tabella)));
    while (info.next()) {
        stato.colonne << info.value(QStringLiteral("name")).toString();
        if (info.value(QStringLiteral("pk")).toInt() > 0)
            stato.chiavePrimaria = true;
    }
    return stato;
}

// The stored tables and the names of their indexes, read for every table in
// two statements: each statement is parsed anew, and an open that finds every
// index in place needs no more.
struct SchemaRegistrato {
    QHash<QString, QString> tabelle;     // folded name -> stored name, the first in the file
    QHash<QString, QStringList> indici;  // folded table name -> its indexes' names
};

std::optional<SchemaRegistrato> leggoSchemaRegistrato(Database& db, QString* errore)
{
    SchemaRegistrato r;
    QSqlQuery q = db.query(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('table', 'index')"),
                           {}, errore);
    if (!q.isActive())
        return std::nullopt;
    while (q.next()) {
        const QString nome = q.value(1).toString();
        if (q.value(0).toString() == QLatin1String("index")) {
            r.indici[nomePiegato(q.value(2).toString())] << nome;
            continue;
        }
        const QString piegato = nomePiegato(nome);
        if (!r.tabelle.contains(piegato))
            r.tabelle.insert(piegato, nome);
    }
    return r;
}

bool testuale(const Tabella& t, const char* campo)
{
    for (const ColonnaTabella& c : t.campi)
        if (qstricmp(c.nome, campo) == 0)
            return c.tipo == TipoColonna::Testo || c.tipo == TipoColonna::Memo;
    return false;
}

bool aggiornoTabella(Database& db, SchemaRegistrato& registrato, const Tabella& t, QString* errore)
{
    const QString piegato = nomePiegato(QString::fromLatin1(t.nome));
    auto trovata = registrato.tabelle.constFind(piegato);
    std::optional<StatoTabella> creata;
    QString registrata;
    if (trovata == registrato.tabelle.constEnd()) {
        QStringList colonne;
        creata.emplace();
        for (const ColonnaTabella& c : t.campi) {
            colonne << quoto(QString::fromLatin1(c.nome)) + ' ' + tipoSql(c);
            creata->colonne << QString::fromLatin1(c.nome);
        }
        const QString sql = QStringLiteral("CREATE TABLE %1 (%2)").arg(quoto(QString::fromLatin1(t.nome)), colonne.join(", "));
        if (!db.exec(sql, {}, errore))
            return false;
        registrata = QString::fromLatin1(t.nome);
        registrato.tabelle.insert(piegato, registrata);
    } else {
        registrata = *trovata;
    }
    // A stored table keeps its own columns; only its missing indexes are added.
    // Its state is read once, and only when an index is missing: an index
    // added here changes neither its columns nor its primary key.
    const QStringList& presenti = registrato.indici[piegato];
    const bool manca = std::any_of(t.indici.begin(), t.indici.end(), [&](const Indice& i) {
        return !presenti.contains(NomeIndiceSql(t.nome, i.nome), Qt::CaseInsensitive);
    });
    if (!manca)
        return true;
    StatoTabella stato = creata ? *creata : statoRegistrato(db, registrata);
    for (const Indice& i : t.indici) {
        const QString nome = NomeIndiceSql(t.nome, i.nome);
        if (stato.indici.contains(nome, Qt::CaseInsensitive))
            continue;
        if (i.primario && stato.chiavePrimaria)
            continue; // a table has one primary key
        // A quoted name that is no column would index a constant string.
        QStringList campi;
        for (const char* c : i.campi) {
            const QString nome = QString::fromLatin1(c);
            if (!stato.colonne.contains(nome, Qt::CaseInsensitive)) {
                if (errore)
                    *errore = QStringLiteral("index %1: no such column: %2").arg(QString::fromLatin1(i.nome), nome);
                return false;
            }
            // Keys over text compare without regard to case, whatever the stored column says.
            const QString colonna = i.rifilato ? QStringLiteral("rtrim(%1)").arg(quoto(nome)) : quoto(nome);
            campi << colonna + (testuale(t, c) ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        const QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                .arg(i.unico ? QStringLiteral("UNIQUE ") : QString(), quoto(nome), quoto(registrata), campi.join(", "));
        if (!db.exec(sql, {}, errore))
            return false;
        stato.indici << nome;
    }
    return true;
}

// The first two rows of a table that a unique key without regard to case
// cannot hold both, as "a / b / c" each; nothing when there are none.
std::optional<QString> primiDoppioni(Database& db, const Tabella& t)
{
    const std::optional<QString> registrata = tabellaRegistrata(db, t.nome, nullptr);
    if (!registrata)
        return std::nullopt;
    for (const Indice& i : t.indici) {
        if (!i.unico)
            continue;
        QStringList campi, uguali;
        for (const char* c : i.campi) {
            const QString nome = quoto(QString::fromLatin1(c));
            campi << QStringLiteral("a.") + nome << QStringLiteral("b.") + nome;
            uguali << QStringLiteral("a.%1 = b.%1").arg(nome) + (testuale(t, c) ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2 a JOIN %2 b ON a.rowid < b.rowid AND %3 LIMIT 1")
                                   .arg(campi.join(", "), quoto(*registrata), uguali.join(" AND ")));
        if (!q.isActive() || !q.next())
            continue;
        QStringList primo, secondo;
        for (int k = 0; k < int(i.campi.size()); ++k) {
            primo << q.value(2 * k).toString().trimmed();
            secondo << q.value(2 * k + 1).toString().trimmed();
        }
        return QStringLiteral("\u201C%1\u201D, \u201C%2\u201D").arg(primo.join(" / "), secondo.join(" / "));
    }
    return std::nullopt;
}

void tolgoSolaLettura(const fs::path& file)
{
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
}

// Database moves but does not assign.
void assegno(std::optional<Database>& destinazione, std::optional<Database>&& sorgente)
{
    destinazione.reset();
    if (sorgente)
        destinazione.emplace(std::move(*sorgente));
}

// The bytes of the last file an open found whole and brought up to date, as
// that open left them. The readers of a page open the same file one after
// another: a file still the same byte for byte is not checked whole again,
// and any change, by whatever program, makes it be checked.
struct FileIntegro {
    fs::path file;
    QByteArray byte;
};

FileIntegro& ultimoIntegro()
{
    static FileIntegro f;
    return f;
}

// Reads the whole file into buffer, whose memory is kept from one call to the
// next: no new block the size of the file for every comparison.
bool leggoIn(const fs::path& file, QByteArray& buffer)
{
    const int fd = openRegularFile(file);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const qint64 n = f.size();
    if (n <= 0)
        return false;
    buffer.resize(qsizetype(n) + 1); // one more: a file grown since reads further
    const qint64 letti = f.read(buffer.data(), buffer.size());
    if (letti != n)
        return false;
    buffer.resize(qsizetype(n));
    return true;
}

bool giaIntegro(const fs::path& file)
{
    const FileIntegro& u = ultimoIntegro();
    if (u.byte.isEmpty() || u.file != file)
        return false;
    static QByteArray ora;
    return leggoIn(file, ora) && ora == u.byte;
}

void ricordoIntegro(const fs::path& file)
{
    FileIntegro& u = ultimoIntegro();
    u.file = file;
    if (!leggoIn(file, u.byte))
        u = {};
}

void dimenticoIntegro()
{
    ultimoIntegro() = {};
}

// Columns a reader cannot do without: a stored table lacking them is damage,
// not an older file, and no upgrade could give them their values.
struct ColonneRichieste {
    const char* tabella;
    std::span<const char* const> colonne;
};
constexpr const char* kColonneECU[] = {"CodiceDE", "Tipo"};
constexpr ColonneRichieste RichiesteCentraline[] = {{"ECU", kColonneECU}};

// The first missing table or "table.column"; empty when all are there.
QString primaMancante(Database& db, std::span<const ColonneRichieste> richieste)
{
    for (const ColonneRichieste& r : richieste) {
        const std::optional<QString> t = tabellaRegistrata(db, r.tabella, nullptr);
        if (!t)
            return QString::fromLatin1(r.tabella);
        const QStringList presenti = colonneRegistrate(db, *t);
        for (const char* c : r.colonne)
            if (!presenti.contains(QString::fromLatin1(c), Qt::CaseInsensitive))
                return *t + QLatin1Char('.') + QString::fromLatin1(c);
    }
    return {};
}

// The common open of the program's databases: folder, existence, one repair,
// the readers' columns, schema. handle is empty on return unless the file
// could be opened.
bool aproConSchema(std::optional<Database>& handle, const fs::path& cartella, const char* sottocartella,
                   const QString& nomeFile_, std::span<const Tabella> tabelle, QString* errore,
                   std::span<const ColonneRichieste> richieste = {}, const char* chiaveVuoto = "ERRORE_FILE_VUOTO")
{
    handle.reset();
    if (!isSafeFileName(nomeFile_)) {
        impostoErrore(errore, "ERRORE_APERTURA", fs::path(nomeFile_.toStdString()), QStringLiteral("unsafe file name"));
        return false;
    }
    const fs::path dir = resolveNoCase(cartella, {QString::fromLatin1(sottocartella)});
    createFolders(dir);
    const fs::path file = findEntryNoCase(dir, nomeFile_).value_or(dir / nomeFile_.toStdString());

    std::error_code ec;
    const bool esiste = fs::exists(file, ec);
    QString dettaglio;
    std::optional<Database> db;
    // A file of 0 bytes would open as a database without tables and be filled
    // with empty ones: what it held is lost, and the fitter is told so.
    if (esiste && FileDiZeroByte(file)) {
        impostoErrore(errore, chiaveVuoto, file, QStringLiteral("0 bytes"));
        return false;
    }
    if (esiste) {
        tolgoSolaLettura(file);
        EsitoRiparazione esito;
        switch (AproORiparo(file, db, &dettaglio, &esito, giaIntegro)) {
        case StatoApertura::Occupato:
            impostoErrore(errore, "ERRORE_OCCUPATO", file, dettaglio);
            return false;
        case StatoApertura::Danneggiato:
            impostoErrore(errore, "ERRORE_DANNEGGIATO", file, dettaglio);
            return false;
        case StatoApertura::Riparato: {
            const QString perdite = TestoPerditeRiparazione(file, esito);
            if (!perdite.isEmpty())
                MostroMessaggio(perdite, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
            break;
        }
        case StatoApertura::Aperto:
            break;
        }
        // Checked before the upgrade, which would write to a file that is refused.
        const QString mancante = primaMancante(*db, richieste);
        if (!mancante.isEmpty()) {
            db.reset();
            impostoErrore(errore, "ERRORE_STRUTTURA", file, mancante, mancante);
            return false;
        }
    } else {
        qInfo().noquote() << "database: creating empty" << nomeFile(file);
        assegno(db, Database::open(file, true, &dettaglio));
        if (!db || !db->isOpen()) {
            impostoErrore(errore, "ERRORE_APERTURA", file, dettaglio);
            return false;
        }
    }

    bool esito = AggiornoSchema(*db, tabelle, &dettaglio);
    const bool occupato = !esito && db->lastBusy();
    if (esito)
        ricordoIntegro(file);
    else
        dimenticoIntegro();
    if (!esito) {
        // Rows that a key added since cannot hold: the fitter is told which.
        std::optional<QString> doppioni;
        for (const Tabella& t : tabelle)
            if (!doppioni && !occupato)
                doppioni = primiDoppioni(*db, t);
        if (occupato)
            impostoErrore(errore, "ERRORE_OCCUPATO", file, dettaglio);
        else if (doppioni)
            impostoErrore(errore, "ERRORE_DOPPIONI", file, dettaglio, *doppioni);
        else
            impostoErrore(errore, "ERRORE_SCHEMA", file, dettaglio);
    }
    assegno(handle, std::move(db));
    return esito;
}

} // namespace

QString NomeIndiceSql(const char* tabella, const char* indice)
{
    return QString::fromLatin1(tabella) + '_' + QString::fromLatin1(indice);
}

bool AggiornoSchema(Database& db, std::span<const Tabella> tabelle, QString* errore)
{
    QString dettaglio;
    std::optional<SchemaRegistrato> registrato = leggoSchemaRegistrato(db, &dettaglio);
    for (const Tabella& t : tabelle) {
        if (!registrato || !aggiornoTabella(db, *registrato, t, &dettaglio)) {
            if (errore)
                *errore = QString::fromLatin1(t.nome) + ": " + dettaglio;
            return false;
        }
    }
    return true;
}

fs::path FileCopiaDanneggiato(const fs::path& file, int n)
{
    fs::path copia = file;
    copia.replace_extension(n <= 1 ? std::string(".REP") : "." + std::to_string(n) + ".REP");
    return copia;
}

namespace {
// The damaged file itself kept under the first free copy name. The repair only
// reads the original and puts the rebuilt file in its place, so the linked
// name keeps the damaged bytes without their being read and written again.
// Nothing when the file system cannot link.
std::optional<fs::path> collegoCopia(const fs::path& file)
{
    for (int n = 1; n < 10000; ++n) {
        const fs::path copia = FileCopiaDanneggiato(file, n);
        if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, copia.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return copia;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}
} // namespace

std::optional<fs::path> ConservoCopiaDanneggiato(const fs::path& file, QString* errore)
{
    std::optional<fs::path> copia = collegoCopia(file);
    if (copia)
        return copia;
    const std::optional<QByteArray> originale = readFileWhole(file, errore);
    if (!originale)
        return std::nullopt;
    return keepCopy(file, *originale, [&](int n) { return FileCopiaDanneggiato(file, n); }, errore);
}

bool RiparoDatabase(const fs::path& file, QString* errore, EsitoRiparazione* esito)
{
    // The damaged bytes are kept beside the file before the repair replaces it,
    // so that what the repair could not read is not lost.
    const std::optional<fs::path> copia = ConservoCopiaDanneggiato(file, errore);
    if (!copia)
        return false;
    std::vector<RepairLoss> perdite;
    if (!Database::repair(file, errore, &perdite)) {
        // Nothing was replaced: a copy of an untouched file only adds clutter.
        std::error_code ec;
        fs::remove(*copia, ec);
        return false;
    }
    if (esito)
        *esito = {*copia, std::move(perdite)};
    return true;
}

StatoApertura AproORiparo(const fs::path& file, std::optional<Database>& db, QString* dettaglio,
                          EsitoRiparazione* esito, bool (*giaIntegro)(const fs::path&))
{
    db.reset();
    bool occupato = false;
    assegno(db, Database::open(file, false, dettaglio, &occupato));
    if (occupato)
        return StatoApertura::Occupato;
    if (db && db->isOpen()) {
        // Asked after the open, which plays back a journal left beside the file.
        if (giaIntegro && giaIntegro(file))
            return StatoApertura::Aperto;
        switch (db->integrity()) {
        case Database::Integrity::Ok:
            return StatoApertura::Aperto;
        case Database::Integrity::Busy:
            db.reset();
            if (dettaglio)
                *dettaglio = QStringLiteral("locked during the check");
            return StatoApertura::Occupato;
        case Database::Integrity::Damaged:
            break;
        }
    }
    // One repair per open: a file the repair cannot mend is refused.
    db.reset();
    qWarning().noquote() << "database: repairing" << nomeFile(file) << (dettaglio ? *dettaglio : QString());
    if (!RiparoDatabase(file, dettaglio, esito))
        return StatoApertura::Danneggiato;
    // The repair checked the rebuilt copy whole before it took its place:
    // checking the same bytes again would only repeat it.
    assegno(db, Database::open(file, false, dettaglio, &occupato));
    if (occupato)
        return StatoApertura::Occupato;
    if (!db || !db->isOpen()) {
        db.reset();
        return StatoApertura::Danneggiato;
    }
    return StatoApertura::Riparato;
}

void SegnaloDatabase(const QString& testo)
{
    auto mostro = [testo] {
        MostroMessaggio(testo, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    };
    if (EventLoop* loop = servizi().loop)
        loop->post(mostro);
    else
        mostro();
}

QString TestoDatabaseOccupato(const fs::path& file)
{
    return conFile(testo("ERRORE_OCCUPATO"), nomeFile(file));
}

QString TestoDatabaseDanneggiato(const fs::path& file)
{
    return conFile(testo("ERRORE_DANNEGGIATO"), nomeFile(file));
}

QString TestoPerditeRiparazione(const fs::path& file, const EsitoRiparazione& esito)
{
    if (esito.perdite.empty())
        return {};
    qint64 totale = 0;
    QStringList tabelle;
    for (const RepairLoss& p : esito.perdite) {
        totale += p.found - p.kept;
        tabelle << QStringLiteral("%1 %2").arg(p.table).arg(p.found - p.kept);
    }
    const QString t = testo("RIPARATO_CON_PERDITE")
                          .arg(QString::number(totale), tabelle.join(QStringLiteral(", ")), nomeFile(esito.copia));
    return conFile(t, nomeFile(file));
}

bool FileDiZeroByte(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 && !ec;
}

QString TestoFileVuoto(const fs::path& file)
{
    return conFile(testo("ERRORE_FILE_VUOTO"), nomeFile(file));
}

QString TestoTabellaMancante(const fs::path& file, const QString& tabella)
{
    return conFile(testo("ERRORE_TABELLA_MANCANTE").arg(tabella), nomeFile(file));
}

QString TestoColonnaMancante(const fs::path& file, const QString& tabella, const QString& colonna)
{
    return conFile(testo("ERRORE_COLONNA_MANCANTE").arg(tabella, colonna), nomeFile(file));
}

QString TestoValoreIllegibile(const fs::path& file, const QString& tabella, const QString& riga, const QString& colonna,
                              const QVariant& valore, ValoreAtteso atteso)
{
    QString come;
    if (valore.isNull())
        come = testo("VALORE_NULLO");
    else
        come = testo(atteso == ValoreAtteso::Numero ? "VALORE_NON_NUMERO" : "VALORE_NON_TESTO")
                   .arg(valore.typeId() == QMetaType::QByteArray
                            ? QStringLiteral("x'%1'").arg(QString::fromLatin1(valore.toByteArray().left(20).toHex().toUpper()))
                            : valore.toString().left(40));
    return conFile(testo("ERRORE_VALORE").arg(tabella, riga, colonna, come), nomeFile(file));
}

namespace {

// The guards holding the sensor database open, and what the open connection was asked for.
struct SensoriTenuti {
    int guardie = 0;
    fs::path cartella;
    QString nomeFile;
};

SensoriTenuti& sensoriTenuti()
{
    static SensoriTenuti t;
    return t;
}

} // namespace

bool AproDatabaseSensori(const fs::path& cartella, const QString& nomeFile, QString* errore)
{
    SensoriTenuti& t = sensoriTenuti();
    if (t.guardie > 0 && DatabaseSensori && t.cartella == cartella && t.nomeFile == nomeFile)
        return true;
    const bool aperto = aproConSchema(DatabaseSensori, cartella, "SENSORI", nomeFile, TabelleDatabaseSensori, errore);
    t.cartella = cartella;
    t.nomeFile = nomeFile;
    return aperto;
}

void ChiudoDatabaseSensori()
{
    if (sensoriTenuti().guardie == 0)
        DatabaseSensori.reset();
}

TengoDatabaseSensori::TengoDatabaseSensori() { ++sensoriTenuti().guardie; }

TengoDatabaseSensori::~TengoDatabaseSensori()
{
    if (--sensoriTenuti().guardie == 0)
        DatabaseSensori.reset();
}

bool PreparoTabelleCentraline(const fs::path& cartella, const QString& nomeFile, QString* errore)
{
    return aproConSchema(DatabaseCentraline, cartella, "SENSORI", nomeFile, TabelleCentraline, errore,
                         RichiesteCentraline);
}

void ChiudoTabelleCentraline()
{
    DatabaseCentraline.reset();
}

bool AproArchivioAcquisizioni(const fs::path& cartella, const QString& nomeFile, QString* errore)
{
    return aproConSchema(ArchivioAcquisizioni, cartella, "ARCHIVI", nomeFile, TabelleArchivioAcquisizioni, errore, {},
                         "ERRORE_ARCHIVIO_VUOTO");
}

void ChiudoArchivioAcquisizioni()
{
    ArchivioAcquisizioni.reset();
}

bool RigaDatabase::haCampo(const QString& nome) const
{
    return nomi.contains(nome, Qt::CaseInsensitive);
}

QVariant RigaDatabase::valore(const QString& nome) const
{
    for (qsizetype i = 0; i < nomi.size(); ++i)
        if (nomi[i].compare(nome, Qt::CaseInsensitive) == 0)
            return valori.value(i);
    return {};
}

RigaDatabase RigaDaRecord(const QSqlRecord& r)
{
    RigaDatabase riga;
    for (int i = 0; i < r.count(); ++i) {
        riga.nomi << r.fieldName(i);
        riga.valori << r.value(i);
    }
    return riga;
}

namespace {
std::optional<RigaDatabase> rigaPerCodice(Database& db, const char* tabella, const QString& codiceDE)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1 WHERE CodiceDE = ? COLLATE NOCASE").arg(QString::fromLatin1(tabella)),
                           {codiceDE});
    if (!q.next())
        return std::nullopt;
    return RigaDaRecord(q.record());
}
} // namespace

DatiTipoCentralina LeggoDatiTipoCentralina(const QString& codiceDE)
{
    DatiTipoCentralina dati;
    if (!DatabaseCentraline || !DatabaseCentraline->isOpen())
        return dati;
    dati.file = fs::path(QFile::encodeName(DatabaseCentraline->handle().databaseName()).toStdString());
    dati.ecu = rigaPerCodice(*DatabaseCentraline, "ECU", codiceDE);
    dati.proceduraGuidata = rigaPerCodice(*DatabaseCentraline, "AIDED_PROCEDURE", codiceDE);
    if (!dati.ecu) {
        QString dettaglio;
        QSqlQuery q = DatabaseCentraline->query(QStringLiteral("SELECT count(*) FROM ECU"), {}, &dettaglio);
        const QString file = DatabaseCentraline->handle().databaseName();
        if (!q.next())
            dati.errore = conFile(testo("ERRORE_DANNEGGIATO"), file);
        else if (q.value(0).toLongLong() == 0)
            dati.errore = conFile(testo("ERRORE_NESSUNA_CENTRALINA"), file);
    }
    return dati;
}

} // namespace gasecu
