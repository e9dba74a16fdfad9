#pragma once

namespace gasecu {

// What follows the upload page's writes.
void RegistroSeguitiUpLoad();

} // namespace gasecu
