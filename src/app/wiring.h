#pragma once
#include "shell/pages.h"

#include <vector>

class QWidget;

namespace gasecu {

// Registers every subsystem's pages and reply handlers, installs every port the
// program's subsystems ask through, and creates the link's timers on
// servizi().loop. main() calls it once, after installing the event loop and the
// port maker; the whole-program test does the same.
void CollegoSottosistemi();

// Takes the program-wide ports out again (program end, tests).
void ScollegoSottosistemi();

// Every program-wide port and whether it is installed (the ports of pages are
// there only while their page is loaded, and are not listed).
struct PortaProgramma {
    const char* nome;
    bool installata;
};
std::vector<PortaProgramma> PorteDelProgramma();

// Every slot the wiring puts a loaded page in (page ports, views, the recovery
// registry, the programming's observers) and whether this widget of the page
// is there now.
std::vector<PortaProgramma> PorteDellaPagina(Pagina pagina, const QWidget* widget);

} // namespace gasecu
