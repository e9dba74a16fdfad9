#pragma once
#include <functional>
#include <map>

namespace gasecu {

// What the open page does once the link is up again. Pages register their
// continuation by page code; the home page's is built in.
inline std::map<int, std::function<void()>> ContinuazioniPagina;

void ProseguoLavoroPagina();
// SecurityAccess 27 01 of a process kept over the reconnection; the time-out
// keeps its interval.
void AvvioAccessoSicurezza();
// Repaints the home menu (function bar and option column); set by the home page.
inline std::function<void()> RidisegnoMenu;

} // namespace gasecu
