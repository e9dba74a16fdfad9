#pragma once
// The installation page's rows of the recovery (page code 10, request codes 420..459).
namespace gasecu {
void RegistroRecuperoT_Impianto();
}
