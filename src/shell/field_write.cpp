#include "shell/field_write.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace gasecu {

// QLineEdit keeps exactly this: its modified flag is set by the fitter's edits
// only and cleared by setText.
bool CampoDaScrivere(const QLineEdit* campo) { return campo && campo->isModified(); }

void CampoScritto(QLineEdit* campo)
{
    if (campo)
        campo->setModified(false);
}

namespace {
constexpr const char* Scelta = "sceltaDelFitter";
} // namespace

void SeguoScelta(QComboBox* lista)
{
    QObject::connect(lista, &QComboBox::activated, lista, [lista] { lista->setProperty(Scelta, true); });
}

bool SceltaDaScrivere(const QComboBox* lista) { return lista && lista->property(Scelta).toBool(); }

void SceltaMostrata(QComboBox* lista)
{
    if (lista)
        lista->setProperty(Scelta, false);
}

namespace {

// Held by the box (its child) from the greying until the fitter enters or
// leaves it.
class CampoInCorso : public QObject {
    static constexpr const char* Proprieta = "campoInCorso";

public:
    explicit CampoInCorso(QLineEdit* campo) : QObject(campo), campo_(campo)
    {
        campo->setProperty(Proprieta, true);
        ricordo();
        campo->installEventFilter(this);
        connect(campo, &QLineEdit::textChanged, this, [this] { cambiato(); });
    }

    static bool tenuto(const QLineEdit* campo) { return campo->property(Proprieta).toBool(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != campo_)
            return false;
        switch (e->type()) {
        case QEvent::FocusOut:
            // Taken away by the greying: the box does its own part (the
            // cursor stops) but the page's check, which would enter the
            // value, is not run.
            if (!campo_->isEnabled()) {
                const bool bloccati = campo_->blockSignals(true);
                campo_->event(e);
                campo_->blockSignals(bloccati);
                return true;
            }
            // a dialog over the page takes the keys for a while: the box is not left
            if (static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason
                && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
                lascio();
            return false;
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Tab || k == Qt::Key_Backtab
                || k == Qt::Key_Escape)
                lascio();
            return false;
        }
        default:
            return false;
        }
    }

private:
    void ricordo()
    {
        testo_ = campo_->text();
        cursore_ = campo_->cursorPosition();
    }

    void cambiato()
    {
        if (rimetto_)
            return;
        if (campo_->isModified()) {
            ricordo(); // the fitter typing on
            return;
        }
        // The page showed a value: once it is done, the fitter's text is back.
        QPointer<CampoInCorso> io(this);
        QTimer::singleShot(0, this, [io] {
            if (io)
                io->rimetto();
        });
    }

    void rimetto()
    {
        if (lasciato_ || campo_->isModified())
            return;
        rimetto_ = true;
        if (campo_->text() != testo_)
            campo_->setText(testo_);
        campo_->setModified(true);
        campo_->setCursorPosition(cursore_);
        rimetto_ = false;
    }

    // The fitter enters or leaves the box: from here it is the page's rule again.
    void lascio()
    {
        lasciato_ = true;
        campo_->removeEventFilter(this);
        disconnect(campo_, nullptr, this, nullptr);
        campo_->setProperty(Proprieta, false);
        deleteLater();
    }

    QLineEdit* campo_;
    QString testo_;
    int cursore_ = 0;
    bool rimetto_ = false;
    bool lasciato_ = false;
};

} // namespace

void TengoCampoInCorso(QWidget* pagina)
{
    if (!pagina)
        return;
    auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!campo && pagina->window())
        campo = qobject_cast<QLineEdit*>(pagina->window()->focusWidget());
    if (!campo || !(campo == pagina || pagina->isAncestorOf(campo)) || campo->isReadOnly() || !CampoDaScrivere(campo))
        return;
    if (CampoInCorso::tenuto(campo))
        return; // still held since an earlier greying
    new CampoInCorso(campo);
}

} // namespace gasecu
