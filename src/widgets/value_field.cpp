/*
 * Makes the calibration panel's field labels and the box that takes its values. In keyPressEvent,
 * FiltroTastoValore decides about typed characters from the text already there, while editing keys
 * and shortcuts go straight to QLineEdit. Entering the box tidies its text and leaving it emits
 * lasciato, but focus moves caused by a window or popup do neither.
 */
#include "widgets/value_field.h"
#include "shell/typing_limit.h"

#include "diagnostics/calibration_editing.h"
#include "shell/ui.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>

namespace gasecu {

namespace {

// Focus moves that are not the user's leaving or entering the box.
bool DallaFinestra(Qt::FocusReason r) { return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason; }

} // namespace

QLabel* EtichettaCampo(QWidget* genitore, const QString& nome, const QString& testo)
{
    QLabel* l = CreoEtichetta(genitore, nome);
    l->setText(testo);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

CampoValore::CampoValore(QWidget* genitore, const QString& nome) : QLineEdit(genitore)
{
    setObjectName(nome);
    LimiteBattitura::imposto(this, 8, false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coloreNormale();
}

void CampoValore::coloreNormale()
{
    rosso_ = false;
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void CampoValore::coloreRosso()
{
    rosso_ = true;
    QPalette p = palette();
    // Only the background changes here; the text keeps the black that coloreNormale set in the
    // constructor.
    p.setColor(QPalette::Base, QColor(255, 0, 0));
    setPalette(p);
}

void CampoValore::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        e->accept();
        // Moving the focus on runs focusOutEvent, so Enter also ends in lasciato.
        focusNextChild();
        return;
    }
    const QString t = e->text();
    // Editing and moving keys are not characters; shortcuts keep their meaning.
    const bool carattere = t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!carattere) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // negativoAmmesso is asked at each character, so its answer may change while the box is in
    // use.
    switch (FiltroTastoValore(t[0], text(), negativoAmmesso && negativoAmmesso())) {
    case EffettoTasto::Accetto:
        if (LimiteBattitura::entra(this, t))
            QLineEdit::keyPressEvent(e);
        break;
    case EffettoTasto::Svuoto:
        clear();
        break;
    case EffettoTasto::Avanzo:
        focusNextChild();
        break;
    case EffettoTasto::Scarto:
        break;
    }
    // Refused characters are accepted as events too, or they would go on to the parent widget.
    e->accept();
}

void CampoValore::focusInEvent(QFocusEvent* e)
{
    // The text is set before QLineEdit handles the event, so the selection it makes on entry by
    // Tab covers the tidied text.
    if (!DallaFinestra(e->reason()))
        setText(TestoIngressoBox(text()));
    QLineEdit::focusInEvent(e);
}

void CampoValore::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (!DallaFinestra(e->reason()))
        emit lasciato();
}

} // namespace gasecu
