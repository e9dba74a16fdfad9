#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

#include <QString>

namespace gasecu {

// The tester identifier written with 3B 98: brand, edition and version, at most 10 characters.
QString CodiceTesterProgramma();

// Reply handler of 67: the seed is answered with the key (27 02), the acceptance
// with the tester identifier (3B 98) or, in the diagnosis lock, the next queued request.
Seguito GestiscoRispostaAccessoSicurezza(const Bytes& dati);

} // namespace gasecu
