#pragma once
#include <filesystem>
#include <string>

namespace gasecu {

// The temporary names this program's writes use, so that a crash's leftovers
// are told from a user's own hidden files by their mark: ".NAME.gasecu-XXXXXX"
// (a file written whole or staged, a kept copy), ".NAME.gasecu-repair-XXXXXX"
// with its database journals (a database repair) and ".NAME.gasecu-seed" (the
// first start's copies). The templates end in mkstemp's six X.
std::string temporaryTemplate(const std::filesystem::path& folder, const std::filesystem::path& target);
std::string repairTemplate(const std::filesystem::path& folder, const std::filesystem::path& target);
std::filesystem::path seedName(const std::filesystem::path& target);

// Whether name is one of those names (a user's ".notes.abc123" is not).
bool isLeftoverName(const std::string& name);

// Removes every plain file with such a name under folder and its subfolders,
// never following a link and never leaving folder. Only for a folder that no
// other running copy of the program writes to. The number of files removed.
int removeLeftovers(const std::filesystem::path& folder);

// Removes the temporaries an interrupted write of file left beside it (of that
// file only, so a folder others write in at the same time is safe). The number
// of files removed.
int removeLeftoversOf(const std::filesystem::path& file);

} // namespace gasecu
