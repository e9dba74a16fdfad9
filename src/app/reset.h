#pragma once

#include <vector>

namespace gasecu {

// The program's one reset, at the start and at an edition switch: each owner
// resets its own state, in this order, and a test resets through it too.
// The edition flags are read before it (the start reads the build comment,
// the NXQ selector sets the version), so they stay; values of the parameter
// records are not touched.
void InizializzoVariabiliGlobali();

// The owners the reset runs, in its order: a new owner of global state adds
// its line here, and the reset test a case that sets that state.
struct AzzeramentoProprietario {
    const char* proprietario;
    void (*azzero)();
};
const std::vector<AzzeramentoProprietario>& AzzeramentiProprietari();

} // namespace gasecu
