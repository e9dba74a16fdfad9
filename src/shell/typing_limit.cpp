#include "shell/typing_limit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace gasecu {

namespace {

// What QLineEdit inserts of a pasted text: its first line.
QString Incollato(const QString& t)
{
    const qsizetype a_capo = t.indexOf(QLatin1Char('\n'));
    return a_capo < 0 ? t : t.left(a_capo);
}

} // namespace

LimiteBattitura::LimiteBattitura(QLineEdit* box, int lunghezza) : QObject(box), box_(box), lunghezza_(lunghezza) {}

LimiteBattitura* LimiteBattitura::di_(const QLineEdit* box)
{
    const QList<LimiteBattitura*> l = box->findChildren<LimiteBattitura*>(Qt::FindDirectChildrenOnly);
    return l.isEmpty() ? nullptr : l.front();
}

void LimiteBattitura::imposto(QLineEdit* box, int lunghezza, bool tasti)
{
    LimiteBattitura* l = di_(box);
    if (!l) {
        l = new LimiteBattitura(box, lunghezza);
        box->installEventFilter(l);
    }
    l->lunghezza_ = lunghezza;
    l->tasti_ = tasti;
    box->setMaxLength(32767);
}

int LimiteBattitura::di(const QLineEdit* box)
{
    const LimiteBattitura* l = di_(box);
    return l ? l->lunghezza_ : box->maxLength();
}

bool LimiteBattitura::entra(const QLineEdit* box, const QString& testo)
{
    const LimiteBattitura* l = di_(box);
    return !l || l->entra(testo);
}

bool LimiteBattitura::entra(const QString& testo) const
{
    const qsizetype dopo = box_->text().size() - box_->selectedText().size() + testo.size();
    return dopo <= lunghezza_ || testo.isEmpty();
}

bool LimiteBattitura::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (oggetto != box_ || box_->isReadOnly())
        return false;
    switch (evento->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(evento);
        if (k->matches(QKeySequence::Paste))
            return !entra(Incollato(QApplication::clipboard()->text()));
        const QString t = k->text();
        if (tasti_ && !t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return !entra(t);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // the X selection's paste
        auto* m = static_cast<QMouseEvent*>(evento);
        return m->button() == Qt::MiddleButton
               && !entra(Incollato(QApplication::clipboard()->text(QClipboard::Selection)));
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(evento);
        return d->mimeData() && !entra(Incollato(d->mimeData()->text()));
    }
    case QEvent::ContextMenu: {
        // the menu's paste, offered only when it fits
        auto* c = static_cast<QContextMenuEvent*>(evento);
        QMenu* menu = box_->createStandardContextMenu();
        const bool incollo = entra(Incollato(QApplication::clipboard()->text()));
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste"))
                a->setEnabled(a->isEnabled() && incollo);
        menu->exec(c->globalPos());
        delete menu;
        return true;
    }
    default:
        return false;
    }
}

} // namespace gasecu
