// The installation page reads B4, C5, C6, CC, D0 and DB under request code 420
// and ends its list on the last one.
#include "pages/installation/installation_continuations.h"

#include "params/continuations.h"
#include "params/decoder.h"
#include "params/steps.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <span>

namespace gasecu {

using namespace params;

namespace {

bool lettura() { return aperta(Pagina::T_Impianto) && CodiceRichiesta == 420; }

void fine(bool azzeroCampione)
{
    if (azzeroCampione && vivi())
        vivi()->azzeroStatoMotorePrecedente();
    finePagina(Pagina::T_Impianto, ListaLettura);
}
void prossimaOFine(bool azzeroCampione)
{
    if (!Prossima(ListaLettura))
        fine(azzeroCampione);
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, 0xB4, lettura,
     [](const Bytes&) {
         auto& im = ImmagineParametri;
         CalcoloPuntiMedi(std::span<Parametro>(im.AsseGiri), std::span<Parametro>(im.PuntiMediGiri), true, false);
         CalcoloPuntiMedi(std::span<Parametro>(im.AsseMAP), std::span<Parametro>(im.PuntiMediMAP), true, false);
         prossimaOFine(true);
     }},
    {RispostaBlocco, 0xC5, lettura, [](const Bytes&) { prossimaOFine(false); }},
    {RispostaBlocco, 0xC6, lettura, [](const Bytes&) { prossimaOFine(false); }},
    {RispostaBlocco, 0xCC, lettura, [](const Bytes&) { prossimaOFine(true); }},
    {RispostaBlocco, 0xD0, lettura,
     [](const Bytes& r) {
         FermoTimeout();
         DecodificoGuadagnoOffsetIniezione(r, true);
         prossimaOFine(true);
     }},
    {RispostaBlocco, 0xDB, lettura,
     [](const Bytes& r) {
         FermoTimeout();
         DecodificoDB(r, VL);
         prossimaOFine(true);
     }},
};

} // namespace

void RegistroSeguitiT_Impianto() { RegistroSeguitiPagine(Seguiti); }

} // namespace gasecu
