#pragma once
// The readouts the calibration pages share from blocks A8 and A9 (mapping,
// feed and changeover states, the gas conditions), as texts and colours: the
// pages paint them on their own controls.
#include "live/views.h"

#include <QString>

#include <optional>

namespace gasecu {

struct LetturaCella {
    QString testo;
    std::optional<Colori> colori; // nothing: the cell keeps the colours it has
};

// A percentage towards a threshold: at 100 or more the bar gives way to its label.
struct LetturaQuota {
    int valore = 0; // 0..100
    bool piena = false;
};

// Channel 24: 1 red, 3 green, anything else yellow.
LetturaCella LetturaStatoAutomappatura();
// Channel 22, coloured only when it holds a number; green on black outside the ranges.
LetturaCella LetturaStatoAlimentazione();
// Bit 0 of channel 21: petrol red, gas green; nothing when it holds no number.
std::optional<LetturaCella> LetturaCommutatore();
// Channel 45 against the pressure-difference threshold: green above it, else red.
LetturaCella LetturaDeltaPressione();
// Channel 2 against the gas-temperature threshold (a negative one counts as 0).
LetturaCella LetturaTemperaturaGas();
// Channels 42 (water temperature) and 44 (time since ignition).
LetturaQuota LetturaQuotaCanale(int canale);

} // namespace gasecu
