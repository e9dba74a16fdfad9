/*
 * Keeps the table of what is known per PID, filled from the EOBD database and from the support
 * bitmap the ECU sends. A start calls PreparoTabellaPID, which resets the table and notes which
 * database to read; AssicuroTabellaPID reads it later through LeggoRighePID, while
 * InizializzoTabellaPID resets and reads at once. AproDatabaseEOBD works underneath: it opens the
 * file, has it repaired or makes it again, and brings its schema up to date. LeggoPIDSupportati
 * joins the bitmap with the Gestito flags, so it has any pending rows loaded first.
 */
#include "obd/pid_table.h"

#include "obd/channels.h"
#include "platform/files.h"
#include "platform/services.h"
#include "shell/host.h"
#include "shell/language.h"
#include "sensordb/schema.h"
#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "shell/program.h"

#include <QDebug>
#include <QFile>
#include <QSqlQuery>

#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

constexpr ColonnaTabella CampiSERVICE01[] = {
    {"PID", TipoColonna::Byte, 0},       {"PID_Hex", TipoColonna::Testo, 2}, {"Descrizione", TipoColonna::Testo, 50},
    {"Gestito", TipoColonna::SiNo, 0},   {"VerSWMinima", TipoColonna::Intero, 0}, {"ReqDefault", TipoColonna::SiNo, 0},
};
constexpr const char* CampiIndicePID[] = {"PID"};
constexpr Indice IndiciSERVICE01[] = {{"PID", CampiIndicePID, true, true}};
constexpr Tabella TabellaSERVICE01[] = {{"SERVICE01", CampiSERVICE01, IndiciSERVICE01}};

fs::path FileEOBD(const fs::path& cartella, const QString& nomeFile)
{
    const fs::path dir = resolveNoCase(cartella, {QStringLiteral("SENSORI")});
    // Without a matching entry the path falls back to the name as given, which is where a new file
    // is then created.
    return findEntryNoCase(dir, nomeFile).value_or(dir / nomeFile.toStdString());
}

// A whole number stored in a cell: nothing for NULL, a text that is no
// number or a number with decimals.
std::optional<int> InteroCella(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The cell goes through double, so 3.0 and the text "3" both give 3 while 3.5 gives nothing.
    // The bound of 1e9 keeps the cast to int within range.
    if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e9)
        return std::nullopt;
    return int(d);
}

// Replaces a by destroying it and building it anew from b, so Database needs a move constructor
// but no move assignment.
void assegno(std::optional<Database>& a, std::optional<Database>&& b)
{
    a.reset();
    if (b)
        a.emplace(std::move(*b));
}

} // namespace

const std::span<const Tabella> TabelleEOBD{TabellaSERVICE01};

bool BitPIDSupportato(const Bytes& r, int pid)
{
    if (!PIDInTabella(pid))
        return false;
    // Positions count from 1. PID 0x0C (12) gives 6 + 11 / 8 = 7, hence r[6], and bit 7 - 11 % 8 =
    // 4.
    const std::size_t posizione = 6 + std::size_t(pid - 1) / 8;
    if (posizione > r.size())
        return false;
    return (r[posizione - 1] >> (7 - (pid - 1) % 8)) & 1;
}

std::optional<Database> AproDatabaseEOBD(const fs::path& cartella, const QString& nomeFile, QString* errore,
                                         QString* danno)
{
    // A refused name ends here, before a folder is created or a path is built from it; errore is
    // filled, danno is not.
    if (!isSafeFileName(nomeFile)) {
        if (errore)
            *errore = QStringLiteral("unsafe file name ") + nomeFile;
        return std::nullopt;
    }
    createFolders(resolveNoCase(cartella, {QStringLiteral("SENSORI")}));
    const fs::path file = FileEOBD(cartella, nomeFile);
    const auto dannoFile = [&] {
        if (danno)
            *danno = LeggoTestoLingua(SezioneLinguaDatabase, QStringLiteral("ERRORE_EOBD")) + QLatin1Char('\n') +
                     QFile::decodeName(QByteArray::fromStdString(file.native()));
    };
    std::error_code ec;
    std::optional<Database> db;
    // A file of 0 bytes, or one without its table, would be made into an empty
    // database without a word: its bytes are kept first and the fitter is told.
    std::optional<fs::path> rifatto;
    // Set once the old bytes are kept and the file is to be made from nothing; rifatto holds the
    // path of the copy for the closing message.
    bool rifaccio = false;
    if (FileDiZeroByte(file)) {
        rifatto = ConservoCopiaDanneggiato(file, errore);
        if (!rifatto) {
            dannoFile();
            return std::nullopt;
        }
        rifaccio = true;
    }
    if (!rifaccio && fs::exists(file, ec)) {
        // Repair and schema update both write to the file, so the owner's write permission is
        // added first; a failure here does not stop the opening.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
        EsitoRiparazione esito;
        switch (AproORiparo(file, db, errore, &esito)) {
        case StatoApertura::Occupato:
            // Whole but held by another program: nothing to repair.
            if (danno)
                *danno = TestoDatabaseOccupato(file);
            return std::nullopt;
        case StatoApertura::Danneggiato:
            dannoFile();
            return std::nullopt;
        case StatoApertura::Riparato: {
            // Rebuilt: what it lost, or that it came back without a row of its table.
            const QString perdite = TestoPerditeRiparazione(file, esito);
            // Listed losses take precedence. Without them the rows are counted, and an empty table
            // is told as damage although the opening goes on.
            if (!perdite.isEmpty() && danno)
                *danno = perdite;
            else if (QSqlQuery q = db->query(QStringLiteral("SELECT COUNT(*) FROM SERVICE01")); !q.next() || q.value(0).toInt() == 0)
                dannoFile();
            break;
        }
        case StatoApertura::Aperto:
            // SQLite ignores case in table names, so the search does too: a table spelled
            // service01 counts as present.
            if (!db->query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'SERVICE01' COLLATE NOCASE")).next()) {
                // The connection is closed before the file is copied and removed; the empty db
                // also leads to the creation of a new database below.
                db.reset();
                rifatto = ConservoCopiaDanneggiato(file, errore);
                if (!rifatto) {
                    dannoFile();
                    return std::nullopt;
                }
                rifaccio = true;
            } else if (QSqlQuery q = db->query(QStringLiteral("SELECT COUNT(*) FROM SERVICE01")); q.next() && q.value(0).toInt() == 0) {
                dannoFile();
            }
            break;
        }
    }
    if (rifaccio) {
        // The copy may be the same file under a second name: the file made
        // again is a new one, never the kept bytes changed in place.
        fs::remove(file, ec);
        // If the old file is still there, opening it would write into bytes that may be shared
        // with the kept copy, so the opening is given up.
        if (fs::exists(file, ec))
            return std::nullopt;
    }
    // db is still empty in two cases: the file did not exist, or it was removed just above.
    if (!db) {
        assegno(db, Database::open(file, true, errore));
        if (!db || !db->isOpen())
            return std::nullopt;
    }
    if (!AggiornoSchema(*db, TabelleEOBD, errore))
        return std::nullopt;
    // Told only now, with the new database open and its schema in place, so the text does not
    // announce a file that could not be made.
    if (rifatto && danno)
        *danno = LeggoTestoLingua(SezioneLinguaDatabase, QStringLiteral("ERRORE_EOBD_RIFATTO"))
                     .arg(QFile::decodeName(QByteArray::fromStdString(rifatto->native())))
                 + QLatin1Char('\n') + QFile::decodeName(QByteArray::fromStdString(file.native()));
    return db;
}

namespace {

struct SorgentePID {
    fs::path cartella;
    QString nomeFile;
};
// The database whose rows the table still lacks.
std::optional<SorgentePID> DaLeggere;
// Why the database gave no handled PID, as last told.
QString DannoEOBD;

void AzzeroTabellaPID()
{
    DannoEOBD.clear();
    // The fill wipes CanaleOBD along with the flags, so the fixed channels have to be written
    // after it.
    TabellaPID.fill(RecordPID{});
    for (const auto& a : AssegnazioniFissePID)
        TabellaPID[a.pid].CanaleOBD = a.canale;
    AzzeroCanaliOBD();
}

// Loads Gestito and ReqDefault of the PIDs that have a row; the others keep their reset values. A
// damaged row is told but does not make the result false: only a failed opening or query does.
bool LeggoRighePID(const fs::path& cartella, const QString& nomeFile)
{
    QString errore, danno;
    std::optional<Database> db = AproDatabaseEOBD(cartella, nomeFile, &errore, &danno);
    // Kept before the outcome is checked, so DannoDatabaseEOBD has the text whether or not the
    // database opened.
    DannoEOBD = danno;
    if (!danno.isEmpty())
        SegnaloDatabase(danno);
    if (!db) {
        qWarning().noquote() << "EOBD database:" << errore;
        return false;
    }
    QSqlQuery q = db->query(QStringLiteral("SELECT PID, PID_Hex, Gestito, ReqDefault FROM SERVICE01 ORDER BY PID"), {},
                            &errore);
    if (!q.isActive()) {
        qWarning().noquote() << "EOBD database:" << errore;
        return false;
    }
    // A damaged row is told (the first one met), and never takes its PID out
    // of the ECU's list: an unreadable flag counts as set, an unreadable PID
    // is taken from its hexadecimal text when that still reads.
    QString rigaDanneggiata;
    const auto dico = [&](const QString& riga, const char* colonna, const QVariant& v) {
        if (rigaDanneggiata.isEmpty())
            rigaDanneggiata = TestoValoreIllegibile(FileEOBD(cartella, nomeFile), QStringLiteral("SERVICE01"), riga,
                                                    QString::fromLatin1(colonna), v, ValoreAtteso::Numero);
    };
    while (q.next()) {
        std::optional<int> pid = InteroCella(q.value(0));
        if (!pid) {
            const QString esadecimale = q.value(1).toString().trimmed();
            dico(QStringLiteral("PID_Hex = ") + (q.value(1).isNull() ? QStringLiteral("NULL") : esadecimale), "PID",
                 q.value(0));
            bool ok = false;
            const int daTesto = esadecimale.toInt(&ok, 16);
            // One or two hexadecimal characters are accepted: "0C" gives 12, while an empty text
            // or "10C" leaves pid unset and the row is skipped.
            if (ok && !esadecimale.isEmpty() && esadecimale.size() <= 2)
                pid = daTesto;
        }
        if (!pid || !PIDInTabella(*pid))
            continue;
        const QString riga = QStringLiteral("PID = %1").arg(*pid);
        const auto bandierina = [&](int colonna, const char* nome) -> std::int16_t {
            const std::optional<int> v = InteroCella(q.value(colonna));
            if (!v) {
                dico(riga, nome, q.value(colonna));
                return -1;
            }
            // Non-zero numbers are all stored as -1, so 1 and -1 in the cell mean the same.
            return *v != 0 ? -1 : 0;
        };
        auto& r = TabellaPID[std::size_t(*pid)];
        r.Gestito = bandierina(2, "Gestito");
        r.ReqDefault = bandierina(3, "ReqDefault");
        // Support comes from the ECU's bitmap, not from the database, so it stays clear until
        // LeggoPIDSupportati runs.
        r.Supportato = 0;
    }
    if (!rigaDanneggiata.isEmpty())
        SegnaloDatabase(rigaDanneggiata);
    return true;
}

} // namespace

const QString& DannoDatabaseEOBD()
{
    return DannoEOBD;
}

bool InizializzoTabellaPID(const fs::path& cartella, const QString& nomeFile)
{
    // Drops a read left pending by PreparoTabellaPID; otherwise a later AssicuroTabellaPID would
    // load that source over the rows read here.
    DaLeggere.reset();
    AzzeroTabellaPID();
    return LeggoRighePID(cartella, nomeFile);
}

void PreparoTabellaPID()
{
    AzzeroTabellaPID();
    DaLeggere = SorgentePID{CartellaProgramma, NomiFileEdizione.NomeDatabaseEOBD};
}

bool AssicuroTabellaPID()
{
    if (!DaLeggere)
        return true;
    // The pending source is cleared before the read, so the database is tried once: after a
    // failure, later calls return true and work with the table as it stands until
    // PreparoTabellaPID runs again.
    const SorgentePID s = *std::exchange(DaLeggere, std::nullopt);
    return LeggoRighePID(s.cartella, s.nomeFile);
}

void LeggoPIDSupportati(const Bytes& r)
{
    // Without the rows Gestito would still hold its reset value, and no PID would come out as
    // supported.
    AssicuroTabellaPID();
    for (auto& p : TabellaPID)
        p.Supportato = 0;
    AzzeroCanaliOBD();
    for (int pid = 1; pid <= PIDMassimo; ++pid)
        TabellaPID[std::size_t(pid)].Supportato = BitPIDSupportato(r, pid) ? TabellaPID[std::size_t(pid)].Gestito : 0;
}

} // namespace gasecu
