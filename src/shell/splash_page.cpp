/*
 * A frameless splash window with two labels, both hidden until a resize fills one with the
 * edition's picture and shows it.
 */
#include "shell/editions.h"
#include "shell/look.h"
#include "shell/ui.h"

namespace gasecu {

PaginaInizio::PaginaInizio(QWidget* genitore)
    : QWidget(genitore, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("PaginaInizio"));
    InizioQU = CreoEtichetta(this, QStringLiteral("InizioQU"));
    InizioVestol = CreoEtichetta(this, QStringLiteral("InizioVestol"));
    InizioQU->hide();
    InizioVestol->hide();
}

void PaginaInizio::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The flag is read at each resize, so the edition must be set before the first; any but VESTOL
    // gets InizioQU.
    QLabel* l = FlagEdizione.VESTOL ? InizioVestol : InizioQU;
    l->setGeometry(0, 0, width(), height());
    l->setScaledContents(true);
    l->setPixmap(CaricoImmagine(FileSplashEdizione(), size()));
    l->setEnabled(true);
    l->show();
}

} // namespace gasecu
