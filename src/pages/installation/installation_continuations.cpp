// The installation page reads B4, C5, C6, CC, D0 and DB under its read code
// and ends its list on the last one.
#include "pages/installation/installation_continuations.h"
#include "link/wire.h"

#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/steps.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <span>

namespace gasecu {

using namespace params;

namespace {

bool lettura() { return aperta(Pagina::T_Impianto) && CodiceRichiesta == codiceimpianto::Lettura; }

// The reads are over: the request ends, then the page is told.
Seguito fine(bool azzeroCampione)
{
    return Seguito::Fine().poi([azzeroCampione] {
        if (azzeroCampione && vivi())
            vivi()->azzeroStatoMotorePrecedente();
        cursoreNormale();
        FineLista(Lista::Lettura);
        lettureFinite(Pagina::T_Impianto);
    });
}
Seguito prossimaOFine(bool azzeroCampione) { return ProssimaVoce(Lista::Lettura, fine(azzeroCampione)); }

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::BloccoB4, lettura,
     [](const Bytes&) {
         auto& im = ImmagineParametri;
         CalcoloPuntiMedi(std::span<Parametro>(im.AsseGiri), std::span<Parametro>(im.PuntiMediGiri), true, false);
         CalcoloPuntiMedi(std::span<Parametro>(im.AsseMAP), std::span<Parametro>(im.PuntiMediMAP), true, false);
         return prossimaOFine(true);
     }},
    {RispostaBlocco, idlocale::BloccoC5, lettura,
     [](const Bytes&) {
         // The page loads the sensor data of the code just read.
         if (auto* x = pagina(Pagina::T_Impianto))
             x->bloccoMemorizzato(0xC5);
         return prossimaOFine(false);
     }},
    {RispostaBlocco, idlocale::BloccoC6, lettura, [](const Bytes&) { return prossimaOFine(false); }},
    {RispostaBlocco, idlocale::BloccoCC, lettura, [](const Bytes&) { return prossimaOFine(true); }},
    {RispostaBlocco, idlocale::BloccoD0, lettura,
     [](const Bytes& r) {
         DecodificoGuadagnoOffsetIniezione(r, true);
         return prossimaOFine(true);
     }},
    {RispostaBlocco, idlocale::BloccoDB, lettura,
     [](const Bytes& r) {
         DecodificoDB(r, VL);
         return prossimaOFine(true);
     }},
};

bool scrittura() { return aperta(Pagina::T_Impianto) && CodiceRichiesta == codiceimpianto::Chiusura; }
bool rilettura() { return CodiceRichiesta == codiceimpianto::Lettura; }
// After P3 the queue's next write; at its end the page back, and closed.
Seguito scritta(const Bytes&)
{
    return ProssimaVoce(Lista::Scrittura, Seguito::Fine().poi([] {
        cursoreNormale();
        FineLista(Lista::Scrittura);
        abilito(Pagina::T_Impianto, true);
        chiudo(Pagina::T_Impianto, guidata());
    }));
}
// The changeover command of the page's read list: its next entry, else its end.
Seguito comandoLettura(const Bytes&) { return ProssimaVoce(Lista::Lettura, fine(false)); }

const SeguitoPagina ScrittureT_Impianto[] = {
    {RispostaScrittura, idlocale::BloccoB4, scrittura, scritta},
    {RispostaScrittura, idlocale::BloccoC5, scrittura, scritta},
    {RispostaScrittura, idlocale::BloccoC6, scrittura, scritta},
    {RispostaScrittura, idlocale::BloccoCC, scrittura, scritta},
    {RispostaScrittura, idlocale::BloccoDB, scrittura, scritta},
    {RispostaScrittura, idlocale::ModoCalibrazione, rilettura, comandoLettura},
};

} // namespace

void RegistroSeguitiT_Impianto()
{
    RegistroSeguitiPagine(ScrittureT_Impianto);
    RegistroSeguitiPagine(Seguiti);
}

} // namespace gasecu
