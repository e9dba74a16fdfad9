#pragma once
#include "link/request.h"
#include "shell/pages.h"

#include <optional>

namespace gasecu {

// What the open page does once the link is up again: a page with work to go on
// with implements it, and src/app installs it while the page is loaded
// (PortePagina<ContinuazionePagina>). The home page's continuation is built in.
class ContinuazionePagina {
public:
    virtual ~ContinuazionePagina() = default;
    virtual void proseguoLavoro() = 0;
};

// A programming process outlives its page: once the link is up again it goes
// on with its own chain for the page code that owns it, shown or not.
class ContinuazioneProcesso {
public:
    virtual ~ContinuazioneProcesso() = default;
    // What becomes of the request when the page code belongs to a programming
    // process, which then took the job; none when it does not.
    virtual std::optional<Seguito> proseguo(int codicePagina) = 0;
};

// The open page, or the process that owns it, goes on once the link is up
// again; the reply that brought it up is taken (its time-out stopped, the
// send tick free). Returns what becomes of the request, for the link.
Seguito ProseguoLavoroPagina();
// SecurityAccess 27 01 of a process kept over the reconnection, under the code
// in flight; the time-out keeps its interval.
Seguito ChiedoSeme();

} // namespace gasecu
