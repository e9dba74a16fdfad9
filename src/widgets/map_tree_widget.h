#pragma once
// The map tree shown in a tree control, one item per node, as the upload and
// save-map pages show it.
#include "mapfiles/map_tree.h"

#include <QTreeWidget>

#include <vector>

namespace gasecu {

// Item data: the node's path and its index in the tree.
inline constexpr int RuoloPercorsoNodo = Qt::UserRole;
inline constexpr int RuoloIndiceNodo = Qt::UserRole + 1;

// Fills the control (its signals held) and returns the item of every node;
// the top-level items are expanded.
std::vector<QTreeWidgetItem*> RiempioAlberoMappe(QTreeWidget* controllo, const AlberoMappe& albero);
// Makes node indice current and visible, without signals.
void SelezionoNodoAlbero(QTreeWidget* controllo, const std::vector<QTreeWidgetItem*>& elementi, int indice);

} // namespace gasecu
