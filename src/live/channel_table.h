#pragma once
// The live channels: what a live block carries for each channel id, how its
// value is written and how the live page charts and shows it.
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

// Channel ids the decoders name.
namespace can {
inline constexpr int P1 = 0, MAP = 1, TEMPGAS = 2, LIVELLOGAS = 3, Lambda1 = 4, Lambda2 = 5, GIRI = 6,
                     TONINJB = 7, TONINJG = 8, VBATT = 9, ALIMSENS = 12, ABILSENS = 13, QB = 14,
                     CORREZPERC = 16, PRESSBENZSTIMATA = 20, STATOCOM = 21, STATOALIM = 22,
                     TEMPERATURAH2O = 23, STATOAUTOMAPPA = 24, DELTAP = 25, DELTAPTOT = 26,
                     PRESSBENZINA = 27, DCINJB = 28, DCINJG = 29, DELTAPORTATA = 31, TIPO_IMP = 32,
                     TONINJBMASSIMO = 38, MAPMASSIMA = 39, PRESSIONEBAROMETRICA = 40, QUOTATEMPACQUA = 42,
                     TEMPOACCENSIONE = 43, QUOTATEMPOACCENSIONE = 44, DELTAPRESSIONE = 45,
                     STATOINIETTORI = 46, LIBERO2BYTES = 47, LIBERO1BYTE = 48, CAMPIONI = 49;
}

// Fills every loaded row: names and units in the current language, the
// constants of each row; channel 47 follows the RVM edition flag. Rows that
// are not loaded keep what they hold. Rebuilding gives channels 20 and 27
// back their default format and units.
void CaricoTabellaCanali();

// The ECU-type override of the two petrol-pressure channels: the DJX reports
// them with one decimal and in its own unit; false gives the defaults back.
void ImpostoFormatoPressioneBenzina(bool decimale);

// The name without its trailing blanks (what menus, boxes and files show).
QString NomeCanale(int id);
QString UnitaCanale(int id);

} // namespace gasecu
