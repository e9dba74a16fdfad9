#pragma once

namespace gasecu {

// What follows the blocks and writes of the map-read page and of the upload page.
void RegistroSeguitiLeggoOwl();
void RegistroSeguitiUpLoad();

} // namespace gasecu
