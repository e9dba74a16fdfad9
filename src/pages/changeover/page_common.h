#pragma once
// Small pieces the three pages share: colours, the status request they poll
// and the changeover picture that takes clicks.
#include "platform/serial_port.h"

#include <QColor>
#include <QLabel>

#include <functional>

namespace gasecu::commutazione {

inline const QColor BluScuro(0, 0, 128);
void ColoreTesto(QWidget* w, const QColor& c);
// The framed status request: 21 CE when the software code's characters 2-3 read "MY", else 21 A7.
Bytes TramaStato();
// Fill colour of an injector lamp.
void ColoreLampada(QLabel* lampada, bool acceso);

// A picture label that reports a left click.
class ImmagineCliccabile : public QLabel {
public:
    explicit ImmagineCliccabile(QWidget* genitore) : QLabel(genitore) {}
    std::function<void()> click;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

} // namespace gasecu::commutazione

class QKeyEvent;
class QLineEdit;

namespace gasecu::commutazione {

// The key filter of the pages' number fields. Returns true when the key is
// taken (dropped, or acted on here): a space empties the field, Enter moves
// to the next control when invioAvanza, digits and backspace pass, "-" only
// into an empty field when menoAmmesso, the decimal separator once when decimali.
bool FiltroTastoNumerico(QKeyEvent* e, QLineEdit* campo, bool menoAmmesso, bool decimali, bool invioAvanza);
// The text right-aligned in the field's length.
QString TestoAllineato(const QString& testo, int lunghezza);

} // namespace gasecu::commutazione
