#include "shell/style.h"

namespace gasecu {

QIcon StileProgramma::standardIcon(StandardPixmap icona, const QStyleOption* opzione, const QWidget* widget) const
{
    switch (icona) {
    case SP_TitleBarMenuButton:
    case SP_TitleBarMinButton:
    case SP_TitleBarMaxButton:
    case SP_TitleBarCloseButton:
    case SP_TitleBarNormalButton:
    case SP_TitleBarShadeButton:
    case SP_TitleBarUnshadeButton:
    case SP_TitleBarContextHelpButton:
        return {};
    default:
        return QProxyStyle::standardIcon(icona, opzione, widget);
    }
}

} // namespace gasecu
