#pragma once
// The save-map page's rows of the recovery (page code 21, request codes 600..699).
namespace gasecu {
void RegistroRecuperoSalvaOWL();
}
