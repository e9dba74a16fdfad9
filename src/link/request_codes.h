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

} // namespace gasecu::codicecollegamento
