#pragma once
// The user-map tree, the four name boxes and the list of the ECU folder's
// maps, as the pages that save the ECU's maps as a user map show them; what
// the fitter does with them goes to the page's controller.
#include "mapfiles/map_choice.h"
#include "widgets/map_tree_widget.h"

#include <functional>
#include <utility>
#include <vector>

class QLineEdit;
class QListWidget;
class QString;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace gasecu {

class AlberoECampiMappa {
public:
    // What the controller hears: a node chosen (clicked, or Return on it), a
    // name typed, a map of the list double-clicked.
    std::function<void(int)> nodoScelto;
    std::function<void(CampoMappa, const QString&)> campoScritto;
    std::function<void(const QString&)> mappaScelta;

    // The tree LMappe; its events go to the page's filter.
    QTreeWidget* creoAlbero(QWidget* pagina);
    // A name box: only the characters a folder or file name of a user map may
    // hold, typed or pasted (the save checks the names again); its events go
    // to the page's filter.
    QLineEdit* creoCasella(QWidget* pagina, const QString& nome, CampoMappa campo);
    // The sorted list ListaBLN1.
    QListWidget* creoLista(QWidget* pagina);

    void mostroAlbero(const AlberoMappe& albero);
    void selezionoNodo(int indice);
    // The item's node goes to nodoScelto; none, nothing.
    void scelgo(QTreeWidgetItem* elemento);
    void mostroCampi(const CampiMappa& campi);

    const std::vector<std::pair<QLineEdit*, CampoMappa>>& caselle() const { return caselle_; }

private:
    QTreeWidget* albero_ = nullptr;
    QListWidget* lista_ = nullptr;
    std::vector<QTreeWidgetItem*> elementi_;
    std::vector<std::pair<QLineEdit*, CampoMappa>> caselle_;
};

} // namespace gasecu
