#pragma once
// The wiring-diagram page SchemiEl: a PDF of a leaf folder of the edition's
// maps folder, shown by the desktop's own viewer.
#include "mapfiles/map_tree.h"
#include "pages/offline/offline_page.h"

#include <filesystem>

class QListWidget;

namespace gasecu {

class SchemiEl : public PaginaOffline {
    Q_OBJECT
public:
    explicit SchemiEl(QWidget* genitore = nullptr);

    QTreeWidget* LMappe;
    QLabel *LabSchemi, *NomeSchema, *Segnalazione1;
    QLabel* LabCartelle; // what the tree holds
    QListWidget* ListaSchemi;
    QPushButton* Visualizza;

    // The tree node of a folder on disk, nullptr when it is not shown.
    QTreeWidgetItem* nodo(const std::filesystem::path& cartella) const;
    // The diagram chosen, opened by the desktop (QDesktopServices).
    void visualizzo();

protected:
    void dispongo() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void scelgoNodo(QTreeWidgetItem* elemento);
    void elenco(const std::filesystem::path& cartella);

    AlberoMappe albero_;
    std::vector<QTreeWidgetItem*> elementi_;
    std::filesystem::path cartellaScelta_; // empty: no leaf folder chosen
};

void RegistroPaginaSchemiEl();

} // namespace gasecu
