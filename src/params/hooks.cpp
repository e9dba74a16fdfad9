/*
 * Routes page calls to the installed object, or to a static default while the pointer is null, as
 * it is at start; the installed object is not owned.
 */
#include "params/hooks.h"

namespace gasecu {

int PaginaParametri::larghezzaCanale(int c) const
{
    switch (c) {
    case canale::STATOCOM:
    case canale::STATOALIM:
        return 1;
    default:
        return 2;
    }
}

namespace {
PaginaParametri& predefinita()
{
    static PaginaParametri p;
    return p;
}
PaginaParametri* installata = nullptr;
} // namespace

PaginaParametri& Pagine() { return installata ? *installata : predefinita(); }
void ImpostoPagine(PaginaParametri* pagine) { installata = pagine; }

} // namespace gasecu
