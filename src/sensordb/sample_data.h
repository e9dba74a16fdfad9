#pragma once
#include "platform/database.h"
#include "sensordb/schema.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <span>
#include <vector>

namespace gasecu {

// The statements of an SQL script, split at the semicolons that stand outside
// quotes and comments; "--" comments are dropped.
QStringList DividoIstruzioniSql(const QString& testo);

// Builds a sensor database file from nothing: every table of the schema, then
// the statements of the scripts in order, all in one transaction. The file is
// written whole: a failure leaves no file behind and an old one untouched.
bool CreoDatabaseCampione(const std::filesystem::path& file, const std::vector<std::filesystem::path>& script,
                          QString* errore = nullptr);
// The same for any shipped database: the tables of the schema (none: the
// scripts create them), then the scripts, written whole.
bool CreoDatabaseDaScript(const std::filesystem::path& file, std::span<const Tabella> schema,
                          const std::vector<std::filesystem::path>& script, QString* errore = nullptr);

// The build tool of a shipped database: OUT.MDB... -- SCRIPT.sql...; the first
// file is built, every other name gets the same bytes. Returns the exit status.
using CreatoreDatabase = bool (*)(const std::filesystem::path& file, const std::vector<std::filesystem::path>& script,
                                  QString* errore);
int StrumentoDatabaseCampione(int argc, char** argv, const char* nome, CreatoreDatabase creo);

} // namespace gasecu
