#pragma once
// The one rule of a page's field writes: a field that loses the keys, or takes
// Return, writes only when the fitter edited its text since the page last
// wrote it or showed a value read. Showing a value (setText) is a read;
// disabling, enabling or hiding the page, or a reply refreshing the field,
// changes nothing. Typing, a paste, a cut or a cleared field is an edit.
class QComboBox;
class QLineEdit;
class QWidget;

namespace gasecu {

// True when the field's text was edited by the fitter since the last write or read.
bool CampoDaScrivere(const QLineEdit* campo);
// The field's text is what the ECU holds now (written, or read back): a later
// loss of the keys writes nothing until the fitter edits it again.
void CampoScritto(QLineEdit* campo);

// The same rule for a list: it gives its entry only when the fitter chose one
// (by the mouse, the keys or the wheel) since the page last showed a value in
// it. A list none of whose entries holds the field's value still shows one:
// that entry is not the field's. SeguoScelta once, when the list is made.
void SeguoScelta(QComboBox* lista);
bool SceltaDaScrivere(const QComboBox* lista);
void SceltaMostrata(QComboBox* lista);

// The page is about to be greyed as a whole (waiting for the ECU, a lost
// link): the box with the keys, typed into and not yet entered, is not left
// by the fitter. It writes nothing as the page greys, and what the page shows
// in it meanwhile (the re-read once the link is back) gives way to the
// fitter's text, still an edit, until the fitter enters or leaves the box.
void TengoCampoInCorso(QWidget* pagina);

} // namespace gasecu
