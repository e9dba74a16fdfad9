/*
 * Filters the keys of a line edit before the base class sees them, so that typing brings in only
 * digits and at most one decimal separator, and tells the page when the user has left the box. No
 * range is tested here: whoever listens to lasciato checks the value and picks the white or red
 * colour.
 */
#include "pages/rpm/numeric_box.h"
#include "shell/typing_limit.h"

#include "shell/program.h"

#include <QApplication>
#include <QKeyEvent>

namespace gasecu {

CasellaNumerica::CasellaNumerica(QWidget* genitore, const QString& nome, int lunghezza, bool decimali)
    : QLineEdit(genitore), decimali_(decimali)
{
    setObjectName(nome);
    LimiteBattitura::imposto(this, lunghezza, false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coloreNormale();
}

void CasellaNumerica::coloreNormale() { setStyleSheet(QStringLiteral("background-color: white; color: black;")); }

void CasellaNumerica::coloreRosso() { setStyleSheet(QStringLiteral("background-color: red; color: black;")); }

// A key turned away is dropped with its event still accepted, so it does not go on to the page
// behind the box.
void CasellaNumerica::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (isReadOnly())
        return;
    if (k == Qt::Key_Space) {
        clear();
        return;
    }
    if (k == Qt::Key_Backspace || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End
        || k == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    if (t.size() != 1)
        return;
    const QChar c = t[0];
    const QChar sep = QLatin1Char(SeparatoreDecimale);
    if (((c >= u'0' && c <= u'9') || (decimali_ && c == sep && !text().contains(sep))) && LimiteBattitura::entra(this, t))
        QLineEdit::keyPressEvent(e);
}

void CasellaNumerica::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (!isReadOnly())
        setText(text().trimmed());
}

void CasellaNumerica::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Switching windows or opening the context menu also takes the focus, but the edit is not over
    // then, so lasciato is held back.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit lasciato();
}

} // namespace gasecu
