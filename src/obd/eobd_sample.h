#pragma once
#include <QString>
#include <filesystem>
#include <vector>

namespace gasecu {

// Builds an EOBD database file from nothing: table SERVICE01 with its index,
// then the statements of the scripts, in one transaction; written whole.
bool CreoDatabaseEOBDCampione(const std::filesystem::path& file, const std::vector<std::filesystem::path>& script,
                              QString* errore = nullptr);

} // namespace gasecu
