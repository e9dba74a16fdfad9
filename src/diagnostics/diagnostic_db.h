#pragma once
// The diagnostic database shipped with the program (SENSORI/<edition name>):
// which codes each ECU type handles, their editions, versions, options,
// defaults, limits and additional parameters. Only ever read.
#include <QString>

#include <filesystem>
#include <vector>

namespace gasecu {

inline constexpr const char* TabellaCodiciDiagnostica = "CODICI_DIAGNOSTICA";
inline constexpr const char* TabellaParametriAggiuntivi = "PARAMETRI_AGGIUNTIVI";

// Program folder / SENSORI / the edition's diagnostic database name.
std::filesystem::path PercorsoDatabaseDiagnostica();

// Reads both tables into TabellaDiagnosi, VersioneMinimaDiagnosi and
// ParametriAggiuntivi; what the database says wins over the build defaults.
// A row with a Null where a value is needed is skipped whole (the entry keeps
// its defaults). False when the file is missing, cannot be opened (after one
// repair attempt), or a table or column is missing or unreadable; entries
// already read keep what they got. The database is closed before it returns.
// A damaged file is repaired as the sensor database is (its bytes kept, lost
// rows told); errore gets the fitter's text, the file named, for a file that
// is damaged beyond repair or held by another program.
bool CaricoTabelleDiagnostica(QString* errore = nullptr);

// Build tool: a database file made from SQL scripts run in order in one
// transaction, written whole (a failure leaves no file and an old one intact).
bool CreoDatabaseDiagnostica(const std::filesystem::path& file, const std::vector<std::filesystem::path>& script,
                             QString* errore = nullptr);

} // namespace gasecu
