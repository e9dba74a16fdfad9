#pragma once
// The "as read" copies across a lost link. When the link falls on a page
// whose reads had ended, the page reads its blocks again once the link is
// back; what the ECU holds then (the fitter's writes among it) is stored as
// the value and the ECU's copy, but not as what was read on entry, so an
// edit stays an edit: leaving still asks, and No still gives back the entry.
#include "params/records.h"
#include "shell/pages.h"

#include <vector>

namespace gasecu {

// Every record of the parameter image, once each.
std::vector<Parametro*> OgniParametro();

// Before a block is stored: the first block after such a fall keeps the copies.
void TengoCopieLette();
// The page's reads have ended: its copies as read on entry come back.
void RimettoCopieLette(Pagina p);
// The page is gone: its copies with it.
void ScartoCopieLette();

} // namespace gasecu
