/*
 * Keeps what is typed, pasted or dropped into a line edit within a limit, by an event filter that
 * is a child of the box. imposto creates the filter or updates it, and the static calls find it
 * again among the box's direct children, so it goes with the box and needs no table. In the
 * filter, true ends the event there and false leaves it to Qt. Text set by the program passes
 * through none of this.
 */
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

QString RigaIncollata(const QString& t)
{
    // Either break character ends the line, so "12\r\n34" gives "12" and a text that begins with a
    // break gives an empty string.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i) == QLatin1Char('\n') || t.at(i) == QLatin1Char('\r'))
            return t.left(i);
    return t;
}

LimiteBattitura::LimiteBattitura(QLineEdit* box, int lunghezza) : QObject(box), box_(box), lunghezza_(lunghezza) {}

LimiteBattitura* LimiteBattitura::di_(const QLineEdit* box)
{
    const QList<LimiteBattitura*> l = box->findChildren<LimiteBattitura*>(Qt::FindDirectChildrenOnly);
    return l.isEmpty() ? nullptr : l.front();
}

void LimiteBattitura::imposto(QLineEdit* box, int lunghezza, bool tasti)
{
    LimiteBattitura* l = di_(box);
    // A second call for the same box changes only the two values; one filter stays installed.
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
    return !l || l->entra(testo, true);
}

bool LimiteBattitura::entra(const QString& testo, bool sullaSelezione) const
{
    const qsizetype via = sullaSelezione ? box_->selectedText().size() : 0;
    // What the selection gives up is counted off: limit 5, four characters with two selected,
    // three pasted make 4 - 2 + 3 = 5, which fits. An empty text passes even in a box already over
    // its limit, since it adds nothing.
    return box_->text().size() - via + testo.size() <= lunghezza_ || testo.isEmpty();
}

bool LimiteBattitura::incollo(const QString& copiato, bool sullaSelezione)
{
    const QString riga = RigaIncollata(copiato);
    // A first line that is too long is refused whole, not cut: true ends the event with the box
    // unchanged.
    if (!entra(riga, sullaSelezione))
        return true;
    if (riga.size() == copiato.size())
        return false;
    // insert() replaces a selection, but entra() has counted this one as staying, so it is dropped
    // first.
    if (!sullaSelezione)
        box_->deselect();
    box_->insert(riga);
    return true;
}

bool LimiteBattitura::eventFilter(QObject* oggetto, QEvent* evento)
{
    // only these are looked at: the box going (its QLineEdit part already
    // gone) still sends others on its way
    const QEvent::Type tipo = evento->type();
    const bool inserisce = tipo == QEvent::KeyPress || tipo == QEvent::MouseButtonRelease || tipo == QEvent::Drop
        || tipo == QEvent::ContextMenu;
    if (oggetto != box_ || !inserisce || box_->isReadOnly())
        return false;
    switch (tipo) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(evento);
        // Looked at before tasti_, so that a box passing its own keys still has its pastes held.
        if (k->matches(QKeySequence::Paste))
            return incollo(QApplication::clipboard()->text(), true);
        const QString t = k->text();
        // Backspace, Return and the like carry no printable text, and Control or Alt makes a
        // command; these go on to the box even when it is full.
        if (tasti_ && !t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return !entra(t, true);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // the X selection's paste, which drops the box's selection first
        auto* m = static_cast<QMouseEvent*>(evento);
        return m->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()
               && incollo(QApplication::clipboard()->text(QClipboard::Selection), false);
    }
    case QEvent::Drop: {
        // put where it is dropped, the selection dropped; text moved within the box adds nothing
        auto* d = static_cast<QDropEvent*>(evento);
        if (!d->mimeData() || d->source() == box_)
            return false;
        const QString copiato = d->mimeData()->text();
        const QString riga = RigaIncollata(copiato);
        if (!entra(riga, false))
            return true;
        if (riga.size() == copiato.size())
            return false;
        // insert() works at the cursor, so the cursor goes to the drop point first; this also
        // clears the selection, which would otherwise be replaced.
        box_->setCursorPosition(box_->cursorPositionAt(d->position().toPoint()));
        box_->insert(riga);
        d->acceptProposedAction();
        return true;
    }
    case QEvent::ContextMenu: {
        // the menu's paste, offered only when it fits, and of its first line only
        auto* c = static_cast<QContextMenuEvent*>(evento);
        QMenu* menu = box_->createStandardContextMenu();
        const QString copiato = QApplication::clipboard()->text();
        const QString riga = RigaIncollata(copiato);
        if (QAction* a = IncollaDelMenu(menu)) {
            // Can only take the command away: a Paste that Qt has disabled stays disabled.
            a->setEnabled(a->isEnabled() && entra(riga, true));
            if (riga.size() != copiato.size()) {
                // Without this the menu's own paste would run as well as the insertion of the
                // first line. The line is captured by value, as it was when the menu opened.
                disconnect(a, &QAction::triggered, box_, nullptr);
                connect(a, &QAction::triggered, box_, [b = box_, riga] { b->insert(riga); });
            }
        }
        menu->exec(c->globalPos());
        delete menu;
        return true;
    }
    default:
        return false;
    }
}

QAction* IncollaDelMenu(const QMenu* menu)
{
    if (!menu)
        return nullptr;
    // Later Qt names the menu's commands; the Qt 6.4 of Debian 12 does not,
    // and there its Paste is told by the words it gives it, in the language
    // it speaks
    const QString parole = QCoreApplication::translate("QLineEdit", "&Paste");
    // The caption may carry its shortcut after a tab, so the translated word alone or the word
    // followed by a tab is accepted.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") || a->text() == parole
            || a->text().startsWith(parole + QLatin1Char('\t')))
            return a;
    return nullptr;
}

} // namespace gasecu
