/*
 * Looks the window up afresh at every call and keeps no pointer here, so once a window is
 * installed it takes the message boxes over from the start-up presenter.
 */
#include "shell/host.h"

#include "platform/port.h"

namespace gasecu {

FinestraPrincipale* Finestra() { return Porta<FinestraPrincipale>::attiva(); }
void ImpostoFinestra(FinestraPrincipale* finestra) { Porta<FinestraPrincipale>::installo(finestra); }

int MostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito)
{
    if (FinestraPrincipale* f = Finestra())
        return f->mostroMessaggio(testo, stile, titolo, tastoPredefinito);
    if (auto* p = Porta<PresentatoreMessaggio>::attiva())
        return p->mostro(testo, stile, titolo, tastoPredefinito);
    return EsitoNessuno;
}

} // namespace gasecu
