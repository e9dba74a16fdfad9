#pragma once
#include <QString>

namespace gasecu {

// The connected ECU as a question names it: its code and serial number.
QString NomeMostratoCentralina();

} // namespace gasecu
