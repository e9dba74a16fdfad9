// The walk's paths that need the real thing, on a real X server: the mouse and
// the keys go through the server (xdotool), the window manager hands the focus
// around the message boxes. On the tank and VSR pages: a field clicked and left
// sends nothing, a refusal closed with the mouse is shown once, the simplified
// entry's write ends, and Tab reaches every part of the page. On the transients
// page a value taken, one refused, then Escape and No give the ECU back what it
// held; on the petrol-pressure page a middle-button paste is refused with a
// text and "3013.4" reaches the ECU as 3013.
#include "tests/xserver/keyboard_fixture.h"

#include "app/reset.h"
#include "home/home_page.h"
#include "pages/changeover/tank_page.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/pressure_page.h"
#include "pages/transients/transients_page.h"
#include "shell/language.h"
#include "pages/deformation/vsr_page.h"
#include "pages/deformation/vsr_params.h"
#include "shell/editions.h"

#include <QClipboard>
#include <QTabBar>
#include <QTabWidget>

#include <set>

namespace gasecu::test {
namespace {

class GiroSulServer : public Tastiera {
protected:
    void TearDown() override
    {
        if (osservatore_)
            osservatore_->stop();
        Tastiera::TearDown();
        StatoMenu.MappeDaSalvare = false;
    }

    // The program on the demo ECU, the tuning function chosen, every message box counted.
    void avvioSullaTaratura()
    {
        avvioConCentralina("QKS");
        if (HasFatalFailure())
            return;
        contoMessaggi();
        ASSERT_TRUE(scelgoFunzione(QStringLiteral("F2"), 1));
    }

    // A tuning option from the home page, its page in front with the keys and its reads done.
    template <class P>
    P* aproOpzione(const QString& tasto, int opzione, Pagina pagina)
    {
        QWidget* casa = nullptr;
        EXPECT_TRUE(attendo([&] {
            casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
            return casa && casa->isEnabled() && haITasti(casa) && CollegamentoAttivo()
                && !ConfigurazioneCentralina.TipoCentralina.isEmpty();
        }, 30000)) << stato();
        if (!tasto.isEmpty())
            premo(tasto);
        else
            static_cast<SeqFasato*>(casa)->clickOpzione(opzione);
        P* p = nullptr;
        EXPECT_TRUE(attendo([&] {
            p = dynamic_cast<P*>(RegistroPagine::istanza().pagina(pagina));
            return p && p->isVisible() && p->isEnabled() && davanti() == p && haITasti(p) && CodiceRichiesta == -1
                && PossoInviare() && IndiceLista(Lista::Scrittura) == -1 && IndiceLista(Lista::Lettura) == -1;
        }, 90000)) << "the page is not shown with the keys; " << stato();
        lascioPassare(500);
        return p;
    }

    // A click with a mouse button (1 left, 2 middle) at a point of a control, its middle unless given.
    static void clickSu(QWidget* w, int tasto = 1, std::optional<QPoint> punto = std::nullopt)
    {
        const QPoint dove = w->mapToGlobal(punto.value_or(w->rect().center()));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(dove.x()),
                                                      QString::number(dove.y()), QStringLiteral("click"),
                                                      QString::number(tasto)});
    }
    // Typed key by key; Space first on the boxes where it empties the box.
    static void scrivo(const QString& t, bool spazioSvuota = false)
    {
        if (spazioSvuota) {
            premo(QStringLiteral("space"));
        } else {
            premo(QStringLiteral("End"));
            for (int i = 0; i < 8; ++i)
                premo(QStringLiteral("BackSpace"));
        }
        for (QChar c : t)
            premo(c == QLatin1Char('.') ? QStringLiteral("period") : QString(c));
    }
    // The field clicked and holding the keys.
    bool prendoCampo(QWidget* campo)
    {
        clickSu(campo);
        return attendo([campo] { return QApplication::focusWidget() == campo; }, 5000);
    }

    // The block as the demo ECU holds it.
    Bytes blocco(std::uint8_t lid) const
    {
        const Bytes* b = centralina->memoria.blocco(lid);
        return b ? *b : Bytes{};
    }
    int scritture(std::uint8_t lid) const
    {
        int n = 0;
        for (const Bytes& r : ecu->requests)
            n += r.size() >= 2 && r[0] == 0x3B && r[1] == lid;
        return n;
    }
    // No write for a while with no input.
    bool quieto(std::uint8_t lid)
    {
        const int prima = scritture(lid);
        lascioPassare(3000);
        return scritture(lid) == prima;
    }

    // Every message box that opens, by its text, as it opens.
    void contoMessaggi()
    {
        osservatore_ = std::make_unique<QTimer>();
        osservatore_->setInterval(10);
        QObject::connect(osservatore_.get(), &QTimer::timeout, [this] {
            auto* box = qobject_cast<MsgBox1*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box != ultimo_) {
                ultimo_ = box;
                aperti << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                // closed with the mouse, from inside the box's own loop
                if (colMouse && box->tasti.size() == 1)
                    clickSu(box->tasti.front());
            } else if (!box) {
                ultimo_ = nullptr;
            }
        });
        osservatore_->start();
    }
    QStringList aperti;
    bool colMouse = false; // a notice that opens is closed by a click on its button

private:
    std::unique_ptr<QTimer> osservatore_;
    QPointer<MsgBox1> ultimo_;
};

// Tank level: the EXTRA FULL field clicked and left, nothing typed: no write,
// no question on the way out; and a value refused, the refusal closed with
// the mouse: it is shown once.
TEST_F(GiroSulServer, SerbatoioColMouse)
{
    avvioSullaTaratura();
    if (HasFatalFailure())
        return;
    auto* p = aproOpzione<Serbatoio>(QStringLiteral("shift+F6"), 5, Pagina::Serbatoio);
    ASSERT_NE(p, nullptr);
    const int entrata = scritture(0xB6);
    clickSu(p->Livello[6]);
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->Livello[6]; }, 5000)) << stato();
    clickSu(p->Livello[2]);
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->Livello[2]; }, 5000)) << stato();
    premo(QStringLiteral("Tab"));
    EXPECT_TRUE(quieto(0xB6));
    EXPECT_EQ(scritture(0xB6), entrata) << "a field clicked and left writes";
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::Serbatoio); }, 20000)) << stato();
    EXPECT_TRUE(aperti.isEmpty()) << "asked: " << aperti.join(" / ").toStdString();
    EXPECT_EQ(scritture(0xB6), entrata);
}

TEST_F(GiroSulServer, SerbatoioRifiutoChiusoColMouse)
{
    avvioSullaTaratura();
    if (HasFatalFailure())
        return;
    auto* p = aproOpzione<Serbatoio>(QStringLiteral("shift+F6"), 5, Pagina::Serbatoio);
    ASSERT_NE(p, nullptr);
    clickSu(p->Livello[6]);
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->Livello[6]; }, 5000)) << stato();
    scrivo(QStringLiteral("120"));
    ASSERT_TRUE(attendo([p] { return p->Livello[6]->text().trimmed() == QLatin1String("120"); }, 2000));
    aperti.clear();
    colMouse = true;
    premo(QStringLiteral("Tab"));
    ASSERT_TRUE(attendo([&] { return !aperti.isEmpty() && !MsgBox1::aperta(); }, 5000))
        << "the refusal is not shown and closed; " << stato();
    lascioPassare(2000);
    EXPECT_EQ(aperti.size(), 1) << "shown: " << aperti.join(" / ").toStdString();
    EXPECT_TRUE(quieto(0xB6));
    MsgBox1::chiudoTutte();
}

// VSR strategy: the simplified entry typed and confirmed with Return sends D3
// and the four table rows once, then nothing; Escape is answered. Tab and
// Shift+Tab go from the RPM axis on to the rest of the page and back.
TEST_F(GiroSulServer, VSRColMouseEITasti)
{
    avvioSullaTaratura();
    if (HasFatalFailure())
        return;
    auto* p = aproOpzione<PagVSR>(QString(), 12, Pagina::PagVSR);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->BoxVSRSempl->isVisible() && p->BoxVSRSempl->isEnabled()) << "the strategy is on in the demo ECU";

    // Tab from the RPM axis reaches the other grids, the simplified boxes and Exit.
    clickSu(p->VettoreGiri);
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->ModifGiri; }, 5000)) << stato();
    std::set<QWidget*> raggiunti;
    for (int i = 0; i < 40; ++i) {
        premo(QStringLiteral("Tab"));
        lascioPassare(60);
        raggiunti.insert(QApplication::focusWidget());
    }
    for (QWidget* w : {static_cast<QWidget*>(p->ModifMAP), static_cast<QWidget*>(p->ModifVSR),
                       static_cast<QWidget*>(p->DatoVSRSempl[0]), static_cast<QWidget*>(p->Esci)})
        EXPECT_TRUE(raggiunti.count(w)) << "Tab does not reach " << w->objectName().toStdString();
    clickSu(p->VettoreMAP);
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->ModifMAP; }, 5000)) << stato();
    premo(QStringLiteral("shift+Tab"));
    EXPECT_TRUE(attendo([p] { return QApplication::focusWidget() == p->ModifGiri; }, 3000))
        << "Shift+Tab from the MAP axis goes back to the RPM axis; " << stato();
    premo(QStringLiteral("shift+Tab"));
    EXPECT_TRUE(attendo([p] {
        QWidget* f = QApplication::focusWidget();
        return f && f != p->ModifGiri && f != p->VettoreGiri;
    }, 3000)) << "Shift+Tab is kept in the RPM axis; " << stato();
    // a point typed with Return takes effect
    {
        const QRect r = p->VettoreGiri->visualRect(p->VettoreGiri->model()->index(0, 0));
        const QPoint dove = p->VettoreGiri->viewport()->mapToGlobal(r.center());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(dove.x()),
                                                      QString::number(dove.y()), QStringLiteral("click"),
                                                      QStringLiteral("1")});
    }
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->ModifGiri; }, 5000)) << stato();
    const int d3 = scritture(0xD3);
    const int giri0 = int(VSR.Giri(0).Valore);
    const QString nuovo = QString::number(giri0 > 500 ? giri0 - 10 : giri0 + 1);
    scrivo(nuovo);
    premo(QStringLiteral("Return"));
    EXPECT_TRUE(attendo([&] { return scritture(0xD3) > d3 && CodiceRichiesta == -1; }, 10000)) << stato();
    EXPECT_EQ(int(VSR.Giri(0).Valore), nuovo.toInt());
    EXPECT_TRUE(quieto(0xD3));

    // the simplified entry: click, type, Return
    clickSu(p->DatoVSRSempl[0]);
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->DatoVSRSempl[0]; }, 5000)) << stato();
    scrivo(QStringLiteral("450"));
    const int d3Prima = scritture(0xD3), b5Prima = scritture(0xB5);
    rispondo(EsitoSi); // it replaces the RPM point just set by hand: asked first
    premo(QStringLiteral("Return"));
    ASSERT_TRUE(attendo([&] { return scritture(0xB5) >= b5Prima + 4 && CodiceRichiesta == -1 && p->isEnabled(); }, 20000))
        << "the four table rows go out; D3 " << scritture(0xD3) - d3Prima << ", B5 " << scritture(0xB5) - b5Prima
        << "; " << stato();
    EXPECT_EQ(scritture(0xD3) - d3Prima, 1);
    EXPECT_EQ(scritture(0xB5) - b5Prima, 4);
    EXPECT_TRUE(quieto(0xD3)) << "D3 goes out again with no input";
    EXPECT_TRUE(quieto(0xB5));
    aperti.clear();
    rispondo(EsitoNo);
    premo(QStringLiteral("Escape"));
    EXPECT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::PagVSR); }, 20000))
        << "Escape does not leave the page; " << stato();
    EXPECT_EQ(aperti.size(), 1) << aperti.join(" / ").toStdString();
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}

// Transients, the return-to-petrol tab chosen with the mouse: the gas-to-petrol
// speed 1100 with Return is written, 3500 with Return is refused with one
// message (closed with the mouse), then Escape and No from the keys give the
// ECU back what it held, with no second message and the link up.
TEST_F(GiroSulServer, TransitoriValorePresoPoiRifiutatoEsciNo)
{
    avvioSullaTaratura();
    if (HasFatalFailure())
        return;
    const Bytes c9 = blocco(0xC9);
    auto* p = aproOpzione<TranRil>(QStringLiteral("shift+F4"), 3, Pagina::TranRil);
    ASSERT_NE(p, nullptr);
    QTabBar* schede = p->Cartelle->tabBar();
    clickSu(schede, 1, schede->tabRect(0).center());
    ASSERT_TRUE(attendo([p] { return p->Cartelle->currentIndex() == 0; }, 5000)) << stato();
    QLineEdit* campo = p->DatoRComm[0];
    ASSERT_TRUE(prendoCampo(campo)) << stato();
    const int prima = scritture(0xC9);
    scrivo(QStringLiteral("1100"), true);
    premo(QStringLiteral("Return"));
    ASSERT_TRUE(attendo([&] { return scritture(0xC9) == prima + 1 && CodiceRichiesta == -1 && p->isEnabled(); }, 10000))
        << "the value taken is written once; " << stato();
    EXPECT_TRUE(quieto(0xC9));

    ASSERT_TRUE(prendoCampo(campo)) << stato();
    aperti.clear();
    colMouse = true;
    scrivo(QStringLiteral("3500"), true);
    premo(QStringLiteral("Return"));
    ASSERT_TRUE(attendo([&] { return !aperti.isEmpty() && !MsgBox1::aperta(); }, 5000))
        << "the refusal is not shown and closed; " << stato();
    lascioPassare(2000);
    EXPECT_EQ(aperti.size(), 1) << "shown: " << aperti.join(" / ").toStdString();
    EXPECT_TRUE(quieto(0xC9)) << "a refused value writes";

    aperti.clear();
    colMouse = false;
    rispondo(EsitoNo);
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::TranRil) && CodiceRichiesta == -1; }, 30000))
        << "Escape and No do not leave the page; " << stato();
    EXPECT_EQ(aperti.size(), 1) << "one question, no second message: " << aperti.join(" / ").toStdString();
    EXPECT_EQ(blocco(0xC9), c9) << "No gives the ECU back what it held";
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
    lascioPassare(3000);
    EXPECT_TRUE(CollegamentoAttivo()) << "the link stays up";
}

// The line cut while the fitter types: the keys he types while the page waits
// for the ECU go nowhere, and once it is back the keys are again on the box he
// chose, in sight, never in another box nor on the bare page: nothing is
// written, no box changes, nothing is asked.
TEST_F(GiroSulServer, TransitoriTastiColCollegamentoTagliatoNonFinisconoInUnAltraCasella)
{
    avvioSullaTaratura();
    if (HasFatalFailure())
        return;
    auto* p = aproOpzione<TranRil>(QStringLiteral("shift+F4"), 3, Pagina::TranRil);
    ASSERT_NE(p, nullptr);
    QTabBar* schede = p->Cartelle->tabBar();
    clickSu(schede, 1, schede->tabRect(0).center());
    ASSERT_TRUE(attendo([p] { return p->Cartelle->currentIndex() == 0; }, 5000)) << stato();
    ASSERT_TRUE(prendoCampo(p->DatoRComm[1])) << stato();
    const QString testi[2] = {p->DatoRComm[0]->text(), p->DatoRComm[1]->text()};
    const int prima = scritture(0xC9);
    line.setPeerDropRate(1.0);
    ASSERT_TRUE(attendo([p] { return !CollegamentoAttivo() && !p->isEnabled(); }, 20000)) << stato();
    aperti.clear();
    premo(QStringLiteral("1"));
    premo(QStringLiteral("1"));
    line.setPeerDropRate(0);
    ASSERT_TRUE(attendo([p] {
        return CollegamentoAttivo() && p->isEnabled() && CodiceRichiesta == -1 && IndiceLista(Lista::Lettura) == -1
            && !RegistroPagine::istanza().caricata(Pagina::OutAgganci);
    }, 60000)) << stato();
    ASSERT_TRUE(attendo([p] { return QApplication::focusWidget() == p->DatoRComm[1]; }, 5000))
        << "the keys are not back on the box chosen; " << stato();
    EXPECT_TRUE(quieto(0xC9));
    EXPECT_EQ(scritture(0xC9), prima) << "a value nobody typed whole is written";
    EXPECT_EQ(p->DatoRComm[0]->text(), testi[0]);
    EXPECT_EQ(p->DatoRComm[1]->text(), testi[1]);
    EXPECT_TRUE(aperti.isEmpty()) << aperti.join(" / ").toStdString();
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}

// Petrol pressure: "abc" pasted with the middle button into the idle physical
// value is refused with a text and never written; Escape, Yes keeps the page
// with its reason; Escape, No leaves with nothing written. Then "3013.4" typed
// is taken as 3013 and Yes writes it so.
TEST_F(GiroSulServer, PressioneBenzinaIncollataEDecimale)
{
    avvioSullaTaratura();
    if (HasFatalFailure())
        return;
    const Bytes da = blocco(0xDA);
    auto* p = aproOpzione<T_PressBenz>(QStringLiteral("shift+F9"), 8, Pagina::T_PressBenz);
    ASSERT_NE(p, nullptr);
    CasellaNumerica* campo = p->DatoFis[0];
    ASSERT_TRUE(prendoCampo(campo)) << stato();
    premo(QStringLiteral("space"));
    ASSERT_TRUE(attendo([campo] { return campo->text().isEmpty(); }, 2000));
    QApplication::clipboard()->setText(QStringLiteral("abc"), QClipboard::Selection);
    clickSu(campo, 2);
    ASSERT_TRUE(attendo([campo] { return campo->text() == QLatin1String("abc"); }, 5000))
        << "the middle button pastes; the box holds " << campo->text().toStdString();
    premo(QStringLiteral("Tab"));
    const QString perche = LeggoTestoLingua(QStringLiteral("T_PressBenz"), QStringLiteral("SEGNALAZIONE.5"));
    ASSERT_TRUE(attendo([p, &perche] { return p->Segnalazione_Minimo->text() == perche; }, 5000))
        << "refused without its reason; " << stato();
    EXPECT_TRUE(quieto(0xDA));

    aperti.clear();
    rispondo(EsitoSi);
    premo(QStringLiteral("Escape"));
    // the Escape comes through the X server in real time: bound the wait there
    ASSERT_TRUE(attendo([&] { return aperti.size() == 1 && risposto() && !MsgBox1::aperta(); }, 600000, 30000))
        << "the question is not asked and answered; " << stato();
    lascioPassare(500);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::T_PressBenz)) << "Yes cannot keep text that is no number";
    EXPECT_EQ(p->Segnalazione_Minimo->text(), perche);
    EXPECT_EQ(blocco(0xDA), da) << "nothing is written as 0";
    rispondo(EsitoNo);
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::T_PressBenz); }, 20000))
        << "No leaves the page; " << stato();
    EXPECT_EQ(aperti.size(), 2) << aperti.join(" / ").toStdString();
    EXPECT_EQ(blocco(0xDA), da) << "No writes nothing";

    p = aproOpzione<T_PressBenz>(QStringLiteral("shift+F9"), 8, Pagina::T_PressBenz);
    ASSERT_NE(p, nullptr);
    campo = p->DatoFis[0];
    ASSERT_TRUE(prendoCampo(campo)) << stato();
    scrivo(QStringLiteral("3013.4"), true);
    premo(QStringLiteral("Tab"));
    ASSERT_TRUE(attendo([campo] { return campo->text() == QLatin1String("3013"); }, 5000))
        << "\"3013.4\" is read as " << campo->text().toStdString();
    rispondo(EsitoSi);
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::T_PressBenz) && CodiceRichiesta == -1; }, 20000))
        << "Yes writes and leaves; " << stato();
    const Bytes scritto = blocco(0xDA);
    ASSERT_GE(scritto.size(), 13u);
    EXPECT_EQ(scritto[11] | (scritto[12] << 8), 3013) << "the idle point the ECU holds";
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}

} // namespace
} // namespace gasecu::test
