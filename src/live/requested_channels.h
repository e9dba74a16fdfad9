#pragma once
#include "shell/conversions.h"
// Which channels the open page's live block carries, in block order, where
// each value lives in the sample, and the decoder of the live data block.
#include "live/channel_table.h"
#include "live/sample.h"
#include "platform/serial_port.h"

#include <array>
#include <cstdint>

namespace gasecu {

struct VoceCanaleRichiesto {
    std::int16_t IdCanale = -1; // 0..52 live, 100..153 OBD, 200 error count, 202 ECU time stamp, -1 end
    std::int16_t Registrato = 0;
};
inline constexpr int VociCanaliRichiesti = 53;
inline constexpr std::int16_t IdConteggioErrori = 200;
inline constexpr std::int16_t IdTempoCentralina = 202;
inline constexpr std::int16_t PrimoIdOBD = 100;

inline std::array<VoceCanaleRichiesto, VociCanaliRichiesti> ListaCanaliRichiesti{};
// Slot (list position) of each live channel, -1 when the list does not carry it.
inline std::array<std::int16_t, NumeroCanali> MappaPosizioniCanali{};
// Running index of each OBD channel among the list's OBD entries, -1 absent.
inline std::array<std::int16_t, NumeroCanaliOBD> MappaPosizioniOBD{};
// The live chart's trace of each channel; cleared with the maps.
inline std::array<std::int16_t, NumeroCanali> ProfiloCanale{};
inline std::array<std::int16_t, NumeroCanaliOBD> ProfiloCanaleOBD{};

// Every entry -1 and not recorded (start-up).
void AzzeroCanaliRichiesti();
// Rebuilds both maps (and clears both profile maps) from the list.
void PreparoIndiciCanali();
// Writes ids from entry 0, -1 after them, recorded flags as given; then the maps.
void ImpostoCanaliRichiesti(std::initializer_list<VoceCanaleRichiesto> voci);
// The live page's list: the 24 channels of the live data block (channel 20
// in place of 47 on a DJX), the error count, the ECU stamp and DELTAPORTATA;
// every channel recorded.
void ImpostoListaPaginaVivo(bool djx);
// The first 24 entries alone (the lambda probe page).
void ImpostoListaSondaLambda();

// Slot of a live channel, -1 none (also outside 0..52).
int SlotCanale(int canale);

// Decodes a live data block (byte 1 0x61, byte 2 the local id, values from
// byte 3) into sample 0 by the list; also the ECU stamp pair and the fault
// count indicator.
void InterpretoListaCanali(const Bytes& risposta);

} // namespace gasecu
