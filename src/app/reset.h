#pragma once

namespace gasecu {

// The program's global reset (start-up and edition switch): each owner resets
// its own state, in this order. Tests reset through it too. Values of the
// parameter records are not touched.
void InizializzoVariabiliGlobali();

} // namespace gasecu
