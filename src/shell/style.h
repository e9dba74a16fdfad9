#pragma once
#include <QProxyStyle>

namespace gasecu {

// The platform's style without title-bar icons: the only title bars are the
// pages' frames, which show no buttons, and looking those icons up probes
// every image plugin on the first page shown.
class StileProgramma : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icona, const QStyleOption* opzione, const QWidget* widget) const override;
};

} // namespace gasecu
