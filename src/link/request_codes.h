#pragma once
// Request codes that the link and its services test themselves. A page's own
// codes are named in its continuations' header, within the page's range of
// the page table.

namespace gasecu::codicecollegamento {

inline constexpr int Identificazione = 1;          // 1A 80 of a new link
inline constexpr int Riservato = 2;                // the link's other code: nothing sends under it, a time-out takes it as 1
inline constexpr int LetturaMappa = 240;           // the map-read page's chain of F0 reads
inline constexpr int UltimoLetturaMappa = 249;     // end of the map-read page's range
inline constexpr int ResetDopoRifiutoAvvio = 890;  // 11 01 after a refused step of the start map
inline constexpr int UpLoad = 900;                 // the upload page, its security access included
inline constexpr int ResetDopoRifiuto = 9999;      // 11 01 after a refused programming step
inline constexpr int ChiaveBloccoDiagnosi = 901;   // 27 02 of the diagnosis lock, whose 27 01 goes under UpLoad

} // namespace gasecu::codicecollegamento

// The steps of the programming processes that the security access and the
// reset handler tell apart. Each chain is a column of the programming table,
// which checks these against itself; the key (27 02) is the seed's code + 1.
namespace gasecu::codiceprocesso {

// 27 01
inline constexpr int SemeMappa = 100;
inline constexpr int SemeCaricatore = 160;
inline constexpr int RiservatoCaricatore = 168; // taken as a seed by the reset handler; no step sends under it
inline constexpr int SemeSalvaMappa = 600; // the same code sends the block write before it
inline constexpr int SemeMappaAvvio = 800;
inline constexpr int SemeCancellazione = 1500;
// the map's information write (3B B7), when it ends in a reset
inline constexpr int InformazioniMappa = 135;
// 11 01 at the end, and the link coming back after it
inline constexpr int ResetMappa = 125;
inline constexpr int RiconnessioneMappa = 126;
inline constexpr int ResetSalvaMappa = 625;
inline constexpr int RiconnessioneSalvaMappa = 626;
inline constexpr int ResetMappaAvvio = 825;
inline constexpr int RiconnessioneMappaAvvio = 826;
inline constexpr int ResetCancellazione = 1510;
inline constexpr int RiconnessioneCancellazione = 1511;

constexpr int Chiave(int seme) { return seme + 1; }

} // namespace gasecu::codiceprocesso
