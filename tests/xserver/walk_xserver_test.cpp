// The walk's paths that need the real thing, on a real X server: the mouse and
// the keys go through the server (xdotool), the window manager hands the focus
// around the message boxes. On the tank and VSR pages: a field clicked and left
// sends nothing, a refusal closed with the mouse is shown once, the simplified
// entry's write ends, and Tab reaches every part of the page.
#include "tests/xserver/keyboard_fixture.h"

#include "home/home_page.h"
#include "pages/changeover/tank_page.h"
#include "pages/deformation/vsr_page.h"
#include "pages/deformation/vsr_params.h"
#include "shell/editions.h"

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
        FlagEdizione = {};
        StatoMenu.MappeDaSalvare = false;
        StatoMenu.PagineModificate = {};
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
            return casa && casa->isEnabled() && haITasti(casa) && StatoCollegamento.CollegamentoAttivo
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
                && StatoCollegamento.PossoInviare && CodaScrittura.Indice == -1 && ListaLettura.Indice == -1;
        }, 90000)) << "the page is not shown with the keys; " << stato();
        attendo([] { return false; }, 500, 500);
        return p;
    }

    static void clickSu(QWidget* w)
    {
        const QPoint dove = w->mapToGlobal(w->rect().center());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(dove.x()),
                                                      QString::number(dove.y()), QStringLiteral("click"),
                                                      QStringLiteral("1")});
    }
    static void scrivo(const QString& t)
    {
        premo(QStringLiteral("End"));
        for (int i = 0; i < 8; ++i)
            premo(QStringLiteral("BackSpace"));
        for (QChar c : t)
            premo(QString(c));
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
        attendo([] { return false; }, 3000, 3000);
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
// no question on the way out. Then a value refused, the refusal closed with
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

    p = aproOpzione<Serbatoio>(QStringLiteral("shift+F6"), 5, Pagina::Serbatoio);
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
    attendo([] { return false; }, 2000, 2000);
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
        attendo([] { return false; }, 60, 60);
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

} // namespace
} // namespace gasecu::test
