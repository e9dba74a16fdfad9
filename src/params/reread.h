#pragma once
// The "as read" copies across a lost link. When the link falls on a page
// whose reads had ended, the page reads its blocks again once the link is
// back. A record the fitter had not changed at the fall takes what the ECU
// holds then as the value and as what was read, so leaving asks nothing for
// it. A changed one gets back its copies as read on entry, so an edit stays an
// edit: leaving still asks, and No still gives back the entry. On a page that
// writes its edits only on the way out the ECU never had the edit, so its
// value comes back too.
#include "params/ports.h"
#include "params/records.h"
#include "shell/pages.h"

#include <vector>

namespace gasecu {

// Every record of the parameter image, once each.
std::vector<Parametro*> OgniParametro();

// Before a block is stored: the first block after such a fall keeps the copies.
void TengoCopieLette();
// The page's reads have ended: its copies as read on entry come back, as the
// page writes its edits (asked of the loaded page by its port).
void RimettoCopieLette(Pagina p);
void RimettoCopieLette(Pagina p, ScritturaModifiche modifiche);
// The page is gone: its copies with it.
void ScartoCopieLette();

} // namespace gasecu
