#pragma once

namespace gasecu {

// What follows the fine-tuning page's blocks and writes.
void RegistroSeguitiModiLight();

} // namespace gasecu
