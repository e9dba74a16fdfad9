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
    // The kernel's own folders hold nothing a fitter copies to or from: hidden
    // as their rows arrive.
    connect(cartelle_, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex& genitore, int primo, int ultimo) {
        if (cartelle_->filePath(genitore) != QDir::rootPath())
            return;
        for (int r = primo; r <= ultimo; ++r) {
            const QString nome = cartelle_->fileName(cartelle_->index(r, 0, genitore));
            for (const char* n : {"proc", "sys", "dev", "run"})
                if (nome == QLatin1String(n))
                    setRowHidden(r, genitore, true);
        }
    });
    connect(cartelle_, &QFileSystemModel::layoutChanged, this, segui);
    connect(cartelle_, &QFileSystemModel::rowsInserted, this, segui);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { atteso_.clear(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (QDir(percorso(i)).absolutePath() != atteso_)
            atteso_.clear();
    });
}

QString AlberoCartelle::CartellaIniziale() { return QDir::homePath(); }

void AlberoCartelle::showEvent(QShowEvent* e)
{
    QTreeView::showEvent(e);
    if (!currentIndex().isValid() && atteso_.isEmpty())
        apro(CartellaIniziale());
    // a view scrolled while hidden has no size to scroll in
    QTimer::singleShot(0, this, [this] { inVista(); });
}

void AlberoCartelle::inVista()
{
    const QModelIndex i = currentIndex().isValid() ? currentIndex() : cartelle_->index(atteso_);
    if (i.isValid())
        scrollTo(i, PositionAtCenter);
}

// Opened down to the folder and scrolled to it, nothing chosen.
void AlberoCartelle::apro(const QString& cartella)
{
    atteso_ = QDir(cartella).absolutePath();
    const QModelIndex i = cartelle_->index(atteso_);
    if (!i.isValid())
        return;
    for (QModelIndex p = i; p.isValid(); p = p.parent())
        expand(p);
    scrollTo(i, PositionAtCenter);
}

QString AlberoCartelle::percorso(const QModelIndex& i) const { return i.isValid() ? cartelle_->filePath(i) : QString(); }

void AlberoCartelle::mostro(const QString& cartella)
{
    const QString assoluta = QDir(cartella).absolutePath();
    const QModelIndex i = cartella.trimmed().isEmpty() || !QFileInfo(assoluta).isDir() ? QModelIndex()
                                                                                         : cartelle_->index(assoluta);
    if (!i.isValid()) {
        apro(CartellaIniziale());
        return;
    }
    atteso_ = assoluta;
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(i);
    scrollTo(i);
}

} // namespace gasecu
