/*
 * Builds a tree whose top rows are places and whose deeper rows are read from disk only when
 * needed. A row with folders below it starts with a flag and one empty child; expanding it, or
 * walking through it towards a chosen folder, swaps that child for the real ones. Row 0 is the
 * home folder, and the code that refreshes or opens the tree relies on that. Each showing compares
 * the places with the volumes mounted at that moment.
 */
#include "shell/folder_tree.h"

#include "shell/language.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QTimer>

namespace gasecu {

namespace {
// The row's full path, with forward slashes: lookups compare it as text, so the native form goes
// only into the tooltip.
constexpr int RuoloPercorso = Qt::UserRole + 1;
// a row not read yet holds one empty row, so that it can be opened
constexpr int RuoloDaLeggere = Qt::UserRole + 2;

QString testo(const char* chiave) { return LeggoTestoLingua(QStringLiteral("AlberoCartelle"), QString::fromLatin1(chiave)); }

QString utente()
{
    // Without USER the name of the home folder stands in: /home/anna gives anna.
    const QString u = qEnvironmentVariable("USER");
    return u.isEmpty() ? QDir::home().dirName() : u;
}

bool sotto(const QString& cartella, const QString& base)
{
    // The closing slash keeps /media/usb2 from counting as inside /media/usb; a base of / already
    // ends with one.
    return cartella == base || cartella.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

bool haCartelle(const QString& cartella)
{
    // Stops at the first folder found, so a large folder is not listed just to decide whether its
    // row can open.
    return QDirIterator(cartella, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
}

QStringList supportiMontati()
{
    QStringList radici;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            radici << v.rootPath();
    return SupportiRimovibili(radici, utente());
}
} // namespace

QStringList SupportiRimovibili(const QStringList& radici, const QString& utente)
{
    QStringList fuori;
    for (const QString& r : radici) {
        // Cleaned first, so that the same root written in two ways is kept once. For anna,
        // /media/usb and /media/anna/usb pass, while /media/anna is only the folder that holds her
        // media.
        const QString c = QDir::cleanPath(r);
        const QStringList parti = c.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        bool mio = false;
        // a medium is mounted right below its folder: deeper mounts are another program's
        if (parti.size() == 2 && parti[0] == QLatin1String("media"))
            mio = parti[1] != utente;
        else if (parti.size() == 3 && parti[0] == QLatin1String("media"))
            mio = parti[1] == utente;
        else if (parti.size() == 4 && parti[0] == QLatin1String("run") && parti[1] == QLatin1String("media"))
            mio = parti[2] == utente;
        else if (parti.size() == 2 && parti[0] == QLatin1String("mnt"))
            mio = true;
        if (mio && !fuori.contains(c))
            fuori << c;
    }
    fuori.sort(Qt::CaseInsensitive);
    return fuori;
}

AlberoCartelle::AlberoCartelle(QWidget* genitore, const QString& nome) : QTreeView(genitore)
{
    setObjectName(nome);
    cartelle_ = new QStandardItemModel(this);
    setModel(cartelle_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->hide();
    luogo(testo("CASA"), QDir::homePath());
    for (const QString& s : supportiMontati())
        luogo(testo("SUPPORTO").arg(QFileInfo(s).fileName()), s);
    // Connected before anything is expanded, since this signal is what fills a row the user opens.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { riempio(cartelle_->itemFromIndex(i)); });
}

QString AlberoCartelle::CartellaIniziale() { return QDir::homePath(); }

QString AlberoCartelle::DestinazioneIniziale()
{
    // The list is sorted by path, so the first is the first by name and not the one plugged in
    // last.
    const QStringList supporti = supportiMontati();
    return supporti.isEmpty() ? CartellaIniziale() : supporti.first();
}

QStandardItem* AlberoCartelle::luogo(const QString& nome, const QString& cartella)
{
    auto* r = new QStandardItem(nome);
    r->setData(cartella, RuoloPercorso);
    r->setToolTip(QDir::toNativeSeparators(cartella));
    if (haCartelle(cartella)) {
        r->setData(true, RuoloDaLeggere);
        r->appendRow(new QStandardItem);
    }
    cartelle_->appendRow(r);
    return r;
}

void AlberoCartelle::riempio(QStandardItem* riga)
{
    if (!riga || !riga->data(RuoloDaLeggere).toBool())
        return;
    // The flag goes down before the reading, so a row is filled once: later calls return at the
    // top and cannot add the children twice.
    riga->setData(false, RuoloDaLeggere);
    riga->removeRows(0, riga->rowCount());
    const QString cartella = riga->data(RuoloPercorso).toString();
    // the folders by name, the hidden ones (a program's own) left out
    const QFileInfoList figlie
        = QDir(cartella).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& f : figlie) {
        auto* r = new QStandardItem(f.fileName());
        r->setData(f.absoluteFilePath(), RuoloPercorso);
        r->setToolTip(QDir::toNativeSeparators(f.absoluteFilePath()));
        if (haCartelle(f.absoluteFilePath())) {
            r->setData(true, RuoloDaLeggere);
            r->appendRow(new QStandardItem);
        }
        riga->appendRow(r);
    }
}

void AlberoCartelle::rivedoLuoghi()
{
    const QStringList supporti = supportiMontati();
    const QString scelta = percorso(currentIndex());
    // the first row is the home; a medium taken out goes, unless it holds the folder chosen
    for (int r = cartelle_->rowCount() - 1; r >= 1; --r) {
        const QString c = cartelle_->item(r)->data(RuoloPercorso).toString();
        // All three must hold: not mounted, folder gone, choice not inside it. A place added for a
        // folder elsewhere is never among the media, so it stays as long as its folder exists.
        if (!supporti.contains(c) && !QFileInfo(c).isDir() && !sotto(scelta, c))
            cartelle_->removeRow(r);
    }
    for (const QString& s : supporti)
        if (!luogoDi(s))
            luogo(testo("SUPPORTO").arg(QFileInfo(s).fileName()), s);
}

QStandardItem* AlberoCartelle::luogoDi(const QString& cartella) const
{
    QStandardItem* trovato = nullptr;
    for (int r = 0; r < cartelle_->rowCount(); ++r) {
        QStandardItem* l = cartelle_->item(r);
        const QString c = l->data(RuoloPercorso).toString();
        // The longest match wins: with both / and /home/anna as places, /home/anna/foto belongs to
        // the second.
        if (sotto(cartella, c) && (!trovato || c.size() > trovato->data(RuoloPercorso).toString().size()))
            trovato = l;
    }
    return trovato;
}

void AlberoCartelle::showEvent(QShowEvent* e)
{
    QTreeView::showEvent(e);
    rivedoLuoghi();
    if (!currentIndex().isValid())
        expand(cartelle_->index(0, 0));
    // a view scrolled while hidden has no size to scroll in
    QTimer::singleShot(0, this, [this] {
        if (currentIndex().isValid())
            scrollTo(currentIndex(), PositionAtCenter);
    });
}

QString AlberoCartelle::percorso(const QModelIndex& i) const
{
    return i.isValid() ? i.data(RuoloPercorso).toString() : QString();
}

void AlberoCartelle::mostro(const QString& cartella)
{
    const QString assoluta = QDir::cleanPath(QDir(cartella).absolutePath());
    // The text given is tested too, because an empty one resolves to the working directory, which
    // exists and would be chosen.
    if (cartella.trimmed().isEmpty() || !QFileInfo(assoluta).isDir()) {
        setCurrentIndex(QModelIndex());
        expand(cartelle_->index(0, 0));
        return;
    }
    QStandardItem* riga = luogoDi(assoluta);
    // a folder outside the fitter's places is a place of its own, by its path
    if (!riga)
        riga = luogo(QDir::toNativeSeparators(assoluta), assoluta);
    // down from the place, one folder at a time; one the list leaves out
    // (hidden) is shown because it was chosen
    while (riga->data(RuoloPercorso).toString() != assoluta) {
        // Read before the search below, or only the empty child would be there; the later expand
        // finds the flag down and adds nothing.
        riempio(riga);
        const QString qui = riga->data(RuoloPercorso).toString();
        // The next name on the way: from /home/anna towards /home/anna/foto/2020 it is foto. A
        // place at / has no further slash to skip, hence the 0.
        const QString nome = assoluta.mid(qui.size() + (qui.endsWith(QLatin1Char('/')) ? 0 : 1)).section(QLatin1Char('/'), 0, 0);
        const QString giu = QDir(qui).filePath(nome);
        QStandardItem* figlia = nullptr;
        for (int r = 0; r < riga->rowCount() && !figlia; ++r)
            if (riga->child(r)->data(RuoloPercorso).toString() == giu)
                figlia = riga->child(r);
        if (!figlia) {
            figlia = new QStandardItem(nome);
            figlia->setData(giu, RuoloPercorso);
            figlia->setToolTip(QDir::toNativeSeparators(giu));
            riga->appendRow(figlia);
        }
        expand(riga->index());
        riga = figlia;
    }
    setCurrentIndex(riga->index());
    // its own folders in sight below it
    expand(riga->index());
    scrollTo(riga->index(), PositionAtCenter);
}

} // namespace gasecu
