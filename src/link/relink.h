#pragma once
// A page whose reads had all ended when the link fell reads them again once
// the link is back (its read list restarts): that is a refresh of what the
// ECU holds, not a new entry to the page. Counted here, by the time-out, for
// the parameter image.
namespace gasecu {

struct RiletturaDopoCadutaT {
    int conto = 0;    // one more at each such fall
    int pagina = -1;  // the page code it fell on
};
inline RiletturaDopoCadutaT RiletturaDopoCaduta;

} // namespace gasecu
