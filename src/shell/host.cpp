#include "shell/host.h"

namespace gasecu {

namespace {
FinestraPrincipale* finestraAttuale = nullptr;
PresentatoreMessaggio& senzaFinestra()
{
    static PresentatoreMessaggio p;
    return p;
}
} // namespace

FinestraPrincipale* Finestra() { return finestraAttuale; }
void ImpostoFinestra(FinestraPrincipale* finestra) { finestraAttuale = finestra; }
void ImpostoMessaggioSenzaFinestra(PresentatoreMessaggio presentatore) { senzaFinestra() = std::move(presentatore); }

int MostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito)
{
    if (finestraAttuale)
        return finestraAttuale->mostroMessaggio(testo, stile, titolo, tastoPredefinito);
    if (senzaFinestra())
        return senzaFinestra()(testo, stile, titolo, tastoPredefinito);
    return EsitoNessuno;
}

} // namespace gasecu
