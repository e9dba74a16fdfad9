#pragma once
// The headless part of the live page's OBD panel: the 500 ms status poll, the
// OBD reads of the page's load, the display choice written to the ECU, the
// stop of the value requests and how a value is shown.
#include "obd/obd_state.h"

#include <array>
#include <vector>

namespace gasecu {

// The status poll RichiestaOBD: created on the program's loop, disabled.
void CreoTimerRichiestaOBD();
void DistruggoTimerRichiestaOBD();
void AttivoRichiestaOBD(bool attivo);
bool RichiestaOBDAttiva();
// One tick: while the status is awaited and no changeover write is pending,
// 21 DC joins the cycle (after the Alpha request when that is there).
void TickRichiestaOBD();

// The OBD share of the live page's load: channels reset and their texts,
// 21 DE and 21 DC into read-list entries voce and voce + 1 (code 1305,
// 2000 ms), cycle entry 0 := 21 A1. Returns the entry after them.
int AvvioOBDLive(int voce = 0);
// The live page closes: the status poll stops and the relay is idle.
void FermoOBDLive();

// The display menu's click on a channel: the new choice is written with 3B DE
// (code 1320) and made current on its acknowledgement. False when the click
// is ignored (taking the intake-air or the fault-lamp channel off the panel).
bool SceltaCanaleOBD(int canale);

// The stop button: toggles BloccoOBD and takes 21 DF out of the cycle or puts
// it back. Returns the new state.
bool CommutoBloccoOBD();

// A value as the panel shows it.
struct ValoreMostratoOBD {
    QString testo;
    bool arancio = false;  // the fault lamp is on: black on orange
    bool invariato = false; // the label keeps its previous text
};
ValoreMostratoOBD ValoreMostrato(int canale);

// One item of the panel's menus, by channel.
struct VoceMenuOBD {
    QString testo;
    bool visibile = false; // visible and enabled
};
// The display menu: one item per channel, offered for the channels present;
// abilitato is false (the whole menu off) while no channel is present.
std::array<VoceMenuOBD, NumeroCanaliOBD> VociMenuVisualizzabiliOBD(bool& abilitato);
// The chart menu's OBD items: with costruisci false all hidden; otherwise
// offered for the present, displayed, chartable channels.
std::array<VoceMenuOBD, NumeroCanaliOBD> VociMenuGraficabiliOBD(bool costruisci);

// One row of the panel: a displayed channel, its caption and tooltip.
struct RigaPannelloOBD {
    int canale;
    QString etichetta; // name, and " [unit]" when it has one
    QString tooltip;   // empty: the panel's own
};
// The displayed channels in channel order, as the panel stacks them.
std::vector<RigaPannelloOBD> RighePannelloOBD();

} // namespace gasecu
