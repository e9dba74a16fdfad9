#include "shell/folder_tree.h"

#include "shell/program.h"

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
    // A fitter copies to or from his own folders, the data folder and the
    // disks he plugs in: the system's folders (and the other users' homes
    // beside his) stay out of sight as their rows arrive.
    connect(cartelle_, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex& genitore, int primo, int ultimo) {
        for (int r = primo; r <= ultimo; ++r)
            setRowHidden(r, genitore, !inVistaDiPassaggio(cartelle_->filePath(cartelle_->index(r, 0, genitore))));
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

bool AlberoCartelle::inVistaDiPassaggio(const QString& cartella) const
{
    const QString c = QDir(cartella).absolutePath();
    if (QDir(c).isRoot())
        return true;
    // the fitter's places and all below them, and the way down to each
    QStringList mete{QDir::homePath(), atteso_, QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media")};
    if (!CartellaProgramma.empty())
        mete << QString::fromStdString(CartellaProgramma.string());
    for (const QString& m : std::as_const(mete)) {
        if (m.isEmpty())
            continue;
        const QString a = QDir(m).absolutePath();
        if (a == c || a.startsWith(c + QLatin1Char('/')) || c.startsWith(a + QLatin1Char('/')))
            return true;
    }
    return false;
}

void AlberoCartelle::rivedoRighe(const QModelIndex& genitore)
{
    for (int r = 0; r < cartelle_->rowCount(genitore); ++r)
        setRowHidden(r, genitore, !inVistaDiPassaggio(cartelle_->filePath(cartelle_->index(r, 0, genitore))));
}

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
    for (QModelIndex p = i; p.isValid(); p = p.parent()) {
        rivedoRighe(p.parent());
        expand(p);
    }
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
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) {
        rivedoRighe(p.parent());
        expand(p);
    }
    rivedoRighe(i.parent());
    setCurrentIndex(i);
    scrollTo(i);
}

} // namespace gasecu
