// The guided set-up from the start map to its end page, on the simulator
// program's own ECU, from the keyboard alone through a real X server: each
// step opens with the keys on its first working control, each is passed with
// the keys the fitter has (Page Up, the arrows, digits, Tab, Return, Space),
// and the window's caption names the step shown all the way.
//
// GASECU_SCHERMATE=FOLDER keeps a screenshot of the screen at each step, and
// GASECU_LINGUA=ITALIANO (ESPANOL, ENGLISH) runs the walk in that language.
#include "tests/xserver/keyboard_fixture.h"
#include "link/core/prova.h"
#include "tests/layout/layout_check.h"

#include "app/reset.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "params/flow.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/settings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

#include <map>

namespace gasecu::test {
namespace {

struct Passo {
    Pagina pagina;
    const char* primo; // the control with the keys as the step opens
    bool operator==(const Passo&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Passo& p) { return o << NomeForm(p.pagina).toStdString() << "/" << p.primo; }

struct Edizione {
    const char* nome;
    const char* commento; // the build comment
    const char* centralina; // the ECU model
    std::vector<Passo> passi; // the steps of the set-up, in order
    bool senzaMAP = false; // the installation without a MAP sensor
    // the count the first two steps show, from the family's guided choices,
    // when the installation step changes one of them (0: the steps gone through)
    int passiIniziali = 0;
};
void PrintTo(const Edizione& e, std::ostream* o) { *o << e.nome << " edition on " << e.centralina; }

class Guidata : public Tastiera, public ::testing::WithParamInterface<Edizione> {
protected:
    void TearDown() override
    {
        if (HasFailure())
            schermata(QStringLiteral("errore"));
        Tastiera::TearDown();
    }

    // The settings file of a first start, in the language asked for.
    void preparoCartella()
    {
        lingua = qEnvironmentVariable("GASECU_LINGUA", QStringLiteral("ENGLISH"));
        LeggoEdizione(commentoBuild);
        CartellaProgramma = std::filesystem::path(dati.path().toStdString()) / "gasecu";
        std::filesystem::create_directories(CartellaProgramma);
        ASSERT_TRUE(CreoIniPredefinito());
        ASSERT_TRUE(ScrivoImpostazione(FileImpostazioni(), QStringLiteral("IMPOSTAZIONI"), QStringLiteral("Lingua"), lingua));
    }

    void schermata(const QString& cosa)
    {
        const QString cartella = qEnvironmentVariable("GASECU_SCHERMATE");
        if (cartella.isEmpty())
            return;
        QDir().mkpath(cartella);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString file = QStringLiteral("%1/%2-%3-%4-%5.png")
                                 .arg(cartella, edizione_, lingua)
                                 .arg(++schermate_, 2, 10, QLatin1Char('0'))
                                 .arg(cosa);
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    }

    // The page of the set-up that is loaded, if any.
    static QWidget* paginaGuidata()
    {
        for (Pagina p : {Pagina::InizioTunnel, Pagina::T_Impianto, Pagina::T_MAP, Pagina::T_Giri, Pagina::T_PressBenz,
                         Pagina::SalvaOWL, Pagina::T_TPS, Pagina::FineTunnel})
            if (QWidget* w = RegistroPagine::istanza().pagina(p))
                return w;
        return nullptr;
    }
    static bool libero()
    {
        return CollegamentoAttivo() && CodiceRichiesta == -1 && PossoInviare()
            && IndiceLista(Lista::Scrittura) == -1 && prova::RichiestaSingola().Messaggio.empty();
    }
    // The page is shown in front, usable, with the keys, and nothing of it in flight.
    bool pronta(QWidget* p) const { return p && p->isVisible() && p->isEnabled() && davanti() == p && haITasti(p) && libero(); }

    // The caption the page gives step `passo` (from 0) of `passi`.
    // The language file's caption is read once a page: the wait looks at it
    // between every two events.
    QString titoloAtteso(QWidget* p, int passo, int passi) const
    {
        const QString sezione = p->objectName();
        auto letta = didascalie_.find(sezione);
        if (letta == didascalie_.end()) {
            QString d = LeggoTestoLingua(sezione, QStringLiteral("CAPTION.1"));
            if (d.isEmpty())
                d = LeggoTestoLingua(sezione, QStringLiteral("CAPTION"));
            letta = didascalie_.emplace(sezione, d).first;
        }
        QString t = letta->second;
        t = SostituiscoSegnaposto(t, QStringLiteral("Fxx"), estensione_);
        t.replace(t.indexOf(QLatin1String("xx")), 2, QString::number(passo + 1));
        if (t.contains(QLatin1String("yy")))
            t.replace(t.indexOf(QLatin1String("yy")), 2, QString::number(passi));
        return t;
    }

    // Waits, checking all along that the caption names the step shown.
    bool attendoGuardando(const std::function<bool()>& c, double virtuale = 120000)
    {
        return attendo([&] {
            guardoTitolo();
            return c();
        }, virtuale, std::max<qint64>(60000, qint64(virtuale / 4)));
    }
    void guardoTitolo()
    {
        QWidget* p = paginaGuidata();
        if (!p || !p->isVisible() || !paginaAttuale_)
            return;
        // the step shown, or the next one once its page is up
        const int passo = p == paginaAttuale_ ? passoAttuale_ : passoAttuale_ + 1;
        // one count from the first step: the steps the set-up goes through
        const int passi = int(GetParam().passi.size());
        const QString atteso = titoloAtteso(p, passo, passo < 2 && GetParam().passiIniziali ? GetParam().passiIniziali : passi);
        if (finestra->windowTitle() != atteso && titoliSbagliati.size() < 5)
            titoliSbagliati.push_back(p->objectName() + QStringLiteral(" shows \"") + finestra->windowTitle()
                                      + QStringLiteral("\" for \"") + atteso + QLatin1Char('"'));
    }

    static QWidget* fuoco() { return QApplication::focusWidget(); }
    static QString nomeFuoco() { return fuoco() ? fuoco()->objectName() : QStringLiteral("nothing"); }

    // Tab until the named control of p has the keys.
    bool tabFino(QWidget* p, const QString& nome)
    {
        auto arrivato = [&] { return fuoco() && fuoco()->objectName() == nome && p->isAncestorOf(fuoco()); };
        for (int i = 0; i < 60 && !arrivato(); ++i) {
            premo(QStringLiteral("Tab"));
            attendoGuardando(arrivato, 200);
        }
        return arrivato();
    }
    void scrivo(const QString& testo)
    {
        for (QChar c : testo)
            premo(QString(c));
    }

    // The step's own work from the keyboard, ending with the key that moves on.
    void superoPasso(Pagina pagina, QWidget* p)
    {
        switch (pagina) {
        case Pagina::InizioTunnel: inizio(p); return;
        case Pagina::T_Impianto: impianto(p); return;
        case Pagina::T_Giri: giri(p); return;
        case Pagina::SalvaOWL: salvo(p); return;
        case Pagina::T_TPS: carburazione(p); return;
        default: break;
        }
        premo(QStringLiteral("Prior"));
    }

    // The fuel chosen with Space where none is, then Page Up sends the map.
    void inizio(QWidget* p)
    {
        if (auto* r = qobject_cast<QRadioButton*>(fuoco()); r && p->isAncestorOf(r) && !r->isChecked()) {
            premo(QStringLiteral("space"));
            ASSERT_TRUE(attendoGuardando([r] { return r->isChecked(); }, 2000)) << stato();
        }
        premo(QStringLiteral("Prior"));
    }

    // Page Up asks for what is missing: the keys go to it, an arrow or the
    // digits fill it, and Page Up again.
    void impianto(QWidget* p)
    {
        if (GetParam().senzaMAP) {
            // the third choice: no MAP sensor
            auto* lista = p->findChild<QComboBox*>(QStringLiteral("ListaSensMAP"));
            ASSERT_TRUE(lista && tabFino(p, QStringLiteral("ListaSensMAP"))) << stato();
            for (int i = 0; i < 4 && lista->currentIndex() != 2; ++i) {
                const int prima = lista->currentIndex();
                premo(prima < 2 ? QStringLiteral("Down") : QStringLiteral("Up"));
                attendoGuardando([&] { return lista->currentIndex() != prima; }, 5000);
            }
            ASSERT_EQ(lista->currentIndex(), 2);
        }
        for (int i = 0; i < 40; ++i) {
            premo(QStringLiteral("Prior"));
            attendoGuardando([&] { return paginaGuidata() != p || !p->isEnabled(); }, 1000);
            if (paginaGuidata() != p || !p->isEnabled())
                return;
            QWidget* f = fuoco();
            if (auto* c = qobject_cast<QComboBox*>(f); c && c->currentIndex() < 0) {
                premo(QStringLiteral("Down"));
                attendoGuardando([c] { return c->currentIndex() >= 0; }, 1000);
            } else if (auto* l = qobject_cast<QLineEdit*>(f); l && l->text().trimmed().isEmpty()) {
                scrivo(QStringLiteral("1600"));
                attendoGuardando([l] { return l->text() == QLatin1String("1600"); }, 1000);
            } else {
                schermata(QStringLiteral("impianto-fermo"));
                FAIL() << "the installation page stays, keys on " << nomeFuoco().toStdString() << "; " << stato();
            }
        }
    }

    // The automatic RPM calibration: OK once the engine runs (the keys stay on
    // Cancel, Tab takes them to OK), Confirm once the impulses are counted, OK
    // on the parameter box; then forward.
    void giri(QWidget* p)
    {
        auto suTasto = [&](const char* nome) {
            return [this, p, nome] {
                return fuoco() && fuoco()->objectName() == QLatin1String(nome) && p->isAncestorOf(fuoco()) && p->isEnabled();
            };
        };
        okDopoLAttesa(p);
        if (HasFatalFailure())
            return;
        schermata(QStringLiteral("giri-ok"));
        premo(QStringLiteral("Return"));
        ASSERT_TRUE(attendoGuardando(suTasto("TastoOKGiri_1"), 60000)) << "Confirm does not get the keys; " << stato();
        schermata(QStringLiteral("giri-conferma"));
        premo(QStringLiteral("Return"));
        auto* riquadro = p->findChild<QWidget*>(QStringLiteral("BoxTGiri_2"));
        ASSERT_NE(riquadro, nullptr);
        ASSERT_TRUE(attendoGuardando([&] { return riquadro->isVisible() && p->isEnabled() && haITasti(riquadro) && libero(); }, 60000))
            << "the parameter box does not get the keys; " << stato();
        schermata(QStringLiteral("giri-riquadro"));
        ASSERT_TRUE(tabFino(p, QStringLiteral("TastoOKGiri_2"))) << stato();
        premo(QStringLiteral("Return"));
        ASSERT_TRUE(attendoGuardando([&] { return suTasto("AvantiTar")() && libero(); }, 60000))
            << "forward does not get the keys; " << stato();
        premo(QStringLiteral("Prior"));
    }

    // The wait for the engine: Cancel holds the keys, OK coming on beside it
    // does not take them; Tab goes to OK.
    void okDopoLAttesa(QWidget* p)
    {
        ASSERT_TRUE(attendoGuardando([&] { return suControllo(p, QStringLiteral("TastoEsciGiri_0")); }, 60000))
            << "Cancel does not hold the keys while the calibration waits; " << stato();
        auto* ok = p->findChild<QWidget*>(QStringLiteral("TastoOKGiri_0"));
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(attendoGuardando([ok] { return ok->isEnabled(); }, 60000)) << "OK does not come on; " << stato();
        lascioPassare(300);
        ASSERT_TRUE(suControllo(p, QStringLiteral("TastoEsciGiri_0"))) << "the keys left Cancel by themselves; " << stato();
        premo(QStringLiteral("Tab"));
        ASSERT_TRUE(attendoGuardando([&] { return suControllo(p, QStringLiteral("TastoOKGiri_0")); }, 2000))
            << "Tab from Cancel does not go to OK; " << stato();
    }

    bool suControllo(QWidget* p, const QString& nome) const
    {
        return fuoco() && fuoco()->objectName() == nome && p->isAncestorOf(fuoco()) && p->isEnabled();
    }

    // The map saved: the names typed (the second save has them filled and
    // locked), Save pressed; then forward.
    void salvo(QWidget* p)
    {
        const QStringList campi{QStringLiteral("NomeMarca"), QStringLiteral("NomeModello"), QStringLiteral("NomeCentralina"),
                                QStringLiteral("NomeOwlMod")};
        const QStringList valori{QStringLiteral("FIAT"), QStringLiteral("PUNTO"), QStringLiteral("C31"), QStringLiteral("PROVA1")};
        for (int i = 0; i < campi.size(); ++i) {
            auto* c = p->findChild<QLineEdit*>(campi[i]);
            ASSERT_NE(c, nullptr);
            if (!c->isEnabled() || c->isReadOnly() || !c->text().isEmpty())
                continue;
            ASSERT_TRUE(tabFino(p, campi[i])) << stato();
            scrivo(valori[i]);
            ASSERT_TRUE(attendoGuardando([&] { return c->text() == valori[i]; }, 2000)) << c->text().toStdString();
        }
        schermata(QStringLiteral("salvo-nomi"));
        ASSERT_TRUE(tabFino(p, QStringLiteral("SalvaF"))) << "Tab does not reach Save; " << stato();
        premo(QStringLiteral("Return"));
        ASSERT_TRUE(attendoGuardando([&] { return suControllo(p, QStringLiteral("AvantiTar")) && libero(); }, 300000))
            << "the map is not saved with the keys on forward; " << stato();
        schermata(QStringLiteral("salvo-fatto"));
        premo(QStringLiteral("Prior"));
    }

    // The automatic carburation mapping, started and run to its end on the
    // demonstration engine; then forward.
    void carburazione(QWidget* p)
    {
        // in the guided set-up the mapping may start by itself
        auto* avvio = p->findChild<QWidget*>(QStringLiteral("IniTarTPS"));
        ASSERT_NE(avvio, nullptr);
        attendoGuardando([&] { return suControllo(p, QStringLiteral("OkProseguo")); }, 5000);
        if (!suControllo(p, QStringLiteral("OkProseguo"))) {
            ASSERT_TRUE(avvio->isVisible() && avvio->isEnabled()) << stato();
            ASSERT_TRUE(tabFino(p, QStringLiteral("IniTarTPS"))) << stato();
            premo(QStringLiteral("Return"));
        }
        ASSERT_TRUE(attendoGuardando([&] { return suControllo(p, QStringLiteral("OkProseguo")); }, 60000))
            << "OK does not get the keys; " << stato();
        schermata(QStringLiteral("carburazione-ok"));
        premo(QStringLiteral("Return"));
        ASSERT_TRUE(attendoGuardando([&] { return suControllo(p, QStringLiteral("AvantiTar")) && libero(); }, 900000))
            << "the mapping does not end with the keys on forward; " << stato();
        schermata(QStringLiteral("carburazione-fatta"));
        premo(QStringLiteral("Prior"));
    }

    QString lingua;
    std::vector<QString> titoliSbagliati;
    QWidget* paginaAttuale_ = nullptr;
    int passoAttuale_ = 0;
    int schermate_ = 0;
    QStringList impaginazione; // what the layout check found, step by step
    QString edizione_ = QStringLiteral("Tuning"); // in the screenshots' names
    QString estensione_; // the map extension of the ECU, as the step opened
    mutable std::map<QString, QString> didascalie_; // each page's caption, as the language file has it
};

TEST_P(Guidata, DallaMappaDiPartenzaAllaPaginaFinaleConITasti)
{
    const Edizione& e = GetParam();
    edizione_ = QString::fromLatin1(e.nome);
    commentoBuild = QString::fromLatin1(e.commento);
    preparoCartella();
    if (HasFatalFailure())
        return;
    avvisiConInvio = true;
    avvioConCentralina(e.centralina);
    if (HasFatalFailure())
        return;
    finestra->mostroMassimizzata();
    // maximised under the window manager's title bar: no smaller than the
    // inside the page layout is checked at, and on the screen frame and all
    ASSERT_TRUE(attendoMassimizzata()) << "not maximised by the window manager";
    EXPECT_GE(finestra->width(), DimensioneMinimaFinestra().width());
    EXPECT_GE(finestra->height(), DimensioneMinimaFinestra().height());
    const QRect schermo = finestra->screen()->availableGeometry();
    EXPECT_TRUE(schermo.contains(CorniceX(finestra.get())))
        << "the window does not fit the screen: " << CorniceX(finestra.get()).width() << "x"
        << CorniceX(finestra.get()).height() << " on " << schermo.width() << "x" << schermo.height();
    EXPECT_TRUE(schermo.contains(finestra->frameGeometry()));
    ASSERT_TRUE(scelgoFunzione(QStringLiteral("F1"), 0));
    ASSERT_TRUE(attendo([this] { return haITasti(RegistroPagine::istanza().pagina(Pagina::SeqFasato)) && libero(); }, 20000))
        << stato();
    premo(QStringLiteral("shift+F2"));

    std::vector<Passo> visti;
    std::vector<QString> primi; // the control with the keys as each step opened
    for (int passo = 0; passo < 12; ++passo) {
        QWidget* p = nullptr;
        // shown in front with the keys, and still so once its first replies are in
        auto mostrata = [&] {
            p = paginaGuidata();
            return pronta(p);
        };
        ASSERT_TRUE(attendoGuardando(mostrata, 60000)) << "step " << passo + 1 << " is not shown with the keys; " << stato();
        attendoGuardando([] { return false; }, 1500);
        ASSERT_TRUE(attendoGuardando(mostrata, 60000)) << "step " << passo + 1 << " is not shown with the keys; " << stato();
        const auto quale = RegistroPagine::istanza().caricate();
        Pagina pagina = Pagina::SeqFasato;
        for (Pagina x : quale)
            if (RegistroPagine::istanza().pagina(x) == p)
                pagina = x;
        visti.push_back({pagina, ""});
        // a step that opens on a wait (the RPM signal's) has the keys on the
        // wait's Cancel; a page holding them itself shows no mark
        attendoGuardando([&] { return fuoco() != p; }, 60000);
        primi.push_back(nomeFuoco());
        estensione_ = ConfigurazioneCentralina.EstensioneMappa;
        paginaAttuale_ = p;
        passoAttuale_ = passo;
        guardoTitolo();
        schermata(p->objectName());
        // laid out in the real page area, in the font the desktop gives
        for (const QString& d : DifettiImpaginazione(p))
            impaginazione.push_back(p->objectName() + QStringLiteral(": ") + d);
        std::cerr << "step " << passo + 1 << ": " << p->objectName().toStdString() << ", keys on "
                  << nomeFuoco().toStdString() << ", caption " << finestra->windowTitle().toStdString() << "\n";
        if (pagina == Pagina::FineTunnel) {
            premo(QStringLiteral("Escape"));
            ASSERT_TRUE(attendo([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato)
                                            && !RegistroPagine::istanza().caricata(Pagina::FineTunnel); }, 20000))
                << stato();
            EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
            break;
        }
        superoPasso(pagina, p);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(attendoGuardando([p] { return paginaGuidata() != p; }, 900000))
            << p->objectName().toStdString() << " is not passed; " << stato();
    }
    // the pages in order, each opened with the keys on its first working control
    for (std::size_t i = 0; i < visti.size(); ++i)
        visti[i].primo = i < e.passi.size() && primi[i] == QLatin1String(e.passi[i].primo) ? e.passi[i].primo : "?";
    EXPECT_EQ(visti, e.passi) << [&] {
        std::string t = "keys as each step opened:";
        for (const QString& f : primi)
            t += " " + f.toStdString();
        return t;
    }();
    for (const QString& a : avvisi)
        std::cerr << "notice answered with Return: " << a.toStdString() << "\n";
    EXPECT_TRUE(titoliSbagliati.empty()) << titoliSbagliati.front().toStdString();
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
    EXPECT_TRUE(impaginazione.isEmpty()) << impaginazione.join(QLatin1Char('\n')).toStdString();
}

// The RPM calibration from the keys alone, on the tuning page: the engine
// stops while the impulses are counted, Confirm goes grey, and when the
// engine runs again Confirm is enabled and has the keys back.
class GuidataTaraturaGiri : public Guidata {};

TEST_F(GuidataTaraturaGiri, ConfermaRiabilitataRiprendeITasti)
{
    avvioConCentralina("QKS");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(scelgoFunzione(QStringLiteral("F2"), 1));
    ASSERT_TRUE(attendo([this] { return haITasti(RegistroPagine::istanza().pagina(Pagina::SeqFasato)) && libero(); }, 20000))
        << stato();
    premo(QStringLiteral("shift+F7"));
    QWidget* p = nullptr;
    ASSERT_TRUE(attendo([&] {
        p = RegistroPagine::istanza().pagina(Pagina::T_Giri);
        return pronta(p);
    }, 120000)) << "the RPM page is not shown with the keys; " << stato();
    ASSERT_TRUE(tabFino(p, QStringLiteral("Avanzate"))) << stato();
    premo(QStringLiteral("Return"));
    ASSERT_TRUE(tabFino(p, QStringLiteral("TastoTarGiri_0"))) << stato();
    premo(QStringLiteral("Return"));
    // waiting for the engine, Shift+Tab from Cancel goes round the box: with
    // OK still off, it stays on Cancel
    ASSERT_TRUE(attendo([&] { return suControllo(p, QStringLiteral("TastoEsciGiri_0")); }, 60000)) << stato();
    auto* ok = p->findChild<QWidget*>(QStringLiteral("TastoOKGiri_0"));
    ASSERT_FALSE(ok->isEnabled());
    premo(QStringLiteral("shift+Tab"));
    lascioPassare(100);
    EXPECT_TRUE(suControllo(p, QStringLiteral("TastoEsciGiri_0"))) << "Shift+Tab leaves the box; " << stato();
    okDopoLAttesa(p);
    if (HasFatalFailure())
        return;
    premo(QStringLiteral("Return"));
    ASSERT_TRUE(attendo([&] { return suControllo(p, QStringLiteral("TastoOKGiri_1")); }, 10000)) << stato();
    auto* conferma = p->findChild<QWidget*>(QStringLiteral("TastoOKGiri_1"));
    ASSERT_TRUE(attendo([&] { return !conferma->isEnabled(); }, 200000)) << "the engine stops, no impulses; " << stato();
    ASSERT_TRUE(attendo([&] { return conferma->isEnabled(); }, 60000)) << "the engine runs again; " << stato();
    EXPECT_TRUE(attendo([&] { return suControllo(p, QStringLiteral("TastoOKGiri_1")); }, 2000))
        << "Confirm, enabled again, does not have the keys; " << stato();
    premo(QStringLiteral("Return"));
    auto* riquadro = p->findChild<QWidget*>(QStringLiteral("BoxTGiri_2"));
    EXPECT_TRUE(attendo([&] { return riquadro->isVisible() && haITasti(riquadro); }, 20000))
        << "Return on Confirm opens the parameter box; " << stato();
}

// The MAP sensor and the RPM signal steps follow from the installation of
// the sample ECUs: a one-fuel C31MY07 in the default edition, a two-fuel QKS
// in the RVM edition; the C31MY07 chosen without a MAP sensor has no MAP step.
const std::vector<Passo> PassiCentralina{
    {Pagina::InizioTunnel, "GPLMetano_0"}, {Pagina::T_Impianto, "TurboAsp"}, {Pagina::T_MAP, "DatoFis_0"},
    {Pagina::T_Giri, "TastoEsciGiri_0"},     {Pagina::SalvaOWL, "LMappe"},     {Pagina::T_TPS, "Avanzate"},
    {Pagina::SalvaOWL, "SalvaF"},          {Pagina::FineTunnel, "EsciTar"},
};

const std::vector<Passo> PassiSenzaMAP{
    {Pagina::InizioTunnel, "GPLMetano_0"}, {Pagina::T_Impianto, "TurboAsp"}, {Pagina::T_Giri, "TastoEsciGiri_0"},
    {Pagina::SalvaOWL, "LMappe"},          {Pagina::T_TPS, "Avanzate"},      {Pagina::SalvaOWL, "SalvaF"},
    {Pagina::FineTunnel, "EsciTar"},
};

// A QKN's guided set-up brings in the petrol-pressure sensor: its step
// follows the RPM signal's.
const std::vector<Passo> PassiConPressioneBenzina{
    {Pagina::InizioTunnel, "GPLMetano_0"}, {Pagina::T_Impianto, "TurboAsp"}, {Pagina::T_MAP, "DatoFis_0"},
    {Pagina::T_Giri, "TastoEsciGiri_0"},     {Pagina::T_PressBenz, "DatoFis_0"}, {Pagina::SalvaOWL, "LMappe"},
    {Pagina::T_TPS, "Avanzate"},           {Pagina::SalvaOWL, "SalvaF"},      {Pagina::FineTunnel, "EsciTar"},
};

INSTANTIATE_TEST_SUITE_P(Edizioni, Guidata,
                         ::testing::Values(Edizione{"Predefinita", "", "C31MY07", PassiCentralina},
                                           Edizione{"RVM", "RVM", "QKS", PassiCentralina},
                                           Edizione{"SenzaMAP", "", "C31MY07", PassiSenzaMAP, true, int(PassiCentralina.size())},
                                           Edizione{"PressioneBenzina", "", "QKN", PassiConPressioneBenzina}),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
} // namespace gasecu::test
