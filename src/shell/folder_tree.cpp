#include "shell/folder_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

namespace gasecu {

AlberoCartelle::AlberoCartelle(QWidget* genitore, const QString& nome) : QTreeView(genitore)
{
    setObjectName(nome);
    cartelle_ = new QFileSystemModel(this);
    cartelle_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    cartelle_->setRootPath(QString());
    setModel(cartelle_);
    for (int c = 1; c < cartelle_->columnCount(); ++c)
        hideColumn(c);
    header()->hide();
    expand(cartelle_->index(QDir::rootPath()));
    // Rows read and sorted in the background move the folder: keep it in sight
    // until the fitter picks or scrolls elsewhere.
    const auto segui = [this] {
        if (!atteso_.isEmpty() && isVisible())
            QTimer::singleShot(0, this, [this] {
                if (!atteso_.isEmpty())
                    inVista();
            });
    };
    connect(cartelle_, &QFileSystemModel::directoryLoaded, this, segui);
    connect(cartelle_, &QFileSystemModel::layoutChanged, this, segui);
    connect(cartelle_, &QFileSystemModel::rowsInserted, this, segui);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { atteso_.clear(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (QDir(percorso(i)).absolutePath() != atteso_)
            atteso_.clear();
    });
}

void AlberoCartelle::showEvent(QShowEvent* e)
{
    QTreeView::showEvent(e);
    // a view scrolled while hidden has no size to scroll in
    QTimer::singleShot(0, this, [this] { inVista(); });
}

void AlberoCartelle::inVista()
{
    if (currentIndex().isValid())
        scrollTo(currentIndex(), PositionAtCenter);
}

QString AlberoCartelle::percorso(const QModelIndex& i) const { return i.isValid() ? cartelle_->filePath(i) : QString(); }

void AlberoCartelle::mostro(const QString& cartella)
{
    atteso_ = QDir(cartella).absolutePath();
    const QModelIndex i = cartelle_->index(atteso_);
    if (!i.isValid())
        return;
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(i);
    scrollTo(i);
}

} // namespace gasecu
