/*
 * Keeps a digits-only line edit over a table cell and sorts the keys typed into it. A box is
 * created closed, with the caller's object as its event filter; opening moves it over a cell and
 * gives it the focus. That filter hands key presses to TastoCifre, which turns FiltroCifre's
 * verdict into an event filter's answer. Storing the value is left to the caller's Enter callback.
 */
#include "pages/transients/floating_box.h"
#include "shell/typing_limit.h"

#include "params/codec.h"
#include "params/records.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace gasecu {

QLineEdit* CreoCasellaSuCella(QWidget* genitore, const char* nome, int lunghezza, bool biancoSuBlu, QObject* filtro)
{
    auto* box = new QLineEdit(genitore);
    box->setObjectName(QString::fromLatin1(nome));
    box->setAlignment(Qt::AlignRight);
    LimiteBattitura::imposto(box, lunghezza);
    if (biancoSuBlu) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, QColor(0, 0, 255));
        p.setColor(QPalette::Text, QColor(255, 255, 255));
        box->setPalette(p);
    }
    ChiudoCasella(box);
    box->installEventFilter(filtro);
    return box;
}

void AproCasellaSuCella(QLineEdit* box, QTableWidget* griglia, QTableWidgetItem* cella, const Parametro& p)
{
    const QRect r = griglia->visualItemRect(cella);
    // visualItemRect answers in viewport coordinates, so the corner is mapped; the box's parent
    // must be an ancestor of the viewport.
    box->setGeometry(QRect(griglia->viewport()->mapTo(box->parentWidget(), r.topLeft()), r.size()));
    box->setText(cella->text().trimmed());
    box->setToolTip(params::TestoFormato(p.Minimo, p.Formato) + QStringLiteral("...")
                    + params::TestoFormato(p.Massimo, p.Formato));
    box->setEnabled(true);
    box->show();
    box->raise();
    box->setFocus();
    box->selectAll();
}

void ChiudoCasella(QLineEdit* box)
{
    // Disabled before hidden: losing the focus can send FocusOut to the filter, whose leave
    // handlers return at once on a disabled box.
    box->setEnabled(false);
    box->hide();
}

TastoCasella FiltroCifre(QLineEdit* box, QKeyEvent* e)
{
    const int tasto = e->key();
    if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter)
        return TastoCasella::Invio;
    if (tasto == Qt::Key_Space) {
        box->clear();
        return TastoCasella::Scartato;
    }
    if (tasto == Qt::Key_Backspace || tasto == Qt::Key_Delete || tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab
        || tasto == Qt::Key_Escape)
        return TastoCasella::Passa;
    // Arrow keys carry no text and Ctrl combinations no digit, so both are dropped.
    const QString t = e->text();
    return t.size() == 1 && t[0].isDigit() ? TastoCasella::Passa : TastoCasella::Scartato;
}

bool TastoCifre(QLineEdit* box, QKeyEvent* e, const std::function<void()>& invio)
{
    switch (FiltroCifre(box, e)) {
    case TastoCasella::Invio:
        invio();
        return true;
    case TastoCasella::Passa:
        return false;
    case TastoCasella::Scartato:
        break;
    }
    return true;
}

} // namespace gasecu
