#pragma once

namespace gasecu {

// Registers every subsystem's pages, reply handlers, hooks and start-up resets,
// and creates the link's timers on servizi().loop. main() calls it once, after
// installing the event loop and the port maker; the whole-program test does the same.
void CollegoSottosistemi();

} // namespace gasecu
