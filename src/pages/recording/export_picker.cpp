/*
 * Asks for the export folder in a modal dialog and keeps the answer in the shared path, which is
 * both where the dialog starts and where the caller reads the result.
 */
#include "pages/recording/export_picker.h"

#include "shell/language.h"
#include "shell/ui.h"

#include <QFileDialog>

namespace gasecu {

bool ScelgoDestinazioneEsportazione(QWidget* genitore)
{
    const QString sezione = QStringLiteral("EsportaFile");
    QFileDialog d(genitore, LeggoTestoLingua(sezione, QStringLiteral("CAPTION")), PercorsoEsportazione.trimmed());
    d.setObjectName(sezione);
    d.setWindowIcon(IconaEdizione());
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    // the same dialog on every desktop, and one the tests can drive
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setLabelText(QFileDialog::LookIn, LeggoTestoLingua(sezione, QStringLiteral("LABSF.0")));
    d.setLabelText(QFileDialog::Accept, LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESPORTA")));
    d.setLabelText(QFileDialog::Reject, LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ANNULLA")));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) {
        // Cancelling also forgets the earlier destination, so the next call starts from whatever
        // folder the caller puts in.
        PercorsoEsportazione.clear();
        return false;
    }
    PercorsoEsportazione = d.selectedFiles().constFirst().trimmed();
    // A name that trims to nothing counts as no choice.
    return !PercorsoEsportazione.isEmpty();
}

} // namespace gasecu
