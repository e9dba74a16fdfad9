#pragma once
// The disk copy page CreaDisco: user maps of one ECU folder copied to another
// folder or disk under the same relative folders.
#include "mapfiles/map_tree.h"
#include "pages/offline/offline_page.h"

#include <filesystem>

class QLineEdit;
class QListWidget;

namespace gasecu {

class AlberoCartelle;

class CreaDisco : public PaginaOffline {
    Q_OBJECT
public:
    explicit CreaDisco(QWidget* genitore = nullptr);

    QTreeWidget* LMappe;
    QListWidget* ListaFile;
    QLineEdit* Destinazione;
    AlberoCartelle* Treefolder1;
    QLabel *LabDisco0, *Segnalazione;
    QLabel *LabDisco1 = nullptr, *LabDisco2 = nullptr; // over the map tree and the file list
    QPushButton* Salva;

    QTreeWidgetItem* nodo(const std::filesystem::path& cartella) const;
    void salvo();

protected:
    void dispongo() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void scelgoNodo(QTreeWidgetItem* elemento);

    AlberoMappe albero_;
    std::vector<QTreeWidgetItem*> elementi_;
    int scelto_ = -1; // the chosen ECU folder's node, -1 none
};

void RegistroPaginaCreaDisco();

} // namespace gasecu
