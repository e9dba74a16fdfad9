#pragma once
// The transients page's rows of the recovery (its page code, request codes 300..309).
namespace gasecu {
void RegistroRecuperoTranRil();
}
