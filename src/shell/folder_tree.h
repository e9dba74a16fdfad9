#pragma once
#include <QString>
#include <QStringList>
#include <QTreeView>

class QStandardItem;
class QStandardItemModel;

namespace gasecu {

// The fitter's own places as the pages that copy to or from a chosen folder
// show them: his home folder and each removable medium plugged in, by their
// names, each opening on its folders (hidden ones left out). A folder chosen
// elsewhere is shown as a place of its own.
class AlberoCartelle : public QTreeView {
public:
    AlberoCartelle(QWidget* genitore, const QString& nome);
    // The folder of a row; empty for none.
    QString percorso(const QModelIndex& i) const;
    // Makes the folder the current one, opened down to it and scrolled into
    // sight. A folder that is not there opens the fitter's home instead,
    // without choosing it.
    void mostro(const QString& cartella);
    // Where a tree with no folder chosen opens: the fitter's home.
    static QString CartellaIniziale();
    // Where a copy out of the program starts: the first removable medium
    // plugged in, else the fitter's home.
    static QString DestinazioneIniziale();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QStandardItem* luogo(const QString& testo, const QString& cartella);
    // The folders of a row, read the first time it opens.
    void riempio(QStandardItem* riga);
    // The media plugged in or taken out since the rows were made.
    void rivedoLuoghi();
    QStandardItem* luogoDi(const QString& cartella) const;
    QStandardItemModel* cartelle_;
};

// Of the roots of the mounted volumes, those that are the fitter's removable
// media: right below /media, /media/<him>, /run/media/<him> or /mnt; never
// those folders themselves, a mount deeper down nor another user's media.
QStringList SupportiRimovibili(const QStringList& radici, const QString& utente);

} // namespace gasecu
