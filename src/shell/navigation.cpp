#include "shell/navigation.h"

#include "shell/conversions.h"
#include "shell/file_utils.h"
#include "shell/program.h"

#include <QPointer>
#include <QWidget>
#include <cmath>

namespace gasecu {

struct RegistroPagine::Voce {
    QString nome; // upper case
    Fabbrica fabbrica;
    QPointer<QWidget> pagina;
};

namespace {
std::function<void(QWidget*)> inserimento;
std::function<void(QWidget*)> rimozione;

const char* const PagineTaratura[] = {"T_Impianto", "T_TPS", "ModiLight", "TranRil", "Commutazione",
                                      "Serbatoio", "T_Giri", "T_MAP", "T_PressBenz", "T_ParOBD",
                                      "T_Lambda", "Deformazione", "PagVSR"};
const char* const PaginePasso[] = {"InizioTunnel", "T_Impianto", "T_MAP", "T_Giri", "T_Lambda",
                                   "T_PressBenz", "SalvaOWL", "T_TPS", "SalvaOWL", "FineTunnel"};

const QString Home = QStringLiteral("SeqFasato");

void chiamo(const std::function<void()>& f)
{
    if (f)
        f();
}
double valore(const std::function<double()>& f) { return f ? f() : 0.0; }
} // namespace

RegistroPagine& RegistroPagine::istanza()
{
    static RegistroPagine r;
    return r;
}

std::vector<RegistroPagine::Voce>& RegistroPagine::voci() const
{
    static std::vector<Voce> v;
    return v;
}

void RegistroPagine::registro(const QString& nome, Fabbrica fabbrica)
{
    const QString n = nome.trimmed().toUpper();
    for (Voce& v : voci()) {
        if (v.nome == n) {
            v.fabbrica = std::move(fabbrica);
            return;
        }
    }
    voci().push_back({n, std::move(fabbrica), {}});
}

bool RegistroPagine::registrata(const QString& nome) const
{
    const QString n = nome.trimmed().toUpper();
    for (const Voce& v : voci())
        if (v.nome == n)
            return static_cast<bool>(v.fabbrica);
    return false;
}

QWidget* RegistroPagine::carico(const QString& nome)
{
    const QString n = nome.trimmed().toUpper();
    for (Voce& v : voci()) {
        if (v.nome != n)
            continue;
        if (v.pagina)
            return v.pagina;
        if (!v.fabbrica)
            return nullptr;
        QWidget* w = v.fabbrica();
        v.pagina = w;
        return w;
    }
    return nullptr;
}

QWidget* RegistroPagine::mostro(const QString& nome)
{
    QWidget* w = carico(nome);
    if (!w)
        return nullptr;
    if (inserimento)
        inserimento(w);
    else
        w->show();
    return w;
}

void RegistroPagine::scarico(const QString& nome)
{
    const QString n = nome.trimmed().toUpper();
    for (Voce& v : voci()) {
        if (v.nome != n || !v.pagina)
            continue;
        QPointer<QWidget> w = v.pagina;
        v.pagina.clear();
        if (auto* s = dynamic_cast<ScaricamentoPagina*>(w.data()))
            s->alloScaricamento();
        if (!w)
            return;
        w->hide();
        if (rimozione)
            rimozione(w);
        if (w)
            w->deleteLater();
        return;
    }
}

bool RegistroPagine::caricata(const QString& nome) const { return pagina(nome) != nullptr; }

QWidget* RegistroPagine::pagina(const QString& nome) const
{
    const QString n = nome.trimmed().toUpper();
    for (const Voce& v : voci())
        if (v.nome == n)
            return v.pagina;
    return nullptr;
}

QStringList RegistroPagine::caricate() const
{
    QStringList l;
    for (const Voce& v : voci())
        if (v.pagina)
            l << v.nome;
    return l;
}

void RegistroPagine::impostoContenitore(std::function<void(QWidget*)> inserisco, std::function<void(QWidget*)> tolgo)
{
    inserimento = std::move(inserisco);
    rimozione = std::move(tolgo);
}

void RegistroPagine::azzero()
{
    for (const QString& n : caricate())
        scarico(n);
    voci().clear();
    inserimento = nullptr;
    rimozione = nullptr;
}

QString PaginaOpzioneTaratura(int opzione)
{
    if (opzione < 0 || opzione >= int(std::size(PagineTaratura)))
        return {};
    return QLatin1String(PagineTaratura[opzione]);
}

void AproPaginaTaratura(int opzione)
{
    const QString nome = PaginaOpzioneTaratura(opzione);
    if (nome.isEmpty())
        return;
    RegistroPagine::istanza().mostro(nome);
    RegistroPagine::istanza().scarico(Home);
}

void EseguoSceltaOpzioni(int opzione)
{
    if (opzione == -1)
        return;
    if (opzione == 0) {
        if (QWidget* p = RegistroPagine::istanza().mostro(QStringLiteral("TaraturaA"))) {
            if (auto* albero = p->findChild<QWidget*>(QStringLiteral("LMappe")); albero && albero->isEnabled())
                albero->setFocus();
        }
    } else if (opzione == 1) {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 0;
        MostroPaginaSuccessivaTunnel();
    }
    RegistroPagine::istanza().scarico(Home);
}

void ChiudoPagina(const QString& nomePagina, bool paginaSuccessiva)
{
    chiamo(ServiziPagine.ChiudoDatabaseSensori);
    chiamo(ServiziPagine.AzzeroStatoCampione);
    chiamo(ServiziPagine.AzzeroComandoCommutatore);
    chiamo(ServiziPagine.AzzeroConteggioErroriDiagnosi);
    StatoProceduraGuidata.AvantiGuidato = false;
    CodicePagina = 0;
    chiamo(ServiziPagine.AzzeroCodaMessaggi);
    RegistroPagine::istanza().scarico(nomePagina);
    if (paginaSuccessiva)
        MostroPaginaSuccessivaTunnel();
    else
        RegistroPagine::istanza().mostro(Home);
}

std::vector<int> ElencoPassiTunnel(int passo, double sorgenteGiri, double parolaSensori, double parolaOpzioni)
{
    if (passo <= 1)
        return {0, 1};
    const auto sensori = static_cast<long long>(std::llround(parolaSensori));
    const auto opzioni = static_cast<long long>(std::llround(parolaOpzioni));
    std::vector<int> l{0, 1};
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

QString PaginaPassoTunnel(int idPagina)
{
    if (idPagina < 0 || idPagina >= int(std::size(PaginePasso)))
        return {};
    return QLatin1String(PaginePasso[idPagina]);
}

void MostroPaginaSuccessivaTunnel()
{
    StatoProceduraGuidataT& g = StatoProceduraGuidata;
    const int s = g.PassoCorrente;
    const auto elenco = ElencoPassiTunnel(s, valore(ServiziPagine.SorgenteGiri), valore(ServiziPagine.ParolaSensoriImpianto),
                                          valore(ServiziPagine.ParolaOpzioniImpianto));
    if (s < 0 || s >= int(elenco.size())) {
        // no such step: end the sequence on the home page rather than strand the fitter
        g.ProceduraGuidata = false;
        g.AvantiGuidato = false;
        RegistroPagine::istanza().mostro(Home);
        return;
    }
    g.PaginaPasso = elenco[s];
    const QString nome = PaginaPassoTunnel(g.PaginaPasso);
    if (g.PaginaPasso == 8) {
        QWidget* p = RegistroPagine::istanza().carico(nome);
        if (p && ServiziPagine.CompiloNomiSalvaOwl)
            ServiziPagine.CompiloNomiSalvaOwl(p);
    }
    RegistroPagine::istanza().mostro(nome);
    RegistroPagine::istanza().scarico(Home);
}

QString SostituiscoNumeroPasso(const QString& testo)
{
    QString t = testo;
    int i = t.indexOf(QLatin1String("xx"));
    if (i >= 0)
        t.replace(i, 2, FormattoNumero(StatoProceduraGuidata.PassoCorrente + 1, "#0"));
    i = t.indexOf(QLatin1String("yy"));
    if (i >= 0)
        t.replace(i, 2, FormattoNumero(StatoProceduraGuidata.NumeroPassi, "#0"));
    return t;
}

void CancelloFileTemporanei()
{
    for (const char* n : {"MAP_VAR.tmp", "OWLMAPPA.TMP", "OWLDIAGNOSI.TMP"}) {
        const auto p = CartellaProgramma / n;
        if (TrovoFile(p, AttributoNormale)) {
            for (const QString& reale : ElencoFile(CartellaProgramma, QLatin1String(n))) {
                std::error_code ec;
                std::filesystem::remove(CartellaProgramma / reale.toStdString(), ec);
            }
        }
    }
    chiamo(ServiziPagine.AzzeroFlagMappe);
}

int CercoValoreInLista(double valore, const QStringList& voci)
{
    for (int i = 0; i < voci.size(); ++i)
        if (ConvertoTestoInNumero(voci[i]) == valore)
            return i;
    return -1;
}

} // namespace gasecu
