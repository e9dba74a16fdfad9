#pragma once
#include "platform/database.h"
#include "sensordb/schema.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace gasecu {

// The one shared connection to the sensor database; empty when closed. Readers
// use it only after AproDatabaseSensori returned true, and always end with
// ChiudoDatabaseSensori.
inline std::optional<Database> DatabaseSensori;
// The second connection, for the ECU-type lookup only.
inline std::optional<Database> DatabaseCentraline;
// The acquisition archive connection of the pages that store and browse cards.
inline std::optional<Database> ArchivioAcquisizioni;

// Opens folder/SENSORI/fileName (created with every table when missing),
// adds the tables and indexes it lacks and repairs a damaged file once. False,
// with a language text naming the file in errore, when it cannot be used; the
// handle is then empty. A repair that lost rows is told to the user at once.
bool AproDatabaseSensori(const std::filesystem::path& cartella, const QString& nomeFile, QString* errore = nullptr);
void ChiudoDatabaseSensori();
// Holds the sensor database open over work made of many lookups (a page's
// load), each of which opens and closes it: inside it, an open of the same
// file finds the connection there and a close leaves it, and the last guard
// to end closes it. Each open checks and upgrades the whole file: once for
// the work, not once a lookup.
class TengoDatabaseSensori {
public:
    TengoDatabaseSensori();
    ~TengoDatabaseSensori();
    TengoDatabaseSensori(const TengoDatabaseSensori&) = delete;
    TengoDatabaseSensori& operator=(const TengoDatabaseSensori&) = delete;
};

// The same for the tables ECU and AIDED_PROCEDURE only, on DatabaseCentraline.
// An existing file whose table ECU or its columns CodiceDE and Tipo are missing
// is refused as damaged and left as it was.
bool PreparoTabelleCentraline(const std::filesystem::path& cartella, const QString& nomeFile, QString* errore = nullptr);
void ChiudoTabelleCentraline();

// folder/ARCHIVI/fileName with its table DATI, on ArchivioAcquisizioni.
bool AproArchivioAcquisizioni(const std::filesystem::path& cartella, const QString& nomeFile, QString* errore = nullptr);
void ChiudoArchivioAcquisizioni();

// What a repair kept and lost.
struct EsitoRiparazione {
    std::filesystem::path copia;    // the damaged original's bytes
    std::vector<RepairLoss> perdite; // tables that lost rows
};
// Rebuilds a damaged database file; the original stays untouched unless the
// rebuild succeeded, and its bytes are kept first in a copy of their own.
bool RiparoDatabase(const std::filesystem::path& file, QString* errore = nullptr, EsitoRiparazione* esito = nullptr);
// The n-th copy of a damaged original (n from 1): the file name with the
// extension ".REP", then ".2.REP", ".3.REP" ... A copy is never overwritten.
std::filesystem::path FileCopiaDanneggiato(const std::filesystem::path& file, int n = 1);
// How an existing database file was opened by AproORiparo.
enum class StatoApertura { Aperto, Riparato, Occupato, Danneggiato };
// Opens an existing file, repairing it once (RiparoDatabase) when it does not
// check whole. A file another program holds locked is waited for briefly and
// then reported busy: it is neither checked nor repaired. giaIntegro, when
// given, is asked after the open whether the file is already known whole.
// db is empty unless the result is Aperto or Riparato; dettaglio says why.
StatoApertura AproORiparo(const std::filesystem::path& file, std::optional<Database>& db, QString* dettaglio,
                          EsitoRiparazione* esito, bool (*giaIntegro)(const std::filesystem::path&) = nullptr);
// Shows a database message in a box; inside a reply handler the box waits
// until that handler is over.
void SegnaloDatabase(const QString& testo);
// The user's message for a file another program holds, the file named.
QString TestoDatabaseOccupato(const std::filesystem::path& file);
// The user's message for a damaged file the repair could not mend, the file named.
QString TestoDatabaseDanneggiato(const std::filesystem::path& file);
// The user's message for a repair that lost rows; empty when none was lost.
QString TestoPerditeRiparazione(const std::filesystem::path& file, const EsitoRiparazione& esito);
// The damaged file's bytes kept under its first free copy name, before it is
// rebuilt or replaced; nothing (errore set) when they could not be kept.
std::optional<std::filesystem::path> ConservoCopiaDanneggiato(const std::filesystem::path& file, QString* errore = nullptr);
// The user's messages for a file a reader cannot use, each naming the file
// and what to do: a file of 0 bytes, a table or a column it lacks, and a value
// of a row (riga: the row's key) that is empty or of the wrong kind.
QString TestoFileVuoto(const std::filesystem::path& file);
QString TestoTabellaMancante(const std::filesystem::path& file, const QString& tabella);
QString TestoColonnaMancante(const std::filesystem::path& file, const QString& tabella, const QString& colonna);
enum class ValoreAtteso { Numero, Testo };
QString TestoValoreIllegibile(const std::filesystem::path& file, const QString& tabella, const QString& riga,
                              const QString& colonna, const QVariant& valore, ValoreAtteso atteso);
// True for an existing regular file of 0 bytes.
bool FileDiZeroByte(const std::filesystem::path& file);

// Brings the tables of an open database up to date: a missing table is created
// with every column, a stored one only gains the indexes it lacks. Stops at the
// first failure other than "already there".
bool AggiornoSchema(Database& db, std::span<const Tabella> tabelle, QString* errore = nullptr);
// The name an index of table has in the file: index names are per file there.
QString NomeIndiceSql(const char* tabella, const char* indice);

// One row read by name; names are matched without regard to case. A null
// value is a null QVariant.
struct RigaDatabase {
    QStringList nomi;
    QVariantList valori;
    bool haCampo(const QString& nome) const;
    QVariant valore(const QString& nome) const;
};

// The rows of ECU and AIDED_PROCEDURE whose CodiceDE equals codiceDE (compared
// without regard to case), read on the connection of PreparoTabelleCentraline.
struct DatiTipoCentralina {
    std::optional<RigaDatabase> ecu;
    std::optional<RigaDatabase> proceduraGuidata;
    // Set when the table ECU could not be read or holds no row at all: the
    // database, not the ECU, is why nothing was found.
    QString errore;
    // The database file the rows come from.
    std::filesystem::path file;
};
DatiTipoCentralina LeggoDatiTipoCentralina(const QString& codiceDE);

RigaDatabase RigaDaRecord(const QSqlRecord& record);

// Language section of this subsystem's messages.
inline constexpr const char* SezioneLinguaDatabase = "DATABASE_SENSORI";

} // namespace gasecu
