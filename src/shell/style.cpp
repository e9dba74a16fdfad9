#include "shell/style.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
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

namespace {

bool conIlFuoco(const QStyleOption* opzione)
{
    return (opzione->state & QStyle::State_HasFocus) && (opzione->state & QStyle::State_Enabled);
}

void cornice(QPainter* pittore, const QRect& r)
{
    pittore->save();
    pittore->setRenderHint(QPainter::Antialiasing);
    pittore->setPen(QPen(QColor(232, 150, 30), 2));
    pittore->setBrush(Qt::NoBrush);
    pittore->drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    pittore->restore();
}

} // namespace

void StileProgramma::drawControl(ControlElement elemento, const QStyleOption* opzione, QPainter* pittore,
                                 const QWidget* widget) const
{
    QProxyStyle::drawControl(elemento, opzione, pittore, widget);
    if (!conIlFuoco(opzione))
        return;
    if (elemento == CE_PushButton)
        cornice(pittore, opzione->rect);
    // a text, a list or a grid reached by Tab shows no caret or faint mark of
    // its own, and a tab bar a dotted line only after Tab: its frame tells
    if ((elemento == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget)) || elemento == CE_TabBarTab)
        cornice(pittore, opzione->rect);
    // the platform marks an option or a check box only once Tab has been
    // pressed in the window, and one without a caption not at all
    if (elemento == CE_CheckBox)
        cornice(pittore, subElementRect(SE_CheckBoxFocusRect, opzione, widget).adjusted(-3, -2, 3, 2));
    if (elemento == CE_RadioButton)
        cornice(pittore, subElementRect(SE_RadioButtonFocusRect, opzione, widget).adjusted(-3, -2, 3, 2));
}

void StileProgramma::drawComplexControl(ComplexControl controllo, const QStyleOptionComplex* opzione,
                                        QPainter* pittore, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(controllo, opzione, pittore, widget);
    if ((controllo == CC_ScrollBar || controllo == CC_Slider || controllo == CC_ComboBox || controllo == CC_SpinBox)
        && conIlFuoco(opzione))
        cornice(pittore, opzione->rect);
}

void StileProgramma::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    auto* barra = qobject_cast<QScrollBar*>(widget);
    if (!barra)
        return;
    // an area's own bars sit in a container of the area; the pages themselves
    // sit, further up, in the window's page area, which is a scroll area too
    QWidget* contenitore = barra->parentWidget();
    if (contenitore && (qobject_cast<QAbstractScrollArea*>(contenitore)
                        || qobject_cast<QAbstractScrollArea*>(contenitore->parentWidget())))
        return;
    barra->setFocusPolicy(Qt::StrongFocus);
    // a scroll bar's keys move a view; on a value, Right and Up mean more
    barra->setInvertedControls(false);
}

void StileProgramma::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    const QColor grigio(96, 96, 96);
    for (QPalette::ColorRole ruolo : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, ruolo, grigio);
}

} // namespace gasecu
