#pragma once
// The fine-tuning page's rows of the recovery (page code 19, request codes 280..289).
namespace gasecu {
void RegistroRecuperoModiLight();
}
