#pragma once

namespace gasecu {

// Request codes of the lambda-probe page.
namespace codicelambda {
inline constexpr int Lettura = 250;   // BA in the write queue
inline constexpr int Scrittura = 251; // 3B BA
inline constexpr int Chiusura = 252;  // 3B BA, then the page closes
} // namespace codicelambda

// The probe the lambda-probe page shows and calibrates (0 or 1); the end of
// its entry reads picks it in the guided set-up.
inline int SondaPaginaLambda = 0;
// The page's part of the global reset.
void AzzeroStatoLambda();

// What follows the lambda-probe page's blocks and writes.
void RegistroSeguitiT_Lambda();

} // namespace gasecu
