#pragma once
// The lambda page's rows of the recovery (page code 14, request codes 250..259).
namespace gasecu {
void RegistroRecuperoT_Lambda();
}
