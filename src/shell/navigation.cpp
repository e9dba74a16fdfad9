/*
 * Keeps one entry per registered page, with its factory and its loaded widget, and builds the
 * moves between pages on loading, showing and unloading those entries. The guided set-up runs over
 * the same registry: PassoCorrente indexes a list of page ids worked out from the installation's
 * words, and the id gives the page. StatoProceduraGuidata and CodicePagina are shared global
 * state, so they are set before the call that depends on them. When a page replaces the home page,
 * the home page is unloaded only after the new one has been shown. The navigation, container and
 * observer ports are optional and tested at each use.
 */
#include "shell/navigation.h"

#include "platform/file_set.h"

#include "shell/conversions.h"
#include "shell/file_utils.h"
#include "shell/menu_opening.h"
#include "shell/program.h"
#include "platform/port.h"

#include <QObject>
#include <QPointer>
#include <cmath>

namespace gasecu {

// The raw pointer gives the widget and the guarded one tells whether it still exists. A widget
// destroyed outside the registry thus reads as not loaded, and the next carico makes a new one.
struct RegistroPagine::Voce {
    Pagina pagina;
    Fabbrica fabbrica;
    OperazioniPagina operazioni;
    QWidget* widget = nullptr;
    QPointer<QObject> vivo; // the widget, while it exists
    QWidget* caricato() const { return vivo ? widget : nullptr; }
};

RegistroPagine& RegistroPagine::istanza()
{
    static RegistroPagine r;
    return r;
}

std::vector<RegistroPagine::Voce>& RegistroPagine::voci() const
{
    // The table lives in the function, so const methods can also reach entries they may change.
    static std::vector<Voce> v;
    return v;
}

void RegistroPagine::registro(Pagina pagina, Fabbrica fabbrica, const OperazioniPagina& operazioni)
{
    for (Voce& v : voci()) {
        if (v.pagina == pagina) {
            // Registering a page again replaces its factory and operations but leaves a widget
            // already loaded in place.
            v.fabbrica = std::move(fabbrica);
            v.operazioni = operazioni;
            return;
        }
    }
    voci().push_back({pagina, std::move(fabbrica), operazioni, nullptr, {}});
}

bool RegistroPagine::registrata(Pagina pagina) const
{
    for (const Voce& v : voci())
        if (v.pagina == pagina)
            return static_cast<bool>(v.fabbrica);
    return false;
}

QWidget* RegistroPagine::carico(Pagina pagina)
{
    for (Voce& v : voci()) {
        if (v.pagina != pagina)
            continue;
        if (QWidget* w = v.caricato())
            return w;
        if (!v.fabbrica)
            return nullptr;
        // v refers into the table, so no new page may be registered while the factory runs: the
        // table could move.
        QWidget* w = v.fabbrica();
        v.widget = w;
        v.vivo = v.operazioni.oggetto(w);
        // Told before carico returns, so the ports installed on loading are there for a caller
        // that looks them up next.
        if (auto* o = Porta<OsservatorePagine>::attiva())
            o->caricata(pagina, w);
        return w;
    }
    return nullptr;
}

QWidget* RegistroPagine::mostro(Pagina pagina)
{
    QWidget* w = carico(pagina);
    if (!w)
        return nullptr;
    // A container takes over the showing; the page's own show operation is used only without one.
    if (auto* c = Porta<ContenitorePagine>::attiva()) {
        c->inserisco(w);
        return w;
    }
    for (const Voce& v : voci())
        if (v.pagina == pagina)
            v.operazioni.mostro(w);
    return w;
}

void RegistroPagine::scarico(Pagina pagina)
{
    for (Voce& v : voci()) {
        if (v.pagina != pagina || !v.caricato())
            continue;
        // Copies are taken and the entry is cleared before any callback runs. Code called from
        // here then finds the page unloaded, and loading it again makes a new widget instead of
        // returning the one going away.
        QWidget* w = v.widget;
        const QPointer<QObject> vivo = v.vivo;
        const OperazioniPagina op = v.operazioni;
        v.widget = nullptr;
        v.vivo.clear();
        if (auto* o = Porta<OsservatorePagine>::attiva())
            o->scaricata(pagina, w);
        if (vivo)
            if (auto* s = op.scaricamento(w))
                s->alloScaricamento();
        // The observer or the page's own unload work may have destroyed the widget, so it is
        // checked again before each further use.
        if (!vivo)
            return;
        op.nascondo(w);
        if (auto* c = Porta<ContenitorePagine>::attiva())
            c->tolgo(w);
        if (vivo)
            op.eliminoDopo(w);
        return;
    }
}

bool RegistroPagine::caricata(Pagina p) const { return pagina(p) != nullptr; }

QWidget* RegistroPagine::pagina(Pagina p) const
{
    for (const Voce& v : voci())
        if (v.pagina == p)
            return v.caricato();
    return nullptr;
}

std::vector<Pagina> RegistroPagine::caricate() const
{
    std::vector<Pagina> l;
    for (const Voce& v : voci())
        if (v.caricato())
            l.push_back(v.pagina);
    return l;
}

void RegistroPagine::azzero()
{
    // caricate returns a list of its own, so unloading can change the entries during the loop.
    for (Pagina p : caricate())
        scarico(p);
    voci().clear();
}

void AproPaginaTaratura(int opzione)
{
    // Option 5, for example, gives Serbatoio; -1 gives no page and the home page stays.
    const auto p = PaginaOpzioneTaratura(opzione);
    if (!p)
        return;
    // the home page goes only once the page it opens is shown
    if (RegistroPagine::istanza().mostro(*p))
        RegistroPagine::istanza().scarico(Pagina::SeqFasato);
}

void EseguoSceltaOpzioni(int opzione)
{
    if (opzione == -1)
        return;
    if (opzione == 0) {
        if (RegistroPagine::istanza().mostro(Pagina::TaraturaA)) {
            // Looked up after mostro, because the port is installed when the page loads.
            if (auto* p = PortePagina<PortaAperturaDalMenu>::di(Pagina::TaraturaA))
                p->apertaDalMenu();
            RegistroPagine::istanza().scarico(Pagina::SeqFasato);
        }
    } else if (opzione == 1) {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 0;
        MostroPaginaSuccessivaTunnel(); // it unloads the home page once its step is shown
    }
}

bool MostroSalvaMappa(const QString& funzione, const QString& opzione)
{
    RegistroPagine& r = RegistroPagine::istanza();
    if (!r.carico(Pagina::SalvaOWL))
        return false;
    // The page is loaded but not yet shown, so it knows the interrupted action before the user can
    // use it.
    if (auto* s = PortePagina<PortaSalvaMappa>::di(Pagina::SalvaOWL))
        s->azioneInterrotta(funzione, opzione);
    return r.mostro(Pagina::SalvaOWL) != nullptr;
}

void ChiudoPagina(Pagina pagina, bool paginaSuccessiva)
{
    // Runs first, while the page being closed is still loaded.
    if (auto* n = Porta<PortaNavigazione>::attiva())
        n->allaChiusuraPagina();
    StatoProceduraGuidata.AvantiGuidato = false;
    CodicePagina = CodiceDi(Pagina::SeqFasato);
    RegistroPagine::istanza().scarico(pagina);
    if (paginaSuccessiva)
        MostroPaginaSuccessivaTunnel();
    else
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
}

std::vector<int> ElencoPassiTunnel(int passo, double sorgenteGiri, double parolaSensori, double parolaOpzioni)
{
    // At the first two steps the list is just these two ids, whatever the installation's words
    // say.
    if (passo <= 1)
        return {0, 1};
    const auto sensori = static_cast<long long>(std::llround(parolaSensori));
    const auto opzioni = static_cast<long long>(std::llround(parolaOpzioni));
    std::vector<int> l{0, 1};
    // Both bits are needed: 34 (32 + 2) adds id 2, while 2 or 32 alone does not. With 34, a
    // positive sorgenteGiri and option word 8 the list is 0, 1, 2, 3, 5, 6, 7, 8, 9.
    if ((sensori & 2) && (sensori & 32))
        l.push_back(2);
    if (sorgenteGiri > 0)
        l.push_back(3);
    if (opzioni & 8)
        l.push_back(5);
    for (int id : {6, 7, 8, 9})
        l.push_back(id);
    return l;
}

int NumeroPassiTunnel(double sorgenteGiri, double parolaSensori, double parolaOpzioni)
{
    // Passing 2 avoids the short list of the first steps. With all three words at 0 the count is
    // 6.
    return int(ElencoPassiTunnel(2, sorgenteGiri, parolaSensori, parolaOpzioni).size());
}

void MostroPaginaSuccessivaTunnel()
{
    StatoProceduraGuidataT& g = StatoProceduraGuidata;
    const int s = g.PassoCorrente;
    const PortaNavigazione* n = Porta<PortaNavigazione>::attiva();
    const auto elenco = n ? ElencoPassiTunnel(s, n->sorgenteGiri(), n->parolaSensoriImpianto(), n->parolaOpzioniImpianto())
                          : ElencoPassiTunnel(s, 0, 0, 0);
    // PassoCorrente is a position in the list, not a page id: with all words at 0, step 2 is id 6
    // and step 6 is past the end.
    if (s < 0 || s >= int(elenco.size())) {
        // no such step: end the sequence on the home page rather than strand the fitter
        g.ProceduraGuidata = false;
        g.AvantiGuidato = false;
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
        return;
    }
    g.PaginaPasso = elenco[s];
    const auto pagina = PaginaPassoTunnel(g.PaginaPasso);
    // a step whose page cannot be shown ends the sequence on the home page too
    auto finisco = [&g] {
        g.ProceduraGuidata = false;
        g.AvantiGuidato = false;
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
    };
    if (!pagina) {
        finisco();
        return;
    }
    // Ids 6 and 8 share the SalvaOWL page, so the id tells the second save apart. The page is
    // loaded first to have its names filled in before it is shown.
    if (g.PaginaPasso == 8) {
        QWidget* p = RegistroPagine::istanza().carico(*pagina);
        if (p && Porta<PortaNavigazione>::attiva())
            Porta<PortaNavigazione>::attiva()->compiloNomiSalvaOwl(p);
    }
    if (!RegistroPagine::istanza().mostro(*pagina)) {
        finisco();
        return;
    }
    RegistroPagine::istanza().scarico(Pagina::SeqFasato);
}

QString SostituiscoNumeroPasso(const QString& testo)
{
    QString t = testo;
    int i = t.indexOf(QLatin1String("xx"));
    if (i >= 0)
        t.replace(i, 2, FormattoNumero(StatoProceduraGuidata.PassoCorrente + 1, "#0"));
    // Searched again because the first replacement may have shifted the text. With PassoCorrente 2
    // and NumeroPassi 9, "xx/yy" becomes "3/9".
    i = t.indexOf(QLatin1String("yy"));
    if (i >= 0)
        t.replace(i, 2, FormattoNumero(StatoProceduraGuidata.NumeroPassi, "#0"));
    return t;
}

void TolgoFileDiLavoroMappe()
{
    for (const QString& n : {FileMappaUnita, FileImmagineMappa, FileDiagnosiMappa}) {
        const auto p = CartellaProgramma / n.toStdString();
        if (TrovoFile(p, AttributoNormale)) {
            // not waited for: on a busy disk freeing a file's blocks can take a tenth of a second
            for (const QString& reale : ElencoFile(CartellaProgramma, n))
                removeWorkFile(CartellaProgramma / reale.toStdString());
        }
    }
}

void CancelloFileTemporanei()
{
    TolgoFileDiLavoroMappe();
    // Without the port the files are still deleted and only the flags stay as they were.
    if (auto* n = Porta<PortaNavigazione>::attiva())
        n->azzeroFlagMappe();
}

int CercoValoreInLista(double valore, const QStringList& voci)
{
    // The comparison is exact: a value that differs by a rounding error is not found.
    for (int i = 0; i < voci.size(); ++i)
        if (ConvertoTestoInNumero(voci[i]) == valore)
            return i;
    return -1;
}

} // namespace gasecu
