#pragma once
// The whole program on a real X server, driven from the keyboard alone: every
// key goes through the server (XTEST, as xdotool sends it) to whichever window
// the server gives the keyboard, never posted to a widget.
#include "tests/app/program_fixture.h"
#include "tests/xserver/x_window.h"

#include "mapfiles/map_image.h"
#include "shell/menu_state.h"
#include "shell/pages.h"
#include "sim/demo_ecu.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

namespace gasecu::test {

// Counts the key releases the server delivers to the program's windows.
class ContoTasti : public QObject {
public:
    using QObject::QObject;
    int rilasci = 0;
    bool inAttesa = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyRelease && e->spontaneous() && o->isWindowType())
            ++rilasci;
        return false;
    }
};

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
        centralina.reset();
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

    // The same, with the demo ECU of that model answering from then on.
    void avvioConCentralina(const char* tipo)
    {
        avvioSulServer(tipo);
        if (HasFatalFailure())
            return;
        centralina = std::make_unique<sim::CentralinaDimostrativa>(*ecu, modello(tipo));
    }

    // A function of the home menu from its key, with the link up.
    bool scelgoFunzione(const QString& tasto, int funzione)
    {
        premo(tasto);
        return attendo([funzione] { return StatoMenu.FunzioneCorrente == funzione && CollegamentoAttivo(); },
                       20000);
    }

    std::unique_ptr<sim::CentralinaDimostrativa> centralina;

    // One key (xdotool's names: Escape, Return, F2, shift+F3, Delete). The key
    // is in the program's hands before any virtual time passes: on a slow
    // server it would otherwise land after the wait for its effect gave up.
    static void premo(const QString& tasto)
    {
        static ContoTasti* conto = nullptr;
        if (!conto) {
            conto = new ContoTasti(qApp);
            qApp->installEventFilter(conto);
        }
        const int prima = conto->rilasci;
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), tasto});
        if (conto->inAttesa)
            return; // a key sent from inside another one's wait (a message box's loop)
        conto->inAttesa = true;
        QElapsedTimer t;
        t.start();
        while (conto->rilasci == prima && t.elapsed() < 5000)
            attendoIlServer();
        conto->inAttesa = false;
    }

    // The events the program has, or else the next one the server sends, for
    // at most a few milliseconds: a wait on the server sleeps instead of
    // spinning on a processor the server and the other tests share.
    static void attendoIlServer()
    {
        QTimer sveglia;
        sveglia.setSingleShot(true);
        sveglia.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Runs the program in virtual time until the condition holds. Once the
    // program's own time is spent, the clock stands and the world outside (the
    // simulated ECU, the X server) keeps as much real time again, so a loaded
    // machine slows the wait instead of failing it. A short probe (under a
    // second of program time, as a Tab round's) stays short.
    bool attendo(const std::function<bool()>& condizione, double virtuale = 120000, qint64 reale = 60000)
    {
        QElapsedTimer t;
        t.start();
        const qint64 fuori = virtuale < 1000 ? 0 : std::min<qint64>(qint64(virtuale), reale);
        for (double v = 0; !condizione();) {
            if (t.elapsed() > reale || (v > virtuale && t.elapsed() > fuori))
                return false;
            if (v <= virtuale) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                loop.advance(20);
                v += 20;
            } else {
                attendoIlServer();
            }
        }
        // the keys already on their way arrive
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return true;
    }

    // The program run for virtuale ms of its virtual time, however slowly the
    // machine goes: what its timers would do in that time is done. "Nothing
    // happened" is shown this way, never by a wait in real time.
    void lascioPassare(double virtuale)
    {
        for (double v = 0; v < virtuale; v += 20) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            loop.advance(20);
        }
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Maximised (or put back) by the window manager, as the server has it:
    // the window's state says so and its frame has stood still since. (Qt
    // reports the state asked for as soon as it is asked, before the window
    // manager has done anything.)
    bool attendoMassimizzata(bool massimizzata = true)
    {
        QRect prima;
        QElapsedTimer ferma;
        return attendo(
            [&] {
                const QStringList s = AtomiX(finestra.get(), "_NET_WM_STATE");
                const bool m = s.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                    && s.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
                const QRect r = CorniceX(finestra.get());
                if (m != massimizzata || r != prima) {
                    prima = r;
                    ferma.invalidate();
                    return false;
                }
                if (!ferma.isValid())
                    ferma.start();
                return ferma.elapsed() > 500;
            },
            600000, 20000);
    }

    // A message box is answered from the keyboard: Tab moves to the button
    // with the wanted result, Space presses it.
    void rispondo(int esito)
    {
        risposte_.push_back(esito);
    }
    // Every answer given has been pressed.
    bool risposto() const { return risposte_.empty(); }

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
    // Given, a notice with OK alone is answered with Return and its text kept.
    bool avvisiConInvio = false;
    std::vector<QString> avvisi;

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
            if (box == avvisoLetto_)
                return; // its Return is on its way
            if (risposte_.empty() && avvisiConInvio && box->tasti.size() == 1 && QApplication::activeWindow() == box
                && QApplication::focusWidget() == box->tasti.front()) {
                // a notice with OK alone: read, then Return
                avvisi.push_back(box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text());
                avvisoLetto_ = box;
                premo(QStringLiteral("Return"));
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
    QPointer<MsgBox1> avvisoLetto_;
    std::vector<int> risposte_;
};

} // namespace gasecu::test
