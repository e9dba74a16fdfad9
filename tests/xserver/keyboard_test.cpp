// The whole program on a real X server, with or without a window manager, driven from
// the keyboard alone: every key goes through the server (XTEST, as xdotool
// sends it), to whichever window the server gives the keyboard, never posted
// to a widget. Each page of the home menu is opened, used and left with
// Escape, and the home page must then answer the next key.
#include "tests/app/program_fixture.h"

#include "shell/menu_state.h"
#include "shell/pages.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <optional>

namespace gasecu::test {
namespace {

class Tastiera : public Programma {
public:
    void SetUp() override
    {
        WidgetApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs under Xvfb only";
    }
    void TearDown() override
    {
        if (guardiano_)
            guardiano_->stop();
        Programma::TearDown();
    }

    void avvioSulServer(const char* tipo)
    {
        avvio(modello(tipo));
        if (HasFatalFailure())
            return;
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        // The pointer away from every window: with no window manager the
        // server gives the keys only to a window that took the focus.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("1023")});
        guardoMessaggi();
    }

    // One key (xdotool's names: Escape, Return, F2, shift+F3, Delete).
    static void premo(const QString& tasto)
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), tasto});
    }

    // Runs the program in virtual time until the condition holds.
    bool attendo(const std::function<bool()>& condizione, double virtuale = 120000)
    {
        QElapsedTimer t;
        t.start();
        for (double v = 0; !condizione(); v += 20) {
            if (v > virtuale || t.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            loop.advance(20);
        }
        // the keys already on their way arrive
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return true;
    }

    // A message box is answered from the keyboard: Tab moves to the button
    // with the wanted result, Space presses it.
    void rispondo(int esito)
    {
        risposte_.push_back(esito);
    }

    // What is on screen, for a failure's message.
    std::string stato() const
    {
        QString t = QStringLiteral("loaded:");
        for (Pagina p : RegistroPagine::istanza().caricate())
            t += QLatin1Char(' ') + NomeForm(p) + (RegistroPagine::istanza().pagina(p)->isEnabled() ? "" : "(disabled)");
        if (QWidget* d = davanti())
            t += QStringLiteral("; in front: ") + d->objectName();
        if (QWidget* f = QApplication::focusWidget())
            t += QStringLiteral("; keys: ") + f->objectName() + QLatin1Char('/') + QLatin1String(f->metaObject()->className());
        t += QStringLiteral("; status: ") + finestra->testoStato(FinestraPrincipale::Campo::Segnalazione);
        return t.toStdString();
    }
    QWidget* davanti() const
    {
        QMdiSubWindow* s = finestra->areaPagine()->activeSubWindow();
        return s ? s->widget() : nullptr;
    }
    static bool haITasti(QWidget* pagina)
    {
        QWidget* f = QApplication::focusWidget();
        return pagina && f && (f == pagina || pagina->isAncestorOf(f));
    }

    std::vector<QString> domandeInattese;

private:
    // Runs inside the message box's own loop too (a Qt timer).
    void guardoMessaggi()
    {
        guardiano_ = std::make_unique<QTimer>();
        guardiano_->setInterval(40);
        QObject::connect(guardiano_.get(), &QTimer::timeout, [this] {
            auto* box = qobject_cast<MsgBox1*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                aperta_.invalidate();
                return;
            }
            if (!aperta_.isValid())
                aperta_.start();
            if (aperta_.elapsed() > 4000) {
                domandeInattese.push_back(QStringLiteral("a message box the keys could not answer; focus on ")
                                          + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                         : QStringLiteral("nothing")));
                risposte_.clear();
                MsgBox1::chiudoTutte();
                return;
            }
            if (risposte_.empty()) {
                if (aperta_.elapsed() > 1500) {
                    domandeInattese.push_back(box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text());
                    MsgBox1::chiudoTutte();
                }
                return;
            }
            // the box must have the keyboard by itself
            if (QApplication::activeWindow() != box) {
                if (aperta_.elapsed() > 1500) {
                    domandeInattese.push_back(QStringLiteral("a message box without the keyboard"));
                    MsgBox1::chiudoTutte();
                }
                return;
            }
            QPushButton* voluto = nullptr;
            for (QPushButton* b : box->tasti)
                if (b->property("esito").toInt() == risposte_.front())
                    voluto = b;
            if (!voluto) {
                domandeInattese.push_back(QStringLiteral("a message box without the button wanted"));
                risposte_.clear();
                MsgBox1::chiudoTutte();
                return;
            }
            if (QApplication::focusWidget() != voluto) {
                premo(QStringLiteral("Tab"));
                return;
            }
            risposte_.erase(risposte_.begin());
            premo(QStringLiteral("space"));
        });
        guardiano_->start();
    }
    std::unique_ptr<QTimer> guardiano_;
    QElapsedTimer aperta_;
    std::vector<int> risposte_;
};

struct Voce {
    const char* nome;
    int funzione; // F1..F4 less one
    int opzione; // Shift+F1.. less one
    Pagina pagina;
    // the page's main action, from the keyboard
    std::function<void(Tastiera&)> azione = {};
};

TEST_F(Tastiera, OgniPaginaDelMenuSiApreSiUsaESiLasciaConITasti)
{
    avvioSulServer("QKS");
    if (HasFatalFailure())
        return;
    // the pages that open on an empty data folder (no map image read yet)
    const Voce voci[] = {
        {"ECU information", 2, 0, Pagina::VisInf},
        {"live data", 2, 2, Pagina::VisualDati},
        {"actuator test", 2, 1, Pagina::TestAttuatori},
        {"link settings", 3, 4, Pagina::Par5Baud},
        {"language", 3, 3, Pagina::SceltaLingua},
        // F1 exports: the page is disabled around the copy and must give the keys back
        {"export reports", 3, 7, Pagina::EsportaReport, [](Tastiera&) { Tastiera::premo(QStringLiteral("F1")); }},
        {"acquisitions", 3, 9, Pagina::ArchAcq},
        {"map archive", 3, 8, Pagina::ArchMappe},
        {"software and data versions", 3, 5, Pagina::VidInfor},
        {"ECU information again", 2, 0, Pagina::VisInf},
    };
    int funzione = -1;
    for (const Voce& v : voci) {
        SCOPED_TRACE(v.nome);
        ASSERT_TRUE(attendo([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato); }));
        QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_TRUE(attendo([casa] { return casa->isEnabled() && haITasti(casa); }, 10000))
            << "the home page does not have the keyboard; " << stato();
        if (v.funzione != funzione || StatoMenu.FunzioneCorrente != v.funzione) {
            premo(QStringLiteral("F%1").arg(v.funzione + 1));
            funzione = v.funzione;
            ASSERT_TRUE(attendo([&] { return StatoMenu.FunzioneCorrente == v.funzione; }, 10000));
        }
        if (v.funzione <= 2) {
            ASSERT_TRUE(attendo([] { return StatoCollegamento.CollegamentoAttivo; }, 20000));
        }
        const auto& o = StatoMenu.Funzioni[std::size_t(v.funzione)].Opzioni[std::size_t(v.opzione)];
        if (!o.Abilitata || !RegistroPagine::istanza().registrata(v.pagina))
            continue; // not on this ECU
        premo(QStringLiteral("shift+F%1").arg(v.opzione + 1));
        ASSERT_TRUE(attendo([&] {
            QWidget* p = RegistroPagine::istanza().pagina(v.pagina);
            return p && p->isVisible() && p->isEnabled() && davanti() == p;
        })) << "the page is not shown in front; " << stato();
        QWidget* p = RegistroPagine::istanza().pagina(v.pagina);
        ASSERT_TRUE(attendo([p] { return haITasti(p); }, 5000)) << "the page shown does not have the keyboard; " << stato();
        if (v.azione) {
            v.azione(*this);
            attendo([p] { return !p->isEnabled(); }, 2000);
            ASSERT_TRUE(attendo([p] { return p->isEnabled() && !MsgBox1::aperta(); }, 60000));
            ASSERT_TRUE(attendo([p] { return haITasti(p); }, 5000)) << "the keyboard is lost after the page's action; " << stato();
        }
        premo(QStringLiteral("Escape"));
        EXPECT_TRUE(attendo([&] { return !RegistroPagine::istanza().caricata(v.pagina); }, 20000))
            << "Escape does not leave the page; " << stato();
        if (RegistroPagine::istanza().caricata(v.pagina))
            RegistroPagine::istanza().scarico(v.pagina);
        EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
        domandeInattese.clear();
    }
}

} // namespace
} // namespace gasecu::test

