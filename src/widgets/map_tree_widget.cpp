/*
 * Turns the flat node list of a map tree into tree items, and finds a node's item again by its
 * index. The returned vector links the two steps: position i holds the item of node i. Its
 * pointers hold only until the next fill, since clear() deletes the items.
 */
#include "widgets/map_tree_widget.h"

#include "shell/ui.h"

#include <QIcon>
#include <QSignalBlocker>

namespace gasecu {

std::vector<QTreeWidgetItem*> RiempioAlberoMappe(QTreeWidget* controllo, const AlberoMappe& albero)
{
    const QSignalBlocker blocco(controllo);
    controllo->clear();
    std::vector<QTreeWidgetItem*> elementi(albero.Nodi.size(), nullptr);
    // Parents come before their children in the node list.
    for (std::size_t i = 0; i < albero.Nodi.size(); ++i) {
        const NodoAlbero& n = albero.Nodi[i];
        // A parent must have a lower index, as its item has to exist already: node 3 with Genitore
        // 1 goes under item 1, with -1 or 5 it becomes a top-level item.
        QTreeWidgetItem* genitore =
            n.Genitore >= 0 && std::size_t(n.Genitore) < i ? elementi[std::size_t(n.Genitore)] : nullptr;
        auto* e = genitore ? new QTreeWidgetItem(genitore) : new QTreeWidgetItem(controllo);
        e->setText(0, TestoNodoMostrato(n));
        e->setData(0, RuoloPercorsoNodo, QString::fromStdString(n.Percorso.string()));
        e->setData(0, RuoloIndiceNodo, int(i));
        if (!n.Logo.empty())
            e->setIcon(0, QIcon(CaricoImmagine(n.Logo, QSize(24, 24))));
        elementi[i] = e;
    }
    for (QTreeWidgetItem* e : elementi)
        if (e && e->parent() == nullptr)
            e->setExpanded(true);
    return elementi;
}

void SelezionoNodoAlbero(QTreeWidget* controllo, const std::vector<QTreeWidgetItem*>& elementi, int indice)
{
    if (indice < 0 || std::size_t(indice) >= elementi.size())
        return;
    const QSignalBlocker blocco(controllo);
    controllo->setCurrentItem(elementi[std::size_t(indice)]);
    controllo->scrollToItem(elementi[std::size_t(indice)]);
}

} // namespace gasecu
