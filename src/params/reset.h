#pragma once

namespace gasecu {

// Start-up reset: link state and request tables idle, page code home, the other
// subsystems' start-up state (through the pages' hooks), every parameter record's
// descriptor, and the four last-used save paths emptied in the settings file.
// Values of the records are not touched.
void InizializzoVariabiliGlobali();

} // namespace gasecu
