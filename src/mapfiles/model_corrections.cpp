/*
 * Zeroes the pair of corrections that the whole program shares.
 */
#include "mapfiles/model_corrections.h"

namespace gasecu {

void AzzeroCorrezioniModello() { CorrezioniModello[0] = CorrezioniModello[1] = 0; }

} // namespace gasecu
