#include "params/reread.h"

#include "link/relink.h"
#include "shell/navigation.h"

#include <unordered_set>

namespace gasecu {

namespace {

struct Copia {
    Parametro* record;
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
    const RiletturaDopoCadutaT& r = RiletturaDopoCaduta;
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
        tenute.copie.push_back({p, p->ValoreLetto, p->GrezzoLetto, p->ValoreDelGrezzo, p->ValoreMemorizzato});
}

void RimettoCopieLette(Pagina p)
{
    if (tenute.copie.empty())
        return;
    if (CodiceDi(p) == tenute.pagina)
        for (const Copia& c : tenute.copie) {
            c.record->ValoreLetto = c.letto;
            c.record->GrezzoLetto = c.grezzo;
            c.record->ValoreDelGrezzo = c.valoreDelGrezzo;
            c.record->ValoreMemorizzato = c.memorizzato;
        }
    ScartoCopieLette();
}

void ScartoCopieLette()
{
    tenute.copie.clear();
    tenute.pagina = -1;
    tenute.contoVisto = RiletturaDopoCaduta.conto;
}

} // namespace gasecu
