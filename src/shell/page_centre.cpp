/*
 * Centres groups of widgets by measuring the rectangle around the visible ones and moving the
 * whole group by one offset, which keeps their spacing.
 */
#include "shell/page_centre.h"

#include <QWidget>

#include <algorithm>

namespace gasecu {

void CentroControlliPagina(QWidget* pagina, std::initializer_list<const QWidget*> fuori)
{
    if (!pagina)
        return;
    // On a page 1000 wide, a child of 900 or more counts as background.
    auto escluso = [&](const QWidget* w) {
        // a background spans the page
        return w->isWindow() || w->width() >= pagina->width() * 9 / 10
            || std::find(fuori.begin(), fuori.end(), w) != fuori.end();
    };
    const QList<QWidget*> figli = pagina->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QRect blocco;
    for (const QWidget* w : figli)
        if (!escluso(w) && !w->isHidden())
            blocco |= w->geometry();
    if (blocco.isEmpty())
        return;
    const int sinistra = std::max(0, (pagina->width() - blocco.width()) / 2);
    // Page 1000, block 600 wide starting at 20: the target is 200, so the step is 180.
    const int passo = sinistra - blocco.left();
    if (passo == 0)
        return;
    for (QWidget* w : figli)
        if (!escluso(w))
            w->move(w->x() + passo, w->y());
}

void CentroInAltezza(std::initializer_list<QWidget*> blocco, int basso)
{
    QRect r;
    for (const QWidget* w : blocco)
        if (w && !w->isHidden())
            r |= w->geometry();
    if (r.isEmpty())
        return;
    const int passo = std::max(0, (basso - r.height()) / 2) - r.top();
    if (passo == 0)
        return;
    // Hidden widgets move too, keeping their place in the block for when they are shown.
    for (QWidget* w : blocco)
        if (w)
            w->move(w->x(), w->y() + passo);
}

} // namespace gasecu
