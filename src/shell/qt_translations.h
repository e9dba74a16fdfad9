#pragma once
#include <QString>

namespace gasecu {

// The Qt locale name ("it", "es") of a language file's name (ITALIANO,
// ESPANOL, ...), case ignored; "" for English and for names not known.
QString LocaleLingua(const QString& lingua);

// Loads Qt's own texts (standard dialog buttons and the like) for
// LinguaCorrente, in place of those loaded before; English needs none.
// Called at start-up once the language is chosen and after every change.
// False when the language has Qt texts that could not be found.
bool CaricoTraduzioniQt();

} // namespace gasecu
