#pragma once
// The map archive page ArchMappe: new folder, rename, delete, copy and paste
// of the user-map folders and of their map files, without the ECU.
#include "mapfiles/map_tree.h"
#include "pages/offline/offline_page.h"

#include <array>
#include <filesystem>

namespace gasecu {

class ArchMappe : public PaginaOffline {
    Q_OBJECT
public:
    // The role of a file item's name on disk and of its key.
    static constexpr int RuoloNomeFile = Qt::UserRole + 2;
    static constexpr int RuoloChiave = Qt::UserRole + 3;

    explicit ArchMappe(QWidget* genitore = nullptr);

    QTreeWidget* LMappe;
    QTreeWidget* ListaFile;
    // what the tree and the list hold
    QLabel* LabArch0;
    QLabel* LabArch1;
    // index 0 the folder commands, 1 the file commands
    std::array<QPushButton*, 2> Rinomina{}, Cancella{}, Copia{}, Incolla{};
    QPushButton* Crea;

    QTreeWidgetItem* nodo(const std::filesystem::path& cartella) const;
    QTreeWidgetItem* file(const QString& nome) const;
    // A click on a folder node (Enter in the tree does the same).
    void clickCartella(QTreeWidgetItem* elemento);
    void clickFile(QTreeWidgetItem* elemento);
    // The end of a label edit: the new text, or annulla when the edit was dropped.
    void fineModificaCartella(bool annulla, const QString& nuovo);
    void fineModificaFile(bool annulla, const QString& nuovo);

    void creo();
    void rinomino(int i);
    void nienteScelto(int i);
    void cancello(int i);
    void copio(int i);
    void incollo(int i);
    void EscoIncolla(int i);
    // Fills ListaFile with the map files of a folder.
    void ElencoFile(const std::filesystem::path& cartella);

    std::filesystem::path percorsoCartella() const { return PercorsoCartella; }

protected:
    void dispongo() override;
    bool tastoPagina(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void riempioAlbero();
    // The tree read again from the disk, `scelta` (a copy: the choice is
    // cleared first) chosen and current when it is there.
    void rileggoAlbero(std::filesystem::path scelta);
    void insiemeCartelle();
    void insiemeFile();
    void mostro(QPushButton* b, bool visibile);
    void modificaManuale();
    void avvioModifica(QTreeWidget* vista, QTreeWidgetItem* elemento);
    void incolloCartella();
    void incolloFile();
    QString nomeMostrato(const std::filesystem::path& cartella) const;
    bool domandoCancellazioneCartella();
    bool cancelloCartella();
    int messaggio(const QString& chiave, int stile = 64);
    // A disk error: the file met and the cause the system gave, in the fitter's words.
    void erroreDisco(const std::filesystem::path& file, int causa);
    const NodoAlbero* nodoDi(int indice) const;

    AlberoMappe albero_;
    std::vector<QTreeWidgetItem*> elementi_;
    std::filesystem::path radice_; // USER_MAPS

    std::filesystem::path PercorsoCartella;
    int IndiceNodo = -1;
    int IndiceCartella = -1;
    std::filesystem::path PercorsoCopia;
    int livelloCopia_ = -1;
    QString NomeFileScelto;
    QString NomeFileCopia;
    QTreeWidgetItem* IndiceFile = nullptr;
    QTreeWidgetItem* inModifica_ = nullptr;
    QString testoPrima_;
};

void RegistroPaginaArchMappe();

} // namespace gasecu
