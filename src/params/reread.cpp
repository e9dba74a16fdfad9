/*
 * Copies every parameter record before blocks read after a link fall overwrite it, then merges the
 * copies with the fresh values when the page's reads end. TengoCopieLette fills one static holder,
 * and RimettoCopieLette merges and empties it. A fall shows as a counter that differs from the
 * last one seen, so repeated calls for the same fall return at once.
 */
#include "params/reread.h"

#include "link/scheduler.h"
#include "params/steps.h"
#include "shell/navigation.h"

#include <unordered_set>

namespace gasecu {

namespace {

struct Copia {
    Parametro* record;
    double valore;
    double letto;
    double grezzo;
    double valoreDelGrezzo;
    double memorizzato;
};

struct CopieLette {
    int contoVisto = 0;
    int pagina = -1;
    std::vector<Copia> copie;
};
CopieLette tenute;

} // namespace

void TengoCopieLette()
{
    const RiletturaDopoCadutaT& r = RiletturaDopoCaduta();
    if (r.conto == tenute.contoVisto)
        return;
    tenute.contoVisto = r.conto;
    // a re-read cut short by another fall keeps the copies of the first
    if (!tenute.copie.empty() && tenute.pagina == r.pagina && r.pagina == CodicePagina)
        return;
    tenute.copie.clear();
    tenute.pagina = -1;
    if (r.pagina != CodicePagina)
        return;
    tenute.pagina = r.pagina;
    for (Parametro* p : OgniParametro())
        tenute.copie.push_back({p, p->Valore, p->ValoreLetto, p->GrezzoLetto, p->ValoreDelGrezzo, p->ValoreMemorizzato});
}

void RimettoCopieLette(Pagina p)
{
    const PortaParametri* x = params::pagina(p);
    RimettoCopieLette(p, x ? x->scritturaModifiche() : ScritturaModifiche::AlCampo);
}

void RimettoCopieLette(Pagina p, ScritturaModifiche modifiche)
{
    if (tenute.copie.empty())
        return;
    // Copies held for another page are not merged, yet they are still dropped below.
    if (CodiceDi(p) == tenute.pagina)
        for (const Copia& c : tenute.copie) {
            Parametro& r = *c.record;
            if (c.valore == c.letto) {
                // untouched by the fitter: what the ECU holds now is what was
                // read; a value memorised apart from it stays the fitter's
                r.ValoreLetto = r.Valore;
                if (c.memorizzato != c.letto)
                    r.ValoreMemorizzato = c.memorizzato;
                continue;
            }
            // Read as 10 and edited to 12: ValoreLetto returns to 10, so cambiato() is true even
            // if the re-read brought 12.
            r.ValoreLetto = c.letto;
            r.GrezzoLetto = c.grezzo;
            r.ValoreDelGrezzo = c.valoreDelGrezzo;
            r.ValoreMemorizzato = c.memorizzato;
            if (modifiche == ScritturaModifiche::AllUscita)
                r.Valore = c.valore;
        }
    ScartoCopieLette();
}

void ScartoCopieLette()
{
    tenute.copie.clear();
    tenute.pagina = -1;
    // Marks the current count as seen, so a fall already past cannot make the next stored block
    // take copies.
    tenute.contoVisto = RiletturaDopoCaduta().conto;
}

} // namespace gasecu
