#pragma once
// The program's own command-line options, read before any window system is
// reached: --help and --version answer without a display, and an argument the
// program does not know ends it with status 2 instead of being ignored.
#include <QString>
#include <filesystem>
#include <vector>

namespace gasecu {

struct RigaComando {
    bool avvio = true; // false: the program ends with codice, having printed testo
    int codice = 0;
    QString testo;     // for standard output, or standard error when codice != 0
};

// argomenti are argv without the program's name; the options of Qt itself
// (-platform NAME, -style NAME, ...) are left for QApplication. The texts come
// in the language of the settings in cartellaDati, from its language files or
// else the shipped ones.
RigaComando LeggoRigaComando(const std::vector<QString>& argomenti, const std::filesystem::path& cartellaDati,
                             const std::filesystem::path& cartellaSpedita);

} // namespace gasecu
