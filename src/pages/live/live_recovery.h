#pragma once
// The live page's rows of the recovery (page code 1, request codes 1300..1350).
namespace gasecu {
void RegistroRecuperoVisualDati();
}
