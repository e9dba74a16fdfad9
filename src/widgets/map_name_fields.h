#pragma once
// The user-map tree, the four name boxes, the extensions label and the list of
// the ECU folder's maps, as the pages that save the ECU's maps as a user map
// show them; what the fitter does with them goes to the page's controller.
// A page shows them by inheriting this class: the controls keep the form's names.
#include "mapfiles/map_choice.h"
#include "widgets/map_tree_widget.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QString;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace gasecu {

class AlberoECampiMappa {
public:
    // The roles of a tree node's data holding its real folder on disk and its index.
    static constexpr int RuoloPercorso = RuoloPercorsoNodo;
    static constexpr int RuoloIndice = RuoloIndiceNodo;

    QTreeWidget* LMappe = nullptr;
    QLineEdit *NomeMarca = nullptr, *NomeModello = nullptr, *NomeCentralina = nullptr, *NomeOwlMod = nullptr;
    QLabel* LabEste = nullptr;
    QListWidget* ListaBLN1 = nullptr;

protected:
    // What the controller hears: a node chosen (clicked, or Return on it), a
    // name typed, a box taking and leaving the keys, a map of the list
    // double-clicked.
    template <class Controllore>
    void collegoControllore(Controllore& c)
    {
        nodoScelto_ = [&c](int nodo) { c.scelgoNodo(nodo); };
        campoScritto_ = [&c](CampoMappa campo, const QString& t) { c.scrivoCampo(campo, t); };
        campoEntrato_ = [&c](CampoMappa campo) { c.entroCampo(campo); };
        campoLasciato_ = [&c](CampoMappa campo) { c.lascioCampo(campo); };
        mappaScelta_ = [&c](const QString& mappa) { c.scelgoMappa(mappa); };
    }

    // The tree LMappe; its events go to the page's filter.
    void creoAlbero(QWidget* pagina);
    // The name boxes, then LabEste with the map files' extensions and the
    // sorted list ListaBLN1. A box takes only the characters a folder or file
    // name of a user map may hold, typed or pasted (the save checks the names
    // again); its events go to the page's filter.
    void creoCampi(QWidget* pagina);

    void mostroAlberoMappe(const AlberoMappe& albero);
    void selezionoNodoAlbero(int indice);
    void mostroCampiMappa(const CampiMappa& campi);
    // The keys to the tree (none) or to the name box of campo.
    void fuocoSceltaMappa(std::optional<CampoMappa> campo);
    // The item's node goes to the controller; none, nothing.
    void scelgo(QTreeWidgetItem* elemento);
    // From the page's event filter: a name box taking or leaving the keys.
    void eventoCasella(QObject* o, QEvent* e);

private:
    QLineEdit* creoCasella(QWidget* pagina, const QString& nome, CampoMappa campo);

    std::function<void(int)> nodoScelto_;
    std::function<void(CampoMappa, const QString&)> campoScritto_;
    std::function<void(CampoMappa)> campoEntrato_, campoLasciato_;
    std::function<void(const QString&)> mappaScelta_;
    std::vector<QTreeWidgetItem*> elementi_;
    std::vector<std::pair<QLineEdit*, CampoMappa>> caselle_;
};

} // namespace gasecu
