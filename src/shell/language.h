#pragma once
#include <QString>

namespace gasecu {

// Name of the current language: the language files' name without extension.
inline QString LinguaCorrente;

// Text of key in section of the current language file (".LFG" for the user
// interface, ".DFG" for fault texts); "" when the file, section or key is missing.
QString LeggoTestoLingua(const QString& sezione, const QString& chiave, const QString& estensione = ".LFG");

// Chooses LinguaCorrente at start-up.
void ScelgoLingua();

} // namespace gasecu
