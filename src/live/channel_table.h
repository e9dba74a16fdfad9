#pragma once
// The live channels: what a live block carries for each channel id, how its
// value is written and how the live page charts and shows it.
#include "params/channels.h"
#include "params/codec.h"

#include <QString>

#include <array>
#include <cstdint>

namespace gasecu {

inline constexpr int NumeroCanali = 53; // ids 0..52

// One row of the channel table.
struct Canale {
    QString Nome;               // exactly 20 characters, left-aligned
    std::uint8_t SecondoTitolo = 0;
    std::uint8_t ScalaFissa = 0;
    QString Unita;
    double Minimo = 0;
    double Massimo = 0;
    std::int32_t Colore = 0;    // red + 256 * green + 65536 * blue
    std::uint8_t StileTraccia = 0;
    std::uint8_t SpessoreTraccia = 0;
    std::int16_t PuntiTraccia = 0;
    std::int16_t StilePunti = 0;
    std::int16_t NumeroTacche = 0;
    bool Graficabile = false;
    bool Visualizzabile = false;
    QString Formato;
    std::uint8_t NumeroByte = 0; // bytes of the raw value in a live block
};

inline std::array<Canale, NumeroCanali> TabellaCanali{};


// Fills every loaded row: names and units in the current language, the
// constants of each row; channel 47 follows the RVM edition flag. Rows that
// are not loaded keep what they hold. Rebuilding gives channels 20 and 27
// back their default format and units.
void CaricoTabellaCanali();

// The ECU-type override of the two petrol-pressure channels: the DJX reports
// them with one decimal and in its own unit; false gives the defaults back.
void ImpostoFormatoPressioneBenzina(bool decimale);

// How a channel's raw value becomes the value shown, the same in every live
// block; Grezzo for the rows that are not loaded.
params::Codec CodecCanale(int id);
// The shown value of a channel's raw value (joined unsigned from its bytes);
// `decimi`: the ECU sends its pressures in tenths.
double DecodificoCanale(int id, double grezzo, bool decimi = false);

// The name without its trailing blanks (what menus, boxes and files show).
QString NomeCanale(int id);
QString UnitaCanale(int id);

} // namespace gasecu
