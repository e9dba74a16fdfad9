#pragma once
#include <QString>
#include <filesystem>

namespace gasecu {

// Name of the current language: the language files' name without extension.
inline QString LinguaCorrente;

// Text of key in section of the current language file (".LFG" for the user
// interface, ".DFG" for fault texts); a key the file lacks comes from the
// shipped copy of the language (CartellaLingueSpedite), else the shipped
// English one, and so do all its texts when the file is missing, is no file
// (a link to nothing, a folder) or holds no text; "" when neither has the key.
// The text whole, however long. Section and key are matched without regard to case.
// A call with a literal section and key is checked by the shell's
// tests against every shipped language file; keys built at run time go in a
// language_keys.txt beside the code (one "SECTION KEY" a line).
QString LeggoTestoLingua(const QString& sezione, const QString& chiave, const QString& estensione = ".LFG");

// Chooses LinguaCorrente at start-up: the IMPOSTAZIONI/Lingua setting when its
// file is there, else ENGLISH (ESPANOL in the QU edition), else the first
// language file, else ITALIANO. The setting's default follows the locale. A
// language whose file the program folder lacks altogether while the shipped
// data have it (a start that could not copy it) counts as there.
void ScelgoLingua();
// ITALIANO for an Italian locale (QLocale()), ENGLISH otherwise.
QString LinguaPredefinitaSistema();

// The file the texts of one language come from when the program folder's own
// copy was refused; it serves only while LinguaCorrente is that language.
struct FileLinguaRiservaT {
    QString lingua;
    std::filesystem::path file;
};
inline FileLinguaRiservaT FileLinguaRiserva;

// The shipped language files, where a key missing from the program folder's
// copy is taken from; set at the start of start-up.
inline std::filesystem::path CartellaLingueSpedite;

// At start-up, after ScelgoLingua: a language file of the program folder (the
// texts, ".LFG", or the fault texts, ".DFG") that is empty, a link to nothing
// or no language file at all (no section with a key) is refused; its texts
// then come from the shipped copy of that language in cartellaSpedita, else
// from the shipped English one, and the user is told, in one box, which
// files were refused. A file with keys is used as it is, without a word.
void ControlloFileLingua(const std::filesystem::path& cartellaSpedita);

} // namespace gasecu
