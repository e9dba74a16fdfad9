#include "platform/database.h"

#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"

#include <QAtomicInteger>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

QString connectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("gasecu_db_%1").arg(counter.fetchAndAddRelaxed(1));
}

QString qpath(const fs::path& p)
{
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Identifiers cannot be bound; names read from the file's own schema are
// quoted so that no name can change what the statement does.
QString quoteIdent(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool fsyncFile(const fs::path& p)
{
    if (!writesSynced())
        return true;
    const int fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = syncOpen(fd);
    ::close(fd);
    return ok;
}

// SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
bool busyError(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xFF) == 5 || (code & 0xFF) == 6);
}

void removeWithSidecars(const fs::path& p)
{
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(fs::path(p.native() + suffix), ec);
}

// The most rows a damaged table still shows: the table's own pages and each
// of its indexes are counted apart, since either may be the damaged part. All
// counts go in one statement; when one of them cannot be read, each is taken
// alone and the unreadable ones are left out.
qint64 rowsStillCounted(QSqlDatabase& db, const QString& table, const QStringList& indexes, qint64 read)
{
    QStringList clauses{QStringLiteral("NOT INDEXED")};
    for (const QString& n : indexes)
        clauses << QStringLiteral("INDEXED BY ") + quoteIdent(n);
    QStringList counts;
    for (const QString& c : clauses)
        counts << QStringLiteral("(SELECT count(*) FROM %1 %2)").arg(quoteIdent(table), c);
    qint64 most = read;
    QSqlQuery all(db);
    all.setForwardOnly(true);
    if (all.exec(QStringLiteral("SELECT ") + counts.join(QLatin1Char(','))) && all.next()) {
        for (int i = 0; i < counts.size(); ++i)
            most = std::max(most, all.value(i).toLongLong());
        return most;
    }
    all.finish();
    for (const QString& c : counts) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT ") + c) && q.next())
            most = std::max(most, q.value(0).toLongLong());
    }
    return most;
}

} // namespace

Database::Database(Database&& other) noexcept
    : db_(std::move(other.db_)), name_(std::move(other.name_)), lastBusy_(other.lastBusy_)
{
    other.db_ = QSqlDatabase();
    other.name_.clear();
}

Database::~Database()
{
    close();
}

std::optional<Database> Database::open(const fs::path& file, bool create, QString* error, bool* busy)
{
    return openWith(file, create, QString(), error, busy);
}

std::optional<Database> Database::openWith(const fs::path& file, bool create, const QString& options, QString* error,
                                           bool* busy)
{
    if (busy)
        *busy = false;
    std::error_code ec;
    if (!create && !fs::is_regular_file(file, ec)) {
        setError(error, qpath(file) + QStringLiteral(": no such database file"));
        return std::nullopt;
    }
    Database d;
    d.name_ = connectionName();
    d.db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d.name_);
    d.db_.setDatabaseName(qpath(file));
    const QString wait = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs);
    d.db_.setConnectOptions(options.isEmpty() ? wait : options + QLatin1Char(';') + wait);
    if (!d.db_.open()) {
        setError(error, d.db_.lastError().text());
        return std::nullopt;
    }
    // SQLite opens anything lazily; read the schema now so that a file that is
    // not a database is refused here and not half-way through a page.
    QString why;
    QSqlQuery probe = d.query(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &why);
    if (!probe.isActive()) {
        setError(error, qpath(file) + QStringLiteral(": ") + why);
        if (busy)
            *busy = d.lastBusy_;
        return std::nullopt;
    }
    if (!writesSynced())
        d.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    return d;
}

void Database::close()
{
    if (name_.isEmpty())
        return;
    if (db_.isValid())
        db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

bool Database::isOpen() const
{
    return !name_.isEmpty() && db_.isOpen();
}

QSqlQuery Database::query(const QString& sql, const QVariantList& values, QString* error)
{
    QSqlQuery q(db_);
    // Rows are read in order and once; otherwise Qt makes room for 128 rows of
    // every column on each query.
    q.setForwardOnly(true);
    lastBusy_ = false;
    if (!q.prepare(sql)) {
        setError(error, q.lastError().text());
        lastBusy_ = busyError(q.lastError());
        return q;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        setError(error, q.lastError().text());
        lastBusy_ = busyError(q.lastError());
    }
    return q;
}

bool Database::exec(const QString& sql, const QVariantList& values, QString* error)
{
    return query(sql, values, error).isActive();
}

Database::Integrity Database::integrity()
{
    QSqlQuery q = query(QStringLiteral("PRAGMA integrity_check"));
    if (!q.isActive())
        return lastBusy_ ? Integrity::Busy : Integrity::Damaged;
    if (!q.next())
        return busyError(q.lastError()) ? Integrity::Busy : Integrity::Damaged;
    return q.value(0).toString() == QLatin1String("ok") && !q.next() ? Integrity::Ok : Integrity::Damaged;
}

bool Database::repair(const fs::path& file, QString* error, std::vector<RepairLoss>* losses)
{
    if (losses)
        losses->clear();
    std::vector<RepairLoss> lost;
    QString why;
    std::vector<std::pair<QString, QString>> tables; // name, CREATE statement
    QStringList extras;                              // indexes, views, triggers
    QHash<QString, QStringList> indexesOf;           // every index of a table, its own too
    // One read-only connection to the original serves the whole repair: its
    // schema is parsed once, not again for every attempt.
    auto src = openWith(file, false, QStringLiteral("QSQLITE_OPEN_READONLY"), &why);
    if (!src) {
        setError(error, why);
        return false;
    }
    {
        QSqlQuery q = src->query(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                                "ORDER BY CASE type WHEN 'table' THEN 0 ELSE 1 END, rowid"),
                                 {}, &why);
        if (!q.isActive()) {
            setError(error, qpath(file) + QStringLiteral(": ") + why);
            return false;
        }
        while (q.next()) {
            const QString type = q.value(0).toString();
            const QString name = q.value(1).toString();
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue; // sqlite's own tables come back by themselves
            if (type == QLatin1String("table"))
                tables.emplace_back(name, q.value(2).toString());
            else
                extras << q.value(2).toString();
        }
        QSqlQuery idx = src->query(QStringLiteral("SELECT tbl_name, name FROM sqlite_master WHERE type = 'index'"));
        while (idx.next())
            indexesOf[idx.value(0).toString()] << idx.value(1).toString();
    }

    // The rebuilt copy goes beside the original, so the final rename stays on one disk.
    std::string tmpl = repairTemplate(file.parent_path(), file);
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) {
        setError(error, qpath(file) + QStringLiteral(": cannot create the repaired copy"));
        return false;
    }
    // mkstemp makes the file private; the rebuilt file is the same file to its users.
    struct stat original {};
    if (::stat(file.c_str(), &original) == 0)
        ::fchmod(fd, original.st_mode & 07777);
    ::close(fd);
    const fs::path tmp(buf.data());
    auto fail = [&](const QString& text) {
        setError(error, text);
        removeWithSidecars(tmp);
        return false;
    };

    // First every table whole, each copied by SQLite itself in one statement
    // from the original attached read-only: the file's rows exactly, and fast.
    // A table that does not read whole ends that attempt, and the copy starts
    // again row by row, keeping what reads before the damage.
    enum class Copia { Fatta, Fallita, NonIntera };
    auto copio = [&](bool intere) -> Copia {
        lost.clear();
        auto dst = openWith(tmp, true, intere ? QStringLiteral("QSQLITE_OPEN_URI") : QString(), &why);
        if (!dst)
            return fail(why), Copia::Fallita;
        if (intere
            && !dst->exec(QStringLiteral("ATTACH DATABASE ? AS gasecu_originale"),
                          {QUrl::fromLocalFile(qpath(file)).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro")}))
            return Copia::NonIntera;
        if (!dst->exec(QStringLiteral("BEGIN"), {}, &why))
            return fail(why), Copia::Fallita;
        for (const auto& table : tables) {
            const QString& name = table.first;
            const QString& create = table.second;
            if (!dst->exec(create, {}, &why))
                return fail(name + QStringLiteral(": ") + why), Copia::Fallita;
            qint64 copied = 0;
            // Counted after the copy: the read may stop at a damaged page.
            auto noteLoss = [&] {
                const qint64 found = rowsStillCounted(src->handle(), name, indexesOf.value(name), copied);
                if (found > copied)
                    lost.push_back({name, found, copied});
            };
            if (intere) {
                QSqlQuery whole(dst->handle());
                if (!whole.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM gasecu_originale.%1").arg(quoteIdent(name))))
                    return Copia::NonIntera;
                copied = whole.numRowsAffected();
                noteLoss();
                continue;
            }
            QSqlQuery rows(src->handle());
            rows.setForwardOnly(true);
            if (!rows.exec(QStringLiteral("SELECT * FROM ") + quoteIdent(name))) {
                noteLoss();
                continue; // the table's pages are gone: keep its empty shell
            }
            QSqlQuery ins(dst->handle());
            bool prepared = false;
            int columns = 0;
            // Rows come until the first unreadable page; what was read is kept.
            while (rows.next()) {
                if (!prepared) {
                    const QSqlRecord rec = rows.record();
                    QStringList cols, marks;
                    for (int i = 0; i < rec.count(); ++i) {
                        cols << quoteIdent(rec.fieldName(i));
                        marks << QStringLiteral("?");
                    }
                    if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(quoteIdent(name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                        return fail(name + QStringLiteral(": ") + ins.lastError().text()), Copia::Fallita;
                    prepared = true;
                    columns = rec.count();
                }
                for (int i = 0; i < columns; ++i)
                    ins.bindValue(i, rows.value(i));
                if (!ins.exec())
                    return fail(name + QStringLiteral(": ") + ins.lastError().text()), Copia::Fallita;
                ++copied;
            }
            rows.finish();
            noteLoss();
        }
        // An index that no longer fits the rows (a damaged unique key) is left
        // out; whoever opens the database adds its missing indexes.
        for (const QString& sql : extras)
            dst->exec(sql);
        if (!dst->exec(QStringLiteral("COMMIT"), {}, &why))
            return fail(why), Copia::Fallita;
        if (intere)
            dst->exec(QStringLiteral("DETACH DATABASE gasecu_originale"));
        if (!dst->integrityOk())
            return fail(qpath(file) + QStringLiteral(": the repaired copy does not check")), Copia::Fallita;
        return Copia::Fatta;
    };
    Copia esito = copio(true);
    if (esito == Copia::NonIntera) {
        // The attempt's rows go; the file stays, with the original's permissions.
        std::error_code ec;
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            fs::remove(fs::path(tmp.native() + suffix), ec);
        fs::resize_file(tmp, 0, ec);
        if (ec)
            return fail(qpath(tmp) + QStringLiteral(": cannot be emptied"));
        esito = copio(false);
    }
    src.reset();
    if (esito != Copia::Fatta)
        return false;
    if (!fsyncFile(tmp))
        return fail(qpath(tmp) + QStringLiteral(": cannot be written to disk"));
    if (std::rename(tmp.c_str(), file.c_str()) != 0)
        return fail(qpath(file) + QStringLiteral(": cannot be replaced"));
    // A journal of the damaged file must not be played into the new one.
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        fs::remove(fs::path(file.native() + suffix), ec);
    if (losses)
        *losses = std::move(lost);
    return true;
}

bool Database::compact(const fs::path& file, QString* error)
{
    auto db = open(file, false, error);
    if (!db)
        return false;
    return db->exec(QStringLiteral("VACUUM"), {}, error);
}

} // namespace gasecu
