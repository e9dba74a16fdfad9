#pragma once
// Walks the visible widgets of a page and says what a fitter would see as
// badly laid out: a caption wider or taller than its room, a text cut short
// with an ellipsis, a widget that sticks out of its parent, two visible
// siblings on top of each other.
#include <QString>
#include <QStringList>

class QWidget;

namespace gasecu::test {

// One line per fault, naming the widget (objectName, else its class) and its text.
QStringList DifettiImpaginazione(const QWidget* radice);

// Makes DejaVu Sans 9 the application's font, so that the widths measured are
// the same on every machine; false when the font is not installed.
bool FissoCarattere();

// The text a widget shows, with access-letter marks taken out.
QString TestoMostrato(const QWidget* w);

} // namespace gasecu::test
