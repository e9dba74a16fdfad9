#include "shell/style.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTimer>

#include <algorithm>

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

void DisegnoSegnoFuoco(QPainter* pittore, const QRect& r) { cornice(pittore, r); }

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
    if ((controllo == CC_ScrollBar || controllo == CC_Slider || controllo == CC_ComboBox || controllo == CC_SpinBox
         || controllo == CC_ToolButton)
        && conIlFuoco(opzione))
        cornice(pittore, opzione->rect);
}

void StileProgramma::drawPrimitive(PrimitiveElement elemento, const QStyleOption* opzione, QPainter* pittore,
                                   const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(elemento, opzione, pittore, widget);
    // a combo or spin box's own text box is framed with its box
    if (elemento == PE_PanelLineEdit && conIlFuoco(opzione) && qobject_cast<const QLineEdit*>(widget)
        && !qobject_cast<const QComboBox*>(widget->parentWidget())
        && !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()))
        cornice(pittore, opzione->rect);
}

namespace {
// A scroll area the fitter reaches with Tab (not the window's page area).
QAbstractScrollArea* AreaConTab(QObject* o)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(o);
    return area && !qobject_cast<QMdiArea*>(area) && (area->focusPolicy() & Qt::TabFocus) ? area : nullptr;
}
} // namespace

bool StileProgramma::eventFilter(QObject* oggetto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::FocusIn || tipo == QEvent::FocusOut) {
        if (QAbstractScrollArea* area = AreaConTab(oggetto))
            area->viewport()->update();
    } else if (tipo == QEvent::Paint && !dipingoVista_) {
        auto* vista = qobject_cast<QWidget*>(oggetto);
        QAbstractScrollArea* area = vista ? AreaConTab(vista->parentWidget()) : nullptr;
        if (area && area->viewport() == vista && area->hasFocus() && area->isEnabled()) {
            // the view paints itself first, then the frame goes over its edges
            dipingoVista_ = true;
            QCoreApplication::sendEvent(vista, evento);
            dipingoVista_ = false;
            QPainter pittore(vista);
            cornice(&pittore, vista->rect());
            return true;
        }
    }
    return QProxyStyle::eventFilter(oggetto, evento);
}

namespace {

// Tab reaches the chosen option of a group: the platform hands it to the
// option last given the keys, which a page choosing an option itself (from
// what the ECU holds) leaves on another one, whose Space would then change it.
void TabAllaScelta(QRadioButton* scelta)
{
    QWidget* gruppo = scelta->parentWidget();
    if (!gruppo)
        return;
    const auto opzioni = gruppo->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    const bool esclusive = std::any_of(opzioni.begin(), opzioni.end(),
                                       [scelta](QRadioButton* o) { return o != scelta && o->autoExclusive(); });
    if (!esclusive)
        return;
    for (QRadioButton* o : opzioni)
        if (o == scelta || o->autoExclusive())
            o->setFocusPolicy(o == scelta ? Qt::FocusPolicy(o->focusPolicy() | Qt::TabFocus)
                                          : Qt::FocusPolicy(o->focusPolicy() & ~Qt::TabFocus));
}

} // namespace

void StileProgramma::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (QAbstractScrollArea* area = AreaConTab(widget); area && !area->property("SegnoFuocoVista").toBool()) {
        area->setProperty("SegnoFuocoVista", true);
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
    }
    if (auto* opzione = qobject_cast<QRadioButton*>(widget); opzione && !opzione->property("TabAllaScelta").toBool()) {
        opzione->setProperty("TabAllaScelta", true);
        QObject::connect(opzione, &QAbstractButton::toggled, opzione, [opzione](bool scelta) {
            if (!scelta)
                return;
            TabAllaScelta(opzione);
            // a page may set the whole group with its exclusion off: once it is back
            QTimer::singleShot(0, opzione, [opzione] {
                if (opzione->isChecked())
                    TabAllaScelta(opzione);
            });
        });
        if (opzione->isChecked())
            TabAllaScelta(opzione);
        return;
    }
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

QPixmap StileProgramma::generatedIconPixmap(QIcon::Mode modo, const QPixmap& immagine, const QStyleOption* opzione) const
{
    if (modo != QIcon::Disabled || !opzione || immagine.isNull())
        return QProxyStyle::generatedIconPixmap(modo, immagine, opzione);
    // the grey is drawn from the palette's disabled background alone
    const QRgb sfondo = opzione->palette.color(QPalette::Disabled, QPalette::Window).rgba();
    const qint64 chiave = immagine.cacheKey();
    const auto g = std::find_if(grigie_.begin(), grigie_.end(),
                                [&](const Grigia& x) { return x.immagine == chiave && x.sfondo == sfondo; });
    if (g != grigie_.end()) {
        std::rotate(grigie_.begin(), g, g + 1);
        return grigie_.front().fatta;
    }
    constexpr std::size_t Tenute = 4;
    if (grigie_.size() >= Tenute)
        grigie_.pop_back();
    grigie_.insert(grigie_.begin(), Grigia{chiave, sfondo, QProxyStyle::generatedIconPixmap(modo, immagine, opzione)});
    return grigie_.front().fatta;
}

void StileProgramma::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    const QColor grigio(96, 96, 96);
    for (QPalette::ColorRole ruolo : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, ruolo, grigio);
}

} // namespace gasecu
