#pragma once
// The installation's records in the map image file (OWLMAPPA.TMP) and the
// values derived from the installation when it is saved.
#include "mapfiles/map_record.h"
#include "params/records.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <span>

namespace gasecu::impianto {

// Fills the installation parameters from the map image; false when the file is
// missing or refused (then nothing changes).
bool LeggoParametriImpiantoDaFile(const std::filesystem::path& file);

struct EsitoSalvataggioImpianto {
    bool ok = true;       // false: nothing was written, messaggio tells why
    bool scritto = false; // the file was there and has been written
    QString messaggio;
};
// Saves the installation into the map image: the records are built in memory
// and the file written whole; the values as read follow only a written file.
// azzeroDiagnosi clears the diagnosis enables, ricalcolo runs the full
// recompute of the values derived from the engine data.
EsitoSalvataggioImpianto SalvoDatiImpianto(const std::filesystem::path& file, bool azzeroDiagnosi, bool ricalcolo);

// The recompute step alone, on records in memory (C1, C2, open-loop
// corrections and strategy, rpm breakpoints); false when a value does not fit.
bool RicalcoloValoriDerivati(ImmagineMappaInMemoria& r, bool ricalcolo);
// The break points of an axis from its limits, in the form the ECU's version
// takes; an axis whose limits the fitter left as read keeps the points the ECU
// sent.
void PuntiDaLimiti(std::span<Parametro> punti, std::span<const Parametro> limiti);
// Record 313 by the turbo bit.
bool ScrivoRecord313(ImmagineMappaInMemoria& r);

} // namespace gasecu::impianto
