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
inline constexpr int RiavvioDopoRifiutoAvvio = 891; // the ECU coming back from it (the start map's range: its page recovers it)
inline constexpr int UpLoad = 900;                 // the upload page, its security access included
inline constexpr int ResetDopoRifiuto = 9999;      // 11 01 after a refused programming step
inline constexpr int ChiaveBloccoDiagnosi = 901;   // 27 02 of the diagnosis lock, whose 27 01 goes under UpLoad

} // namespace gasecu::codicecollegamento

// The steps of the programming processes that the security access and the
// reset handler tell apart. Each chain is a column of the programming table,
// which checks these against itself.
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

// 27 02, the key after each seed
inline constexpr int ChiaveMappa = 101;
inline constexpr int ChiaveCaricatore = 161;
inline constexpr int ChiaveSalvaMappa = 601;
inline constexpr int ChiaveMappaAvvio = 801;
inline constexpr int ChiaveCancellazione = 1501;
// 3B 98, the tester's code after each key
inline constexpr int TesterMappa = 102;
inline constexpr int TesterCaricatore = 162;
inline constexpr int TesterSalvaMappa = 602;
inline constexpr int TesterMappaAvvio = 802;
inline constexpr int TesterCancellazione = 1502;

// The security access of each chain, step by step: the seed, the key after
// it and the tester's code after the key (none for the diagnosis lock, whose
// key opens it).
struct PassiAccesso {
    int seme;
    int chiave;
    int tester;
};
inline constexpr PassiAccesso Accessi[] = {
    {SemeMappa, ChiaveMappa, TesterMappa},
    {SemeCaricatore, ChiaveCaricatore, TesterCaricatore},
    {SemeSalvaMappa, ChiaveSalvaMappa, TesterSalvaMappa},
    {SemeMappaAvvio, ChiaveMappaAvvio, TesterMappaAvvio},
    {SemeCancellazione, ChiaveCancellazione, TesterCancellazione},
    {codicecollegamento::UpLoad, codicecollegamento::ChiaveBloccoDiagnosi, -1},
};
// The access whose seed, or whose key, goes under codice; nullptr for none.
constexpr const PassiAccesso* AccessoDelSeme(int codice)
{
    for (const PassiAccesso& a : Accessi)
        if (a.seme == codice)
            return &a;
    return nullptr;
}
constexpr const PassiAccesso* AccessoDellaChiave(int codice)
{
    for (const PassiAccesso& a : Accessi)
        if (a.chiave == codice)
            return &a;
    return nullptr;
}

} // namespace gasecu::codiceprocesso
