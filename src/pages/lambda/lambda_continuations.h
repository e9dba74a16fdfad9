#pragma once

namespace gasecu {

// What follows the lambda-probe page's blocks and writes.
void RegistroSeguitiT_Lambda();

} // namespace gasecu
