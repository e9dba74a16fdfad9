#pragma once
#include <filesystem>

namespace gasecu {

// Whether name is one of the temporary names this program's writes use and a
// crash leaves behind: ".NAME.XXXXXX" (a file written whole, a kept copy),
// ".NAME.repair.XXXXXX" with its database journals (a database repair) and
// ".NAME.seed" (the first start's copies).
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
