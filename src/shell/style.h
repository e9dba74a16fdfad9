#pragma once
#include <QProxyStyle>

namespace gasecu {

// The platform's style without title-bar icons: the only title bars are the
// pages' frames, which show no buttons, and looking those icons up probes
// every image plugin on the first page shown.
class StileProgramma : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icona, const QStyleOption* opzione, const QWidget* widget) const override;
    // A push button with the keys wears a clear frame: the platform style's own
    // mark is too faint to tell which button Return or Space will press.
    void drawControl(ControlElement elemento, const QStyleOption* opzione, QPainter* pittore,
                     const QWidget* widget) const override;
};

} // namespace gasecu
