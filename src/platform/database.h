#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <filesystem>
#include <optional>
#include <vector>

namespace gasecu {

// A table whose rows a repair could not all carry over: how many the damaged
// file still counted and how many the rebuilt file holds.
struct RepairLoss {
    QString table;
    qint64 found = 0;
    qint64 kept = 0;
};

// One SQLite file opened for one use, with a connection name of its own, and
// closed when the object goes. Values are always bound, never pasted into SQL.
class Database {
public:
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept;
    ~Database();

    // create: make the file when missing; otherwise a missing file is an error.
    // A file another connection holds locked is waited for briefly (BusyWaitMs);
    // busy is then set, so that a locked file is not taken for a damaged one.
    static std::optional<Database> open(const std::filesystem::path& file, bool create, QString* error = nullptr,
                                        bool* busy = nullptr);
    void close();
    bool isOpen() const;

    QSqlDatabase& handle() { return db_; }
    // Prepares sql, binds values in order, runs it. On failure the query is
    // inactive and error says why. The query reads forward only (next()).
    QSqlQuery query(const QString& sql, const QVariantList& values = {}, QString* error = nullptr);
    bool exec(const QString& sql, const QVariantList& values = {}, QString* error = nullptr);

    enum class Integrity { Ok, Damaged, Busy };
    Integrity integrity();
    bool integrityOk() { return integrity() == Integrity::Ok; }
    // The last query or exec failed because another connection held the file.
    bool lastBusy() const { return lastBusy_; }

    // How long a locked file is waited for before it is reported busy.
    static constexpr int BusyWaitMs = 2000;

    // Rebuilds a damaged file into a temporary file beside it (every table's
    // schema and the rows that can still be read, then indexes, views and
    // triggers), checks it and replaces the original only when all of that
    // succeeded; the original bytes survive otherwise. A file that is not a
    // database is refused and left as it was. The rebuilt file keeps the
    // original's permissions; losses lists the tables that lost rows.
    static bool repair(const std::filesystem::path& file, QString* error = nullptr,
                       std::vector<RepairLoss>* losses = nullptr);
    // VACUUM.
    static bool compact(const std::filesystem::path& file, QString* error = nullptr);

private:
    Database() = default;
    static std::optional<Database> openWith(const std::filesystem::path& file, bool create, const QString& options,
                                            QString* error, bool* busy = nullptr);
    QSqlDatabase db_;
    QString name_;
    bool lastBusy_ = false;
};

} // namespace gasecu
