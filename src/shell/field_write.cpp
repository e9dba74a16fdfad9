#include "shell/field_write.h"

#include <QLineEdit>

namespace gasecu {

// QLineEdit keeps exactly this: its modified flag is set by the fitter's edits
// only and cleared by setText.
bool CampoDaScrivere(const QLineEdit* campo) { return campo && campo->isModified(); }

void CampoScritto(QLineEdit* campo)
{
    if (campo)
        campo->setModified(false);
}

} // namespace gasecu
