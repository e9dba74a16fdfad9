#pragma once
// The transients page's live block (61 A3): the channel walk into the current
// sample, with the channels computed from others and the cursor indexes of
// the advance map. Headless: the page shows what it leaves in the sample.
#include "platform/serial_port.h"

#include <QString>

#include <optional>

namespace gasecu {

// The block's entries that are no live channel: the intake-air temperature
// (OBD channel 11), the air-temperature status and the external variator.
inline constexpr int IdAriaOBD = 111, IdStatoAria = 201, IdVariatore = 203;

struct ContestoVivoTransitori {
    int parolaSonde = 0;       // C9 configuration word: bit 4 probe 1 fitted, bit 5 probe 2
    double parolaImpianto = 0; // configuration word 161: bit 3 injection on every revolution
    bool djx = false;
    // The advance cursor: grid rows and columns, the map kind and its axes.
    int righeMappa = 1, colonneMappa = 16;
    bool mappa16x8 = false;
    double asseMAP[8] = {};
    double asseGiri[16] = {};
};

// The advance-map cells the engine works in: rows and columns, first to last.
struct CursoreAnticipi {
    int primaRiga = 0, ultimaRiga = 0, primaColonna = 0, ultimaColonna = 0;
    bool operator==(const CursoreAnticipi&) const = default;
};

struct EsitoVivoTransitori {
    std::optional<int> variatore;  // the external variator's command byte
    std::optional<int> statoAria;  // the intake-air status byte
    std::optional<CursoreAnticipi> cursore; // both indexes numeric
};

// Walks the block by the requested list; the sample's slots get their texts
// (8 characters), OBD channel 11 its OBD slot, the error count the diagnosis
// indicator. Guarded one-byte values past the end keep their previous text.
EsitoVivoTransitori DecodificoBloccoTransitori(const Bytes& risposta, const ContestoVivoTransitori& c);

// The text of a cursor index pair: first and last, 4 characters each.
QString TestoIndici(int primo, int ultimo);
// The first and last index of a pair text; nothing when either is no number.
std::optional<std::pair<int, int>> IndiciDaTesto(const QString& testo);

// The fraction 0..1 of column `colonna` of the open-loop table at engine speed
// n: 0 at breakpoint i, 0.5 at the mid-point, 1 at breakpoint i+1. The column
// is the first one whose breakpoints hold n; nothing outside b(0)..b(16).
struct PosizioneColonna {
    int colonna = 0;
    double frazione = 0;
};
std::optional<PosizioneColonna> ColonnaGiri(double n, const double (&b)[17], const double (&m)[16]);

} // namespace gasecu
