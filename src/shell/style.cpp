#include "shell/style.h"

#include <QPainter>
#include <QStyleOptionButton>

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

void StileProgramma::drawControl(ControlElement elemento, const QStyleOption* opzione, QPainter* pittore,
                                 const QWidget* widget) const
{
    QProxyStyle::drawControl(elemento, opzione, pittore, widget);
    if (elemento != CE_PushButton || !(opzione->state & State_HasFocus) || !(opzione->state & State_Enabled))
        return;
    pittore->save();
    pittore->setRenderHint(QPainter::Antialiasing);
    pittore->setPen(QPen(QColor(232, 150, 30), 2));
    pittore->setBrush(Qt::NoBrush);
    pittore->drawRoundedRect(QRectF(opzione->rect).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    pittore->restore();
}

} // namespace gasecu
