#pragma once
#include <QString>
#include <array>

namespace gasecu {

// Home-menu reset whenever file mode starts or ends: no function current,
// page code 0, link and maps-read flags cleared, every changed-page mark
// cleared; then the function button images by file mode, edition and ECU code.
void AbilitoFunzioniMenu();

// One option of the file-mode column.
struct VoceColonnaFile {
    QString didascalia;
    bool mostrata = false;
    bool attiva = false; // the button image's own enabled property
    bool spunto = false; // check mark shown
};
// The file-mode column of function f (1, 2 or 3): captions, what is shown and
// clickable, the check marks; sets FunzioneCorrente. False (and nothing
// changed) for any other f.
bool PreparoColonnaModoFile(int f, std::array<VoceColonnaFile, 14>& voci);

} // namespace gasecu
