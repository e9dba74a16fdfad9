/*
 * Stores decoded values, queries the live channels and closes sequences of requests. Pages and
 * live channels are reached through ports that may be absent, and the helpers then do nothing or
 * return a fallback. The closing helpers return a Seguito whose continuations run later, so they
 * capture their arguments by value.
 */
#include "params/steps.h"

#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/reread.h"
#include "params/write_queue.h"

#include "ident/configuration.h"
#include "link/status.h"
#include "shell/conversions.h"

namespace gasecu::params {

// Copies not named by c keep their old value. With Valore at 7, storing 5 as LM sets ValoreLetto
// to 5 and leaves the 7, so cambiato() is true; storing it as VL makes both 5 and cambiato()
// false.
void memorizzo(Parametro& p, double v, Copie c)
{
    switch (c) {
    case VL:
        p.Valore = v;
        p.ValoreLetto = v;
        break;
    case VC:
        p.Valore = v;
        p.ValoreCopia = v;
        break;
    case LM:
        p.ValoreLetto = v;
        p.ValoreMemorizzato = v;
        break;
    case VLC:
        p.Valore = p.ValoreLetto = p.ValoreCopia = v;
        break;
    case VLCM:
        p.Valore = p.ValoreLetto = p.ValoreCopia = p.ValoreMemorizzato = v;
        break;
    }
}

bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
void cursoreNormale() { CursoreAttesa(false); }
QString tipoCentralina() { return ConfigurazioneCentralina.TipoCentralina; }

PortaCanaliVivi* vivi() { return Porta<PortaCanaliVivi>::attiva(); }
int larghezzaCanale(int c)
{
    if (auto* v = vivi())
        return v->larghezzaCanale(c);
    return c == can::STATOCOM || c == can::STATOALIM ? 1 : 2;
}
QString formatoCanale(int c) { return vivi() ? vivi()->formatoCanale(c) : QStringLiteral("#0"); }
double decodificoCanale(int c, double grezzo)
{
    return Decodifico(vivi() ? vivi()->codecCanale(c) : Codec::Grezzo, grezzo);
}
std::optional<QString> valoreCanale(int c, int campione)
{
    return vivi() ? vivi()->valoreCanale(c, campione) : std::nullopt;
}
bool scrivoValoreCanale(int c, const QString& t, int campione)
{
    return vivi() && vivi()->scrivoValoreCanale(c, t, campione);
}
bool controlloCambioStato() { return vivi() && vivi()->controlloCambioStato(); }
QString testoCanale(double v, const QString& formato) { return TestoFormato(v, formato); }
// A channel without a value gives 0, which the caller cannot tell from a real zero; valoreCanale
// keeps the two apart.
double numeroCanale(int c, int campione)
{
    const auto t = valoreCanale(c, campione);
    return t ? ConvertoTestoInNumero(*t) : 0;
}

void abilito(Pagina p, bool on)
{
    if (auto* x = pagina(p))
        x->abilito(on);
}
void lettureFinite(Pagina p)
{
    // The kept copies are merged first, so the page's own lettureFinite already sees the final
    // Valore and ValoreLetto.
    RimettoCopieLette(p);
    if (auto* x = pagina(p)) {
        x->abilito(true);
        x->lettureFinite();
    }
}
void statoCommutatore(Pagina p)
{
    if (auto* x = porta<PortaStatoCommutatore>(p))
        x->visualizzoStatoCommutatore();
}

Seguito FinePagina(Pagina p, Lista lista, std::function<void()> prima)
{
    return Seguito::Fine().poi([p, lista, prima] {
        if (prima)
            prima();
        cursoreNormale();
        FineLista(lista);
        lettureFinite(p);
    });
}

// The end steps are handed to ProssimaVoce as a continuation; indiceTenuto leaves the list's index
// as it stands.
Seguito Avanzo(Pagina form, Lista coda, bool indiceTenuto, std::function<void()> finita)
{
    return ProssimaVoce(coda, Seguito::Fine().poi([form, coda, indiceTenuto, finita] {
        cursoreNormale();
        if (!indiceTenuto)
            FineLista(coda);
        abilito(form, true);
        if (finita)
            finita();
    }));
}

Seguito FineComando(std::optional<Pagina> form, std::function<void()> dopo)
{
    // Cleared when the function is called, not in the continuation, so this happens before the P3
    // pause.
    AzzeroRichiestaCommutazione();
    return Seguito::DopoP3([form, dopo] {
        if (form)
            abilito(*form, true);
        cursoreNormale();
        return Seguito::Fine().poi(dopo);
    });
}

Seguito ComandoAccettato(Pagina form)
{
    // Here the form is enabled before the request is cleared, both inside the continuation.
    return Seguito::Fine().poi([form] {
        abilito(form, true);
        AzzeroRichiestaCommutazione();
    });
}

bool CodiceTra(std::initializer_list<int> codici)
{
    for (int x : codici)
        if (x == CodiceRichiesta)
            return true;
    return false;
}

void scritturaFinita(Pagina p, int codice)
{
    if (auto* x = pagina(p))
        x->scritturaFinita(codice);
}

} // namespace gasecu::params
