#pragma once
#include "platform/database.h"

#include <QString>
#include <QStringList>
#include <filesystem>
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

} // namespace gasecu
