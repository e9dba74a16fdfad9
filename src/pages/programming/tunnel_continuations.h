#pragma once

namespace gasecu {

// Request codes of the start and end pages of the programming (besides the
// steps of the start map's process).
namespace codicetunnel {
inline constexpr int LetturaMappa = 847; // the map memory read in parts (F0)
inline constexpr int Invio = 1600;       // the end page's write queue
} // namespace codicetunnel

// What follows the blocks and writes of the start and end pages of the programming.
void RegistroSeguitiTunnel();

} // namespace gasecu
