#include "pages/diagnostics/faults_layout.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>

namespace gasecu {

namespace {
void sinistra(QRectF& r, double x) { r.moveLeft(x); }
void alto(QRectF& r, double y) { r.moveTop(y); }
} // namespace

bool DispongoDiagnostica(double W, double H, DisposizioneDiagnostica& d)
{
    // The button row, centred: Exit first, then the page's actions, as on every page.
    alto(d.Esci, H - 1.2 * d.Esci.height());
    const double riga = d.Esci.top();
    QRectF* fila[] = {&d.Esci, &d.Rileggi, &d.Cancella, &d.BloccoDiagnosi, &d.Calibrazione, &d.MemErrori, &d.EsportaCSV};
    auto nellaRiga = [&d](std::size_t i) { return i == 0 || d.NellaRiga[i - 1]; };
    auto larghezza = [&](double spazio) {
        double l = -spazio;
        for (std::size_t i = 0; i < std::size(fila); ++i)
            if (nellaRiga(i))
                l += fila[i]->width() + spazio;
        return l;
    };
    // a fifth of Exit between the buttons, a tenth where that keeps the row
    // left of the mark; centred in the room left of it, else on the page
    const double fine = d.FineRiga > 0 && d.FineRiga < W ? d.FineRiga : W;
    const double largo = 0.2 * d.Esci.width(), stretto = 0.1 * d.Esci.width();
    double spazio = largo, stanza = fine;
    if (larghezza(largo) > fine)
        std::tie(spazio, stanza) = larghezza(stretto) <= fine ? std::pair{stretto, fine}
                                 : larghezza(largo) <= W    ? std::pair{largo, W}
                                                            : std::pair{stretto, W};
    const double larga = larghezza(spazio);
    double x = stanza / 2 - larga / 2;
    for (std::size_t i = 0; i < std::size(fila); ++i) {
        sinistra(*fila[i], x);
        if (nellaRiga(i))
            x += fila[i]->width() + spazio;
    }
    for (QRectF* r : {&d.Rileggi, &d.Cancella, &d.Calibrazione, &d.MemErrori, &d.EsportaCSV, &d.BloccoDiagnosi})
        alto(*r, riga);

    alto(d.Segnalazione1, riga - 1.5 * d.Segnalazione1.height());

    // The grid keeps its top; its height shares the room left with the text boxes.
    const double altezzaGriglia
        = (d.Segnalazione1.top() - d.MappaErrori.top() - 0.5 * d.Segnalazione1.height() - 675) / 2;
    if (altezzaGriglia <= 0)
        return false;
    const double margine = 0.01 * W;
    d.MappaErrori = QRectF(margine, d.MappaErrori.top(), W - 2 * margine, altezzaGriglia);
    const QRectF& g = d.MappaErrori;

    d.Segnalazione1 = QRectF(g.left(), d.Segnalazione1.top(), g.width(), d.Segnalazione1.height());

    const double altoTesti = d.Segnalazione1.top() - 0.5 * d.Segnalazione.height() - g.height();
    d.GuidaDiagnosi = QRectF(g.left(), altoTesti, g.width() / 2 - 50, g.height());
    d.ContestoAss = QRectF(g.right() - d.GuidaDiagnosi.width(), altoTesti, d.GuidaDiagnosi.width(), g.height());

    // The count label centred in the gap between grid and text boxes.
    d.LabDia0.moveTo(g.left(), (g.bottom() + d.GuidaDiagnosi.top() - d.LabDia0.height()) / 2);
    d.DuePunti.moveTo(d.LabDia0.right(), d.LabDia0.top());
    d.NErrori.moveTo(d.DuePunti.right(), d.LabDia0.top());

    // The calibration frame covers the grid down to the status line, or to
    // just above the edition's mark.
    const double fondoCal = d.FondoCal > 0 ? std::min(d.FondoCal, d.Segnalazione1.bottom()) : d.Segnalazione1.bottom();
    d.BoxCal = QRectF(g.left(), g.top(), g.width(), fondoCal - g.top());
    const QRectF& c = d.BoxCal;
    // OK and Cancel side by side about the middle
    d.TastoOK1.moveTo(c.width() / 2 - 1.1 * d.TastoOK1.width(), c.height() - 1.2 * d.TastoOK1.height());
    d.TastoAnnulla1.moveTo(c.width() / 2 + 0.1 * d.TastoOK1.width(), d.TastoOK1.top());
    d.Segnalazione = QRectF(0.05 * c.width(), d.TastoOK1.top() - 0.5 * d.TastoOK1.height() - d.Segnalazione.height(),
                            0.9 * c.width(), d.Segnalazione.height());
    d.BoxDati = QRectF(240, c.height() - d.BoxDati.height() - 240, c.width() - 480, d.BoxDati.height());
    d.BoxAggiuntivi
        = QRectF(240, c.height() - d.BoxAggiuntivi.height() - 240, c.width() - 480, d.BoxAggiuntivi.height());
    d.PicDis.moveTo((d.BoxDati.width() - d.PicDis.width()) / 2, (d.BoxDati.height() - d.PicDis.height()) / 2);

    // The code list fills the room between its caption and the value frame;
    // the four buttons under it share its width with three equal gaps.
    QRectF& l = d.CalibraErrori;
    l = QRectF(d.BoxDati.left(), d.LabCal0.bottom(), c.width() - 2 * d.BoxDati.left(), d.BoxDati.top() - d.LabCal0.bottom());
    d.LabCal0.moveLeft(l.left());
    d.AbilitoDisabilito0.moveTo(l.left(), l.bottom() + 0.5 * d.AbilitoDisabilito0.height());
    const double riga2 = d.AbilitoDisabilito0.top();
    d.PAggiuntivi.moveTo(l.right() - d.PAggiuntivi.width(), riga2);
    const double scarto = (l.width() - 4 * d.AbilitoDisabilito0.width()) / 3;
    d.AbilitoDisabilito1.moveTo(d.AbilitoDisabilito0.right() + scarto, riga2);
    d.Avanzate.moveTo(d.AbilitoDisabilito1.right() + scarto, riga2);
    return true;
}

} // namespace gasecu
