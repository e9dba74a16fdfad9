#pragma once
// The two percent corrections the fitter applies to the gas model on the
// fine-tuning page: element 0 the idle correction (bar ModiQD), element 1 the
// gain correction (bar ModiM). They outlive the page and belong to the map in
// the ECU: saving it as a user map clears them.

namespace gasecu {

inline int CorrezioniModello[2] = {0, 0};

// Both corrections 0 (a map saved, the global reset).
void AzzeroCorrezioniModello();

} // namespace gasecu
