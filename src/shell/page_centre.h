#pragma once
// Pages laid over the whole page area whose controls keep the size they were
// drawn at: on a screen wider than the drawing the controls stand in the
// middle of the page, as the pages that centre their own frames do.
#include <initializer_list>

class QWidget;

namespace gasecu {

// Moves the page's direct children, all by one step, so that the block the
// visible ones make stands in the middle of the page's width (at its left
// edge when the page is narrower than the block). The background and the
// controls the page places by its width itself (listed in fuori) stay where
// they are. Called at the end of the page's resizeEvent, after its own
// placing; down a tall page area the page stands in the middle as a whole
// (PosizionoFormAlDisegno).
void CentroControlliPagina(QWidget* pagina, std::initializer_list<const QWidget*> fuori = {});

// Moves the widgets of a block, all by one step, so that those of them not
// hidden stand in the middle of the height from the page's top to basso (the
// top of its bottom row), at the top when taller: the page's controls as one
// block above the row, not bunched under the top. Called after the page has
// placed them.
void CentroInAltezza(std::initializer_list<QWidget*> blocco, int basso);

} // namespace gasecu
