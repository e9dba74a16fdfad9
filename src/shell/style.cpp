#include "shell/style.h"

#include <QMdiSubWindow>

namespace gasecu {

QIcon StileProgramma::standardIcon(StandardPixmap icona, const QStyleOption* opzione, const QWidget* widget) const
{
    if (qobject_cast<const QMdiSubWindow*>(widget)) {
        switch (icona) {
        case SP_TitleBarMinButton:
        case SP_TitleBarMaxButton:
        case SP_TitleBarCloseButton:
        case SP_TitleBarNormalButton:
        case SP_TitleBarShadeButton:
        case SP_TitleBarUnshadeButton:
        case SP_TitleBarContextHelpButton:
            return {};
        default:
            break;
        }
    }
    return QProxyStyle::standardIcon(icona, opzione, widget);
}

} // namespace gasecu
