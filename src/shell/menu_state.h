#pragma once
#include <QString>
#include <array>
#include <cstdint>

namespace gasecu {

// The home menu's state (module GestioneTasti). The ECU configuration writes
// the Abilitata/Visibile flags, the tuning pages set PagineModificate, the home
// page and the save-map page set the current function and option.

struct MenuOpzione {
    bool Abilitata = false; // the option may be chosen
    bool Visibile = false;  // the option button is shown
    // Tuning: the option keeps its place while hidden, so that the column
    // does not move once the ECU is known.
    bool Posto = false;
};

struct MenuFunzione {
    bool Abilitata = false;
    std::array<MenuOpzione, 14> Opzioni{};
};

// Colours with red in the low byte (0x00BBGGRR).
struct ColoriTasto {
    std::uint32_t Normale = 0;
    std::uint32_t Evidenziato = 0;
    std::uint32_t Disabilitato = 0;
    std::uint32_t Selezionato = 0;
};

struct ColoriFunzione {
    std::array<ColoriTasto, 14> Opzioni{};
    ColoriTasto Tasto;
    std::int16_t UltimaOpzione = 0; // highest option index the function uses
};

// Button states as the painters take them.
enum StatoTasto : std::int16_t {
    TastoNormale = 0,
    TastoSelezionato = 1, // current (pressed)
    TastoDisabilitato = 2,
    TastoEvidenziato = 3, // under the mouse
};

inline constexpr std::int16_t FunzioneUscita = 99; // FunzioneCorrente of the exit

struct StatoMenuT {
    std::array<MenuFunzione, 4> Funzioni{}; // 0 programming, 1 tuning, 2 diagnostics, 3 utilities
    std::array<ColoriFunzione, 4> Colori{};
    ColoriTasto ColoriUscita;
    std::int16_t FunzioneCorrente = -1; // -1 none, 0..3, 99 the exit
    std::int16_t OpzioneCorrente = -1;
    std::array<bool, 13> PagineModificate{}; // tuning page left with kept, unsaved changes
    bool MappeDaSalvare = false;             // maps changed and not saved
    bool DiagnosiModificata = false;         // diagnostic calibration changed and not saved
};
inline StatoMenuT StatoMenu;

// The enabled property of the four function button images (not the Abilitata
// flags): a disabled image raises no events of its own. Set by AbilitoFunzioniMenu.
inline std::array<bool, 4> TastiFunzioneAttivi{true, true, true, true};
inline void AzzeroTastiFunzione() { TastiFunzioneAttivi.fill(true); }

// The tuning page of the current option was left with its changes kept (or
// not); nothing when no option is current.
void SegnoPaginaModificata(bool modificata = true);

// The menu's part of the global reset: no function or option chosen, no page changed.
void AzzeroStatoMenu();
// Fills the colour table, UltimaOpzione (1, 12, 3, 9) and sets the current
// function and option to -1. Once at start-up.
void InizializzoColoriMenu();

// Colour of a button in a state; any other state gives Normale.
std::uint32_t ColoreStato(const ColoriTasto& colori, std::int16_t stato);

// Accelerator letter of a caption: the upper-case letter after the last "&"
// that has a follower, "" when none.
QString EstraggoTastoRapido(const QString& testo);

// Language keys of the menu captions (section "SeqFasato").
QString ChiaveFunzione(int funzione);             // "FUNZIONE.i"
QString ChiaveOpzione(int funzione, int opzione); // "PROGRAMMAZIONE.i" ...
QString PrefissoOpzioni(int funzione);            // "PROGRAMMAZIONE", "MESSAPUNTO", ...

// Look of the current edition: KITHLK, then VESTOL, then QU, otherwise default.
QString ParteEdizioneTasti();                         // "_HLK", "_Vestol", "_QU", "_VTR"
QString NomeModelloTasto(bool principale, std::int16_t stato); // "TastoMainDown_HLK", "" for a bad state
QString NomeCarattereMenu();                          // "Arial" (VESTOL, QU) or "Ms Sans Serif"

// ---- Layout of the option column (CreoMenuOpzioni) -------------------------

struct PostoOpzione {
    bool posto = false; // takes a position
    int colonna = 0;    // 0 left, 1 right
    int riga = 0;       // k >= 1
};
struct ColonnaOpzioni {
    int s = -1; // last position of the left column
    std::array<PostoOpzione, 14> posti{};
};
// Positions of the options of a function (0..3; another gives an empty column).
// Tuning: only visible options and those that keep their place take one, the
// left column the larger half.
ColonnaOpzioni CalcoloColonnaOpzioni(int funzione);
// Centre of row k: M + p k with A = T x 0.98, M = T x 0.01, p = A / (s + 2).
double CentroRiga(double topBarra, int s, int riga);

// ---- Painting decisions (plain, the page applies them) ---------------------

// DisegnoBarraFunzioni: state of function i; clears FunzioneCorrente when the
// current function lost its Abilitata flag.
std::array<std::int16_t, 4> StatiBarraFunzioni();
// EvidenzioFunzioni with h: states of the four functions and of the exit.
struct StatiFunzioni {
    std::array<std::int16_t, 4> funzioni{};
    std::int16_t uscita = TastoNormale;
};
StatiFunzioni CalcoloEvidenzioFunzioni(int h);
// EvidenzioOpzioni with h: -1 leaves the painting unchanged; nascosta for i > UltimaOpzione.
struct StatiOpzioni {
    bool attivo = false; // FunzioneCorrente is 0..3
    std::array<std::int16_t, 14> stato{};
    std::array<bool, 14> nascosta{};
};
StatiOpzioni CalcoloEvidenzioOpzioni(int h);

} // namespace gasecu
