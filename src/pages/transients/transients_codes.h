#pragma once
// The request codes of the transients page, which their recovery rows and their
// block and write continuations test alike.

namespace gasecu {

// Request codes of the transients page: the values read, the writes, the
// values read on entry put back, the ECU's stored copies, the changeover command.
namespace codicetr {
inline constexpr int Lettura = 300, Scrittura = 301, Ripristino = 302, SecondaLettura = 303, Commutazione = 309;
}

} // namespace gasecu
