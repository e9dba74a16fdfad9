#pragma once
#include <QString>
#include <optional>

namespace gasecu {

// The NXQ edition's selector: versions 0..8 and the ECU families 0..3.
inline constexpr int NumeroVersioniNXQ = 9;
inline constexpr int NumeroFamiglieNXQ = 4;
QString DidascaliaVersioneNXQ(int versione); // "Standard", "RVM", ...
QString DidascaliaFamigliaNXQ(int famiglia); // "F&G", "DJX", "MY07", "F&G TAP"
QString ChiaveFamigliaNXQ(int famiglia);     // key of NXQPARAM.INI: "F&G", "DJX", "MY07", "F&G_TAP"

// Clears the brand and function flags (NXQ and 10400 stay) and sets the
// version's flag. Another index sets none.
void ImpostoFlagVersioneNXQ(int versione);

// Caption key of section "MDISEQF" for the current edition: DIAGV1, KITHLK,
// VESTOL, QU in this order, else "CAPTION"; in file mode the "...OFF" keys
// (DIAGV1 has none and is not looked at there).
QString ChiaveTitoloEdizione(bool modoFile);

// What a key typed into a COM box does.
enum class TastoCom { Accetto, Ingoio, Svuoto, Avanti };
TastoCom FiltroTastoCom(int tasto, const QString& testo);
// The COM number of a box's text; nothing when it is not a whole number in 0..32767.
std::optional<int> PortaDaTesto(const QString& testo);
// Stores a COM number typed for family i: ParametriNXQ and NXQPARAM.INI
// (a failed write is reported). False when the text is not a number.
bool MemorizzoPortaNXQ(int famiglia, const QString& testo);

} // namespace gasecu
