#pragma once
// The 54 OBD channels: reset, texts, formats and chart settings, and the
// marking of the channels in use from the PID lists (and back).
#include "live/views.h"
#include "obd/obd_state.h"

namespace gasecu {

// What a channel's texts reload gives it; one row per channel.
struct ImpostazioneCanaleOBD {
    std::uint8_t pid; // its own PID; 0 for the fuel pressure (7) and the O2 sensors (13..24)
    const char* formato;
    std::uint8_t rosso, verde, blu;
    std::uint8_t secondaScala = 0;
    double massimoScala = 4000;
    std::int16_t divisioniScala = 9;
    std::uint8_t traccia1 = 3;
    std::uint8_t traccia2 = 1;
    bool graficabile = true;
};
extern const ImpostazioneCanaleOBD ImpostazioniCanaliOBD[NumeroCanaliOBD];

// RGB as the chart takes it: red in the low byte.
constexpr std::int32_t ColoreRGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Every channel absent, blank, not in use, its own PID; the full-scale values
// and the fuel-pressure factor back to their defaults.
void AzzeroCanaliOBD();
// Names, tooltips and units from language section PARAMETRIOBD, then formats
// and chart settings. Call after the PIDs and Supportato are up to date.
void CaricoTestiCanaliOBD();
// The key a channel's name and tooltip come from ("0C", "16_1D", "16_13").
QString ChiaveTestoCanaleOBD(int canale);
// Channels in use from ElencoPIDLetti; rebuilds ElencoPIDInUso from them.
void SegnoCanaliOBDUsati();
// Blanks every value; flag -1 builds ElencoPIDNuovo from the chosen channels,
// any other ElencoPIDInUso from the channels in use (channel order, at most
// MassimoPIDSelezionabili).
void PreparoElencoPIDRichiesti(int flag);

// The live decoders' view of the channels: values, formats, names and units,
// and which fuel trims the ECU relays. The program installs it at start.
SorgenteOBD& SorgenteCanaliOBD();

} // namespace gasecu
