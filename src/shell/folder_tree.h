#pragma once
#include <QString>
#include <QTreeView>

class QFileSystemModel;

namespace gasecu {

// The computer's folders as one tree for every disk, the way the pages that
// copy to or from a chosen folder show them.
class AlberoCartelle : public QTreeView {
public:
    AlberoCartelle(QWidget* genitore, const QString& nome);
    QString percorso(const QModelIndex& i) const;
    // Makes the folder the current one, opened down to it and scrolled into
    // sight. The folders are read in the background, so the view follows each
    // level as it arrives. A folder that is not there opens the fitter's home
    // instead, without choosing it.
    void mostro(const QString& cartella);
    // Where a tree with no folder chosen opens: the fitter's home.
    static QString CartellaIniziale();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void inVista();
    // A folder shown: the fitter's home, the data folder, the folder chosen
    // and the places disks are mounted, all below them and the way to them.
    bool inVistaDiPassaggio(const QString& cartella) const;
    void rivedoRighe(const QModelIndex& genitore);
    void apro(const QString& cartella);
    QFileSystemModel* cartelle_;
    QString atteso_;
};

} // namespace gasecu
