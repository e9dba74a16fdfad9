// The page registry's hold on a page's widget, with the widgets, so that the
// registry and the navigation over it (gasecu_shell) link no widget library.
#include "shell/navigation.h"

#include <QWidget>

namespace gasecu {

void RegistroPagine::registro(Pagina pagina, Fabbrica fabbrica)
{
    static const OperazioniPagina operazioni{
        [](QWidget* w) -> QObject* { return w; },
        [](QWidget* w) { w->show(); },
        [](QWidget* w) { w->hide(); },
        [](QWidget* w) { w->deleteLater(); },
        [](QWidget* w) { return dynamic_cast<ScaricamentoPagina*>(w); },
    };
    registro(pagina, std::move(fabbrica), operazioni);
}

} // namespace gasecu
