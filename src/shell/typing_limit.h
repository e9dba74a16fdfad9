#pragma once
// The longest text the fitter may type into a box. A box's own maximum length
// would also cut what the program shows in it (a value read, shown whole
// however long), so the limit holds what the fitter types, pastes or drops
// only; a box showing a longer value takes no more characters until it fits.
#include <QObject>

class QLineEdit;
class QString;

namespace gasecu {

class LimiteBattitura : public QObject {
    Q_OBJECT
public:
    // Sets the box's typing limit (and leaves its maximum length unlimited).
    static void imposto(QLineEdit* box, int lunghezza);
    // The box's typing limit: the width its shown values are aligned to.
    static int di(const QLineEdit* box);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    LimiteBattitura(QLineEdit* box, int lunghezza);
    // True when putting `testo` where the box's selection or cursor is fits.
    bool entra(const QString& testo) const;

    QLineEdit* box_;
    int lunghezza_;
};

} // namespace gasecu
