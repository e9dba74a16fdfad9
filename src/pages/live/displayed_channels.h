#pragma once
// The live channels the live page shows in value boxes, kept in the settings
// section "VISUALIZZAZIONE" and changed from the display menu. Headless: the
// page creates and lays out the boxes of what this holds.
#include "live/channel_table.h"

#include <array>
#include <cstdint>

namespace gasecu {

inline constexpr int MassimoVisualizzati = 15;

struct CanaliVisualizzatiT {
    // Per live channel id: its display mark, -1 not shown.
    std::array<std::int16_t, NumeroCanali> CanaliVisualizzati{};
    std::int16_t NumeroVisualizzati = 0;
    bool mostrato(int c) const { return c >= 0 && c < NumeroCanali && CanaliVisualizzati[std::size_t(c)] != -1; }
};
inline CanaliVisualizzatiT Visualizzati;
inline void AzzeroVisualizzati() { Visualizzati = {}; }

// A stored value that shows its channel.
bool SegnoVisualizzazione(const QString& valore, bool djx);
// Reads "VISUALIZZAZIONE"; nothing is written back.
void LeggoImpostazioniVisualizzazione(bool djx);
// The display menu: false when refused (the sixteenth box, a channel not shown).
bool MostroCanaleVisualizzato(int c);
bool NascondoCanaleVisualizzato(int c);

} // namespace gasecu
