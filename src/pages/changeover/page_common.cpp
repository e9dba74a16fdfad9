/*
 * Helpers that hold no state of their own: they colour widgets, frame the status request and
 * filter the keys of number fields. The filter answers an event filter, where true stops the key
 * before the field sees it.
 */
#include "pages/changeover/page_common.h"

#include "ident/identification.h"
#include "link/frames.h"
#include "link/wire.h"
#include "shell/program.h"

#include <QMouseEvent>

namespace gasecu::commutazione {

void ColoreTesto(QWidget* w, const QColor& c)
{
    // Labels, buttons and line edits draw their text with different palette roles, so all three
    // are set.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

Bytes TramaStato()
{
    const bool my = IdentificazioneCentralina.CodiceSoftware.mid(1, 2).trimmed().toUpper() == QLatin1String("MY");
    return CreoTrama(RichiestaLettura(my ? idlocale::StatoCE : idlocale::StatoA7));
}

void ColoreLampada(QLabel* lampada, bool acceso)
{
    lampada->setStyleSheet(acceso ? QStringLiteral("background-color: #00FF00; border-radius: 7px;")
                                  : QStringLiteral("background-color: #FF0000; border-radius: 7px;"));
    // The state is kept as a property too, so it can be read without parsing the style sheet.
    lampada->setProperty("acceso", acceso);
}

void ImmagineCliccabile::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled() && click)
        click();
    QLabel::mousePressEvent(e);
}

} // namespace gasecu::commutazione

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace gasecu::commutazione {

bool FiltroTastoNumerico(QKeyEvent* e, QLineEdit* campo, bool menoAmmesso, bool decimali, bool invioAvanza)
{
    const int k = e->key();
    // Editing and movement keys are let through before the text tests, which would drop them.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home
        || k == Qt::Key_End || k == Qt::Key_Delete || k == Qt::Key_Backspace)
        return false;
    if (k == Qt::Key_Escape || (k >= Qt::Key_F1 && k <= Qt::Key_F12))
        return false; // the page's own keys
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (invioAvanza) {
            // As the Tab key does.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // sendEvent delivers before it returns, so the event can live on the stack.
            QCoreApplication::sendEvent(campo, &tab);
        }
        return true;
    }
    const QString t = e->text();
    if (t == QLatin1String(" ")) {
        campo->clear();
        return true;
    }
    if (t.size() == 1 && t[0].isDigit())
        return false;
    if (menoAmmesso && t == QLatin1String("-") && campo->text().trimmed().isEmpty())
        return false;
    const QChar separatore = QLatin1Char(SeparatoreDecimale);
    // A second separator is dropped: after "1.5" typed with a point, another point is refused.
    if (decimali && t.size() == 1 && t[0] == separatore && !campo->text().contains(separatore))
        return false;
    return true;
}

// A text longer than the length is returned whole, not cut.
QString TestoAllineato(const QString& testo, int lunghezza) { return testo.rightJustified(lunghezza, QLatin1Char(' ')); }

} // namespace gasecu::commutazione
