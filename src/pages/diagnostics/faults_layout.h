#pragma once
// Where the fault-code page puts its controls for a page of W x H window
// units (1/1440 inch): the button row centred on Esci at the bottom, the status
// line above it, the grid, count and the two text boxes in the rest, and the
// calibration frame over the grid area.
#include <QRectF>

namespace gasecu {

struct DisposizioneDiagnostica {
    QRectF Esci{0, 7800, 1695, 495};
    QRectF Rileggi{0, 7800, 1815, 495};
    QRectF Cancella{0, 7800, 1815, 495};
    QRectF Calibrazione{0, 7800, 1815, 495};
    QRectF MemErrori{0, 7800, 1815, 495};
    QRectF EsportaCSV{0, 7800, 1815, 495};
    QRectF BloccoDiagnosi{0, 7800, 1815, 495};
    QRectF Segnalazione1{120, 6360, 11175, 735};
    QRectF MappaErrori{120, 840, 10815, 2805};
    QRectF GuidaDiagnosi{120, 4320, 5655, 2415};
    QRectF ContestoAss{6120, 4320, 5655, 2415};
    QRectF LabDia0{120, 3840, 2895, 255};
    QRectF DuePunti{3000, 3840, 255, 255};
    QRectF NErrori{3360, 3840, 855, 255};
    QRectF BoxCal{960, 360, 11295, 6015};
    // The row: which of Rileggi .. EsportaCSV (in the row's order: Rileggi,
    // Cancella, BloccoDiagnosi, Calibrazione, MemErrori, EsportaCSV) it holds,
    // and where it must end (the edition's mark beyond; 0: the page's width).
    bool NellaRiga[6] = {true, true, true, true, true, true};
    double FineRiga = 0;
    // Where the calibration frame must end (the edition's mark under it; 0: no limit).
    double FondoCal = 0;
    // Inside BoxCal.
    QRectF TastoOK1{4920, 5160, 1455, 495};
    QRectF TastoAnnulla1{4920, 5160, 1455, 495};
    QRectF Segnalazione{120, 4440, 11175, 495};
    QRectF BoxDati{120, 1560, 11055, 4335};
    QRectF BoxAggiuntivi{360, 1440, 11055, 5655};
    QRectF LabCal0{120, 240, 7935, 255};
    QRectF CalibraErrori{120, 480, 10935, 960};
    QRectF AbilitoDisabilito0{0, 1560, 2655, 495};
    QRectF AbilitoDisabilito1{0, 1560, 2655, 495};
    QRectF Avanzate{0, 1560, 2655, 495};
    QRectF PAggiuntivi{0, 1560, 2655, 495};
    // Inside BoxDati.
    QRectF PicDis{120, 240, 10695, 3975};
};

// One pass over d (its current places and sizes). A page too low for a grid of
// positive height stops the pass there: the controls not yet placed keep
// their places, and the result is false.
bool DispongoDiagnostica(double larghezza, double altezza, DisposizioneDiagnostica& d);

} // namespace gasecu
