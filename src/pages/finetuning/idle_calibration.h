#pragma once
// The idle automatic calibration of the fine-tuning page.

namespace gasecu {

// The engine runs: the live block steps it and the correction bars are inert.
inline bool TaraturaMinimoInCorso = false;

} // namespace gasecu
