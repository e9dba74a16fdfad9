#include "pages/diagnostics/faults_layout.h"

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
    double larga = 0;
    for (const QRectF* r : fila)
        larga += r->width() + (r == fila[0] ? 0 : 0.2 * d.Esci.width());
    double x = W / 2 - larga / 2;
    for (QRectF* r : fila) {
        sinistra(*r, x);
        x += r->width() + 0.2 * d.Esci.width();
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

    // The calibration frame covers the grid down to the status line.
    d.BoxCal = QRectF(g.left(), g.top(), g.width(), d.Segnalazione1.bottom() - g.top());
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
