#pragma once
#include "pages/deformation/deformation_codes.h"

namespace gasecu {

// What the deformation page shares with its rows.
struct StatoDeformazioneT {
    int SondaSelezionata = -1; // the probe the page shows
    double TempoGrafico = -1;  // the live charts' time, s; -1: the next block starts it at 0
};
inline StatoDeformazioneT StatoDeformazione;
// Their part of the global reset.
void AzzeroStatoDeformazione();

// What follows the blocks and writes of the deformation and VSR pages.
void RegistroSeguitiDeformazione();
void RegistroSeguitiPagVSR();

} // namespace gasecu
