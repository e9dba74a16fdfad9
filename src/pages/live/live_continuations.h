#pragma once

namespace gasecu {

// What follows the live data page's writes.
void RegistroSeguitiVisualDati();

} // namespace gasecu
