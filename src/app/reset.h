#pragma once

namespace gasecu {

// The program's global reset (start-up and edition switch): each owner resets
// its own state, in this order. Tests reset through it too. Values of the
// parameter records are not touched.
void InizializzoVariabiliGlobali();

// The program as before its edition is read: no edition flag, then the global
// reset. The start reads the edition before the global reset (and the NXQ
// selector sets it before calling it again), so only a test starts from here.
void AzzeroProgramma();

} // namespace gasecu
