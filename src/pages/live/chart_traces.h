#pragma once
// The live page's chart traces: which channel each of the ten profiles draws
// and on which of the (up to three) stacked charts, kept in the settings
// section "GRAFICI" and changed from the chart menus. Headless: the chart
// widget applies the set-up this computes.
#include "live/channel_table.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gasecu {

inline constexpr int MassimoProfili = 10;
inline constexpr int MassimoGrafici = 3;

struct ProfiloGrafico {
    std::int16_t Canale = -1;        // 0..48 live, 100 + OBD channel index; -1 free
    std::int16_t Scala = -1;         // value scale of the last set-up, 1..10
    std::int16_t NumeroGrafico = -1; // chart 1..3; -1 free, 0 on no chart
};

struct TracceVivoT {
    std::array<ProfiloGrafico, MassimoProfili> ProfiliGrafico{};
    std::int16_t NGrafici = 1;
    std::array<std::int16_t, MassimoGrafici> TracceGrafico{};
    std::array<std::int16_t, MassimoGrafici> DivisioniGrafico{};
    std::int16_t NumeroProfili = 0;
};
inline TracceVivoT TracceVivo;
inline void AzzeroTracceVivo() { TracceVivo = {}; }

// A live channel the chart menu may add: in the live block, chartable, not drawn yet.
bool CanaleGraficabileLibero(int canale);
// A stored trace channel the page can draw (live channels in the block, OBD channels).
bool CanaleTracciaAccettato(int canale, bool djx);

// Reads "GRAFICI" into the trace table, repairs it and writes back what changed.
void LeggoImpostazioniGrafici(bool djx);

// One trace as the set-up gives it to the chart.
struct TracciaImpostata {
    int record = 0;      // 0..9: chart profile record + 1
    int scala = 0;       // 1..10: traces of one unit on one chart share their scale
    int grafico = 0;     // 1..3
    int canale = -1;
    bool griglia = false; // the first trace of its chart draws the grid
    bool fissa = false;   // fixed range: minimo, massimo, passo hold
    double minimo = 0, massimo = 0, passo = 0;
    // The look, from the channel's record.
    QString nome, formato, unita;
    bool secondoTitolo = false;
    std::int32_t colore = 0;
    int stile = 0, spessore = 1;
    bool punti = false;
    int stilePunti = 0;
};
struct ImpostazioneGrafici {
    std::vector<TracciaImpostata> tracce;
    std::array<bool, MassimoGrafici> visibile{};
    int grafici = 1;
};
// Numbers the scales in chart order (one per unit and chart, so that traces
// of one unit are drawn to one measure; one each for traces without a unit),
// fills ProfiloCanale and shares one mark count per chart among its
// fixed-range scales.
ImpostazioneGrafici ImpostoTracce();

// The chart count menu: false when refused (no room for a new trace on each
// added chart that has none); cancello tells whether the buffer must be
// cleared. A trace keeps its chart: a chart beyond the count is out of sight,
// not folded into the last one, so a count gives the same charts whichever
// way it was reached.
bool CambioNumeroGrafici(int n, bool& cancello);
// Adds a channel to a chart (false when refused: full, already charted).
// OBD traces are not kept in the settings (memorizzo false).
bool AggiungoTraccia(int grafico, int canale, bool memorizzo = true);
// Removes a channel from a chart; the removed profile 1..10, or nothing when refused.
std::optional<int> TolgoTraccia(int grafico, int canale, bool memorizzo = true);

} // namespace gasecu
