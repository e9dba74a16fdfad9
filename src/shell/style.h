#pragma once
#include <QProxyStyle>

namespace gasecu {

// The platform's style, except that a page frame gets no title-bar icons:
// the frames show no buttons, and looking those icons up probes every image
// plugin on the first page shown.
class StileProgramma : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icona, const QStyleOption* opzione, const QWidget* widget) const override;
};

} // namespace gasecu
