#pragma once
// The export destination picker EsportaFile: a folder dialog that starts from
// the destination of the last export and leaves the choice in
// PercorsoEsportazione (empty when cancelled).
#include <QString>

class QWidget;

namespace gasecu {

// The destination folder of the last export, for the whole run.
inline QString PercorsoEsportazione;

// Modal; true when a folder was chosen.
bool ScelgoDestinazioneEsportazione(QWidget* genitore);

} // namespace gasecu
