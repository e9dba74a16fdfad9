#pragma once
// The carburation page's rows of the recovery (page code 15, request codes 290..299).
namespace gasecu {
void RegistroRecuperoT_TPS();
}
