#pragma once

namespace gasecu {

// Request codes of the RPM-signal page.
namespace codicegiri {
inline constexpr int Lettura = 520;      // 21 C8
inline constexpr int Scrittura = 522;    // write only
inline constexpr int Chiusura = 523;     // write, then the page closes
inline constexpr int Calibrazione = 524; // write, then the automatic calibration
inline constexpr int Riquadro = 525;     // write, then the parameter box
} // namespace codicegiri

// Request codes of the two sensor calibration pages: D9 (DA) read in the
// write queue, and the write that closes the page.
namespace codicemap {
inline constexpr int Lettura = 550, Chiusura = 551;
}
namespace codicepressione {
inline constexpr int Lettura = 750, Chiusura = 751;
}

// What follows the blocks and writes of the RPM-signal page and of the two
// sensor calibration pages (MAP, petrol pressure).
void RegistroSeguitiT_Giri();
void RegistroSeguitiTaraturaSensori();

} // namespace gasecu
