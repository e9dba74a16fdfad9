#include "shell/page_centre.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace gasecu {

void CentroControlliPagina(QWidget* pagina, std::initializer_list<const QWidget*> fuori)
{
    if (!pagina)
        return;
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
    const int passo = sinistra - blocco.left();
    // Down the page: on a page much taller than the drawing the block stands
    // in the middle of the room above the bottom row, not under the title
    // with the row pinned far below; back at its drawn place on a small one.
    int cimaBassa = pagina->height();
    for (const QWidget* w : fuori)
        if (w && !w->isHidden() && w->y() > pagina->height() / 2)
            cimaBassa = std::min(cimaBassa, w->y());
    const bool rigaInBasso = cimaBassa < pagina->height();
    const QVariant disegno = pagina->property("cimaDisegno");
    const int cima = disegno.isValid() ? disegno.toInt() : blocco.top();
    if (!disegno.isValid() && rigaInBasso)
        pagina->setProperty("cimaDisegno", cima);
    const int mezzo = (cimaBassa - blocco.height()) / 2;
    const int cimaVoluta = rigaInBasso && mezzo - cima > pagina->height() / 10 ? mezzo : cima;
    const int passoGiu = cimaVoluta - blocco.top();
    if (passo == 0 && passoGiu == 0)
        return;
    for (QWidget* w : figli)
        if (!escluso(w))
            w->move(w->x() + passo, w->y() + passoGiu);
}

} // namespace gasecu
