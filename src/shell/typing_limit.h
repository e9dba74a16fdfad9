#pragma once
// The longest text the fitter may type into a box. A box's own maximum length
// would also cut what the program shows in it (a value read, shown whole
// however long), so the limit holds what the fitter types, pastes or drops
// only; a box showing a longer value takes no more characters until it fits.
#include <QObject>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;

namespace gasecu {

class LimiteBattitura : public QObject {
    Q_OBJECT
public:
    // Sets the box's typing limit (and leaves its maximum length unlimited).
    // A box that gives some characters a meaning of its own (Space empties a
    // numeric box) passes its keys itself: `tasti` false, and it asks entra()
    // before it lets a character in; pastes and drops are held here either way.
    static void imposto(QLineEdit* box, int lunghezza, bool tasti = true);
    // True when `testo` put where the box's selection or cursor is stays within its limit.
    static bool entra(const QLineEdit* box, const QString& testo);
    // The box's typing limit: the width its shown values are aligned to.
    static int di(const QLineEdit* box);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    LimiteBattitura(QLineEdit* box, int lunghezza);
    static LimiteBattitura* di_(const QLineEdit* box);
    // True when `testo` fits, put at the cursor over the selection (sullaSelezione) or beside it.
    bool entra(const QString& testo, bool sullaSelezione) const;
    // A paste: true when done here, refused whole past the limit or put in by
    // its first line; false when Qt pastes it as it stands.
    bool incollo(const QString& copiato, bool sullaSelezione);

    QLineEdit* box_;
    int lunghezza_;
    bool tasti_ = true;
};

// What a box of one line takes of a pasted text: its first line. QLineEdit
// itself would insert the line breaks too, and every line after them.
QString RigaIncollata(const QString& testo);

// The Paste of a box's own menu (QLineEdit::createStandardContextMenu), in
// any language; nullptr where it has none (a box read only).
QAction* IncollaDelMenu(const QMenu* menu);

} // namespace gasecu
