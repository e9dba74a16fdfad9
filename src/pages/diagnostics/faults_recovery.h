#pragma once
// The fault-code page's rows of the recovery (page code 31, request codes 700..709).
namespace gasecu {
void RegistroRecuperoDiagnostica();
}
