#pragma once
// Where the keys go on a page: along the controls as they stand, and never by
// themselves onto a control that destroys something.
#include <initializer_list>

class QWidget;

class QKeyEvent;

namespace gasecu {

// A button that clears, erases or switches something off in the ECU as it is
// pressed: a page never opens, nor comes back, with the keys on it, so that a
// Return pressed by habit does nothing; the first other control takes them.
void SegnoControlloDistruttivo(QWidget* controllo);
bool ControlloDistruttivo(const QWidget* controllo);

// Tab goes through the controls as they stand on the page, top to bottom and
// each row left to right, whatever order they were made in; controls whose
// heights overlap stand in one row, and a group (a box, a panel, a card) is
// read whole where it stands. Called once they are laid out.
void TabInOrdineDelloSchermo(std::initializer_list<QWidget*> controlli);
// The same over every control of the page, its bottom row of buttons
// included (a grid's or a list's own parts keep their order). The focus
// guard does it again at every Tab on a page, over the page as it stands.
void TabInOrdineDelloSchermo(QWidget* pagina);

// Tab or Shift+Tab in a box open over a page goes round the box's own
// controls; true when the key was one of them and has been used.
bool TabDentroIlRiquadro(QWidget* riquadro, const QKeyEvent* e);

} // namespace gasecu
