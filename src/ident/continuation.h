#pragma once
#include "shell/pages.h"

namespace gasecu {

// What the open page does once the link is up again: a page with work to go on
// with implements it, and src/app installs it while the page is loaded
// (PortePagina<ContinuazionePagina>). The home page's continuation is built in.
class ContinuazionePagina {
public:
    virtual ~ContinuazionePagina() = default;
    virtual void proseguoLavoro() = 0;
};

void ProseguoLavoroPagina();
// SecurityAccess 27 01 of a process kept over the reconnection; the time-out
// keeps its interval.
void AvvioAccessoSicurezza();

} // namespace gasecu
