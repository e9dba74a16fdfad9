// A window or page disabled while a request is in flight gives the keyboard
// back to the control that had it once enabled again.
#include "shell/focus_order.h"
#include "shell/ui.h"
#include "tests/support/destructive_controls.h"
#include "tests/support/message_answers.h"
#include "tests/support/qt_events.h"
#include "tests/support/widget_app.h"

#include <QDateTime>
#include <QFile>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

// The main window shown and active: only an active window hands keys on.
bool MostroAttiva(MDISeqF& finestra)
{
    finestra.resize(800, 600);
    finestra.show();
    finestra.activateWindow();
    return QTest::qWaitForWindowActive(&finestra);
}

TEST(FuocoTastiera, TornaAlControlloCheLAvevaDopoLaDisabilitazione)
{
    WidgetApp();
    struct Caso {
        const char* nome;
        bool finestra, pagina; // what the request disables
        bool finestraPrimaDiNuovo = false; // which is enabled again first
    } casi[] = {
        {"the main window", true, false},
        {"the page shown", false, true},
        {"both, enabled again page first", true, true},
        // the link's order: window off, page off, window on, page on after the reply
        {"both, enabled again window first", true, true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QWidget finestra;
        auto* pagina = new QWidget(&finestra);
        auto* altro = new QLineEdit(pagina);
        auto* campo = new QLineEdit(pagina);
        auto* l = new QVBoxLayout(pagina);
        l->addWidget(altro);
        l->addWidget(campo);
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        campo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), campo);

        if (c.finestra)
            AbilitoConservandoFuoco(&finestra, false);
        if (c.pagina)
            AbilitoConservandoFuoco(pagina, false);
        EXPECT_NE(QApplication::focusWidget(), campo);
        if (c.finestraPrimaDiNuovo) {
            AbilitoConservandoFuoco(&finestra, true);
            AbilitoConservandoFuoco(pagina, true);
        } else {
            if (c.pagina)
                AbilitoConservandoFuoco(pagina, true);
            if (c.finestra)
                AbilitoConservandoFuoco(&finestra, true);
        }
        EXPECT_EQ(QApplication::focusWidget(), campo);
    }
}

// A page in the main window enabled again by a plain setEnabled, after any
// of the ways a request leaves its controls, gives the keys to the control
// that had them, or to its first enabled control.
TEST(FuocoTastiera, UnaPaginaRiabilitataRidaITastiAncheConSetEnabled)
{
    WidgetApp();
    struct Caso {
        const char* nome;
        std::function<void(QWidget* campo)> durante; // what happens to the control while the page is disabled
        int atteso; // 0 the control that had the keys, 1 the page's first enabled control
    } casi[] = {
        {"the control stays as it was", [](QWidget*) {}, 0},
        {"the control was disabled", [](QWidget* c) { c->setEnabled(false); }, 1},
        {"the control was hidden", [](QWidget* c) { c->hide(); }, 1},
        // keys typed while the page waited are lost, but not the box: the
        // keys come back to it, not to the bare page where Escape does nothing
        {"a key typed meanwhile", [](QWidget* c) { QTest::keyClick(c->window(), Qt::Key_5); }, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        MDISeqF finestra;
        finestra.resize(800, 600);
        auto* pagina = new QWidget;
        pagina->resize(300, 200);
        auto* primo = new QLineEdit(pagina);
        primo->setObjectName(QStringLiteral("primo"));
        auto* campo = new QLineEdit(pagina);
        auto* l = new QVBoxLayout(pagina);
        l->addWidget(primo);
        l->addWidget(campo);
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        finestra.inserisco(pagina);
        campo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), campo);

        pagina->setEnabled(false);
        ASSERT_NE(QApplication::focusWidget(), campo);
        c.durante(campo);
        pagina->setEnabled(true);
        EXPECT_EQ(QApplication::focusWidget(), c.atteso == 0 ? static_cast<QWidget*>(campo) : primo);
        // the control itself enabled again later leaves the keys where they are
        campo->show();
        campo->setEnabled(true);
        EXPECT_EQ(QApplication::focusWidget(), c.atteso == 0 ? static_cast<QWidget*>(campo) : primo);
        finestra.tolgo(pagina);
        delete pagina;
    }
}

// A page shown again while it is loaded comes in front of the page below and
// takes the keys.
TEST(FuocoTastiera, UnaPaginaGiaCaricataTornaDavantiConITasti)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    auto* sotto = new QWidget;
    sotto->resize(700, 500);
    auto* campoSotto = new QLineEdit(sotto);
    auto* sopra = new QWidget;
    sopra->resize(300, 200);
    auto* campoSopra = new QLineEdit(sopra);
    finestra.inserisco(sopra);
    finestra.inserisco(sotto);
    campoSotto->setFocus();
    finestra.inserisco(sopra);
    const auto l = finestra.areaPagine()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l.last()->widget(), sopra);
    EXPECT_EQ(finestra.areaPagine()->activeSubWindow()->widget(), sopra);
    EXPECT_EQ(QApplication::focusWidget(), campoSopra);
    // A click on the page below while it is disabled does not bring it forward.
    sotto->setEnabled(false);
    finestra.areaPagine()->setActiveSubWindow(l.first());
    EventiSmaltiti();
    EXPECT_EQ(finestra.areaPagine()->activeSubWindow()->widget(), sopra);
    EXPECT_EQ(finestra.areaPagine()->subWindowList(QMdiArea::StackingOrder).last()->widget(), sopra);
    finestra.tolgo(sopra);
    finestra.tolgo(sotto);
    delete sopra;
    delete sotto;
}

// A box refused as it is left (the pages' way: it takes the keys back and a
// message says why) is checked once: not again as the message takes the keys,
// nor as they come back, nor as its page is put away; only when the fitter
// really leaves it again.
TEST(FuocoTastiera, UnaCasellaRifiutataSiControllaSoloQuandoLaSiLascia)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    auto* pagina = new QWidget;
    pagina->resize(300, 200);
    auto* campo = new QLineEdit(pagina);
    auto* altro = new QLineEdit(pagina);
    auto* l = new QVBoxLayout(pagina);
    l->addWidget(campo);
    l->addWidget(altro);
    finestra.inserisco(pagina);

    int controlli = 0;
    struct Controllo : QObject {
        std::function<void()> lasciato;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::FocusOut)
                lasciato();
            return false;
        }
    } controllo;
    controllo.lasciato = [&] {
        if (campo->text() != QStringLiteral("99"))
            return;
        ++controlli;
        campo->setFocus();
        MsgBox1::mostro(QStringLiteral("out of range"), 48, QString(), 0);
    };
    campo->installEventFilter(&controllo);
    RisposteMessaggi risposte; // more answers than boxes wanted: a box too many shows, not hangs
    risposte.rispondo(std::vector<int>(4, 0));

    campo->setFocus();
    campo->setText(QStringLiteral("99"));
    altro->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controlli >= 1 && risposte.domande.size() >= 1; }, 10000));
    EventiSmaltiti();
    EXPECT_EQ(controlli, 1);
    EXPECT_EQ(risposte.domande.size(), 1);
    EXPECT_EQ(QApplication::activeWindow(), &finestra) << "the window has the keys again after the message";
    EXPECT_EQ(QApplication::focusWidget(), campo) << "the refused box keeps the keys";

    altro->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controlli >= 2; }, 10000));
    EventiSmaltiti();
    EXPECT_EQ(controlli, 2) << "left again, it is checked again";
    EXPECT_EQ(QApplication::focusWidget(), campo);

    // put away as the page registry does it
    pagina->hide();
    finestra.tolgo(pagina);
    EventiSmaltiti();
    EXPECT_EQ(controlli, 2) << "a page put away checks nothing";
    EXPECT_EQ(risposte.domande.size(), 2);
    delete pagina;
}

// A page of the guided set-up sees Page Up, Page Down and Escape before the
// focused control, whichever it is, and the control keeps its value.
TEST(TastiPagina, IlControlloConIlFuocoNonAgisceSuiTastiDellaPagina)
{
    WidgetApp();
    struct Caso {
        const char* nome;
        int controllo; // 0 a list, 1 a box that takes every key, 2 an edit box
        Qt::Key tasto;
        const char* premuto; // the page's button the key presses
    } casi[] = {
        {"a list, Page Down", 0, Qt::Key_PageDown, "IndietroTar"}, {"a list, Page Up", 0, Qt::Key_PageUp, "AvantiTar"},
        {"a list, Escape", 0, Qt::Key_Escape, "EsciTar"},          {"a greedy box, Page Down", 1, Qt::Key_PageDown, "IndietroTar"},
        {"a greedy box, Escape", 1, Qt::Key_Escape, "EsciTar"},    {"an edit box, Page Up", 2, Qt::Key_PageUp, "AvantiTar"},
    };
    // a numeric box that acts on every key it is given, as the set-up's do
    struct Avida : QLineEdit {
        using QLineEdit::QLineEdit;
        void keyPressEvent(QKeyEvent* e) override
        {
            setText(text() + QLatin1Char('x'));
            e->accept();
        }
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        MDISeqF finestra;
        finestra.resize(800, 600);
        auto* pagina = new QWidget;
        pagina->resize(400, 300);
        auto* l = new QVBoxLayout(pagina);
        auto* lista = new QComboBox(pagina);
        lista->addItems({"Keihin type A", "Rail Horizon 2 ohm", "other"});
        lista->setCurrentIndex(0);
        auto* avida = new Avida(pagina);
        avida->setText("2.5");
        auto* campo = new QLineEdit(pagina);
        campo->setText("abc");
        l->addWidget(lista);
        l->addWidget(avida);
        l->addWidget(campo);
        QString premuto;
        auto bottone = [&](const char* nome) {
            auto* b = new QPushButton(QString::fromLatin1(nome), pagina);
            b->setObjectName(QString::fromLatin1(nome));
            QObject::connect(b, &QPushButton::clicked, [&premuto, nome] { premuto = QString::fromLatin1(nome); });
            l->addWidget(b);
            return b;
        };
        BottoniGuidati b{nullptr, bottone("EsciTar"), bottone("AvantiTar"), bottone("IndietroTar")};
        TastiGuidatiPrimaDeiControlli(pagina, b, [] { return true; });
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        finestra.inserisco(pagina);
        QWidget* controllo = c.controllo == 0 ? static_cast<QWidget*>(lista) : c.controllo == 1 ? avida : campo;
        controllo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), controllo);

        QTest::keyClick(QApplication::focusWidget(), c.tasto);

        EXPECT_EQ(premuto, QString::fromLatin1(c.premuto));
        EXPECT_EQ(lista->currentIndex(), 0);
        EXPECT_EQ(avida->text(), "2.5");
        EXPECT_EQ(campo->text(), "abc");
        // other keys still reach the control
        QTest::keyClick(avida, Qt::Key_1);
        EXPECT_EQ(avida->text(), "2.5x");
        finestra.tolgo(pagina);
        delete pagina;
    }
}

// A picture drawn once is shared while its file stays as it was; a file
// changed on disk is drawn again.
TEST(Immagini, UnaFiguraCambiataSulDiscoSiRidisegna)
{
    WidgetApp();
    QTemporaryDir d;
    const QString file = d.filePath(QStringLiteral("sfondo.svg"));
    auto scrivo = [&](const char* colore) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                           "height=\"10\" fill=\"")
                + colore + "\"/></svg>");
    };
    scrivo("#ff0000");
    const QPixmap a = CaricoImmagine(file.toStdString(), QSize(20, 20));
    EXPECT_EQ(CaricoImmagine(file.toStdString(), QSize(20, 20)).cacheKey(), a.cacheKey());
    EXPECT_EQ(a.toImage().pixelColor(5, 5), QColor(255, 0, 0));
    scrivo("#0000ff");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(CaricoImmagine(file.toStdString(), QSize(20, 20)).toImage().pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(CaricoImmagine(file.toStdString(), QSize(30, 30)).size(), QSize(30, 30));
}

// Return on a page's focused button presses it once, as a dialog's does; with
// a modifier, or held down, it does not press it again: also where the X
// server's repeats come unmarked, each a release and a press at one time.
TEST(FuocoTastiera, InvioPremeIlPulsanteDellaPaginaCheHaIlFuoco)
{
    WidgetApp();
    InstalloGuardiaFuoco();
    struct Caso {
        const char* nome;
        int tasto;
        Qt::KeyboardModifiers modificatori;
        bool ripetuto;
        int premuto;
        int ripetizioniX = 0; // then repeats as the X server sends them, unmarked
    } casi[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"Return held down", Qt::Key_Return, Qt::NoModifier, true, 0},
        {"Return held down, its repeats unmarked", Qt::Key_Return, Qt::NoModifier, false, 1, 8},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QWidget finestra;
        auto* campo = new QLineEdit(&finestra);
        auto* esci = new QPushButton("Exit", &finestra);
        auto* l = new QVBoxLayout(&finestra);
        l->addWidget(campo);
        l->addWidget(esci);
        int premuto = 0;
        QObject::connect(esci, &QPushButton::clicked, [&] { ++premuto; });
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        esci->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), esci);
        QKeyEvent giu(QEvent::KeyPress, c.tasto, c.modificatori, QString(), c.ripetuto);
        giu.setTimestamp(1000);
        QApplication::sendEvent(esci, &giu);
        for (int i = 0; i < c.ripetizioniX; ++i) {
            const quint64 quando = 1500 + 40 * quint64(i);
            QKeyEvent su(QEvent::KeyRelease, c.tasto, c.modificatori);
            su.setTimestamp(quando);
            QApplication::sendEvent(esci, &su);
            QKeyEvent ancora(QEvent::KeyPress, c.tasto, c.modificatori);
            ancora.setTimestamp(quando);
            QApplication::sendEvent(esci, &ancora);
        }
        EXPECT_EQ(premuto, c.premuto);
    }
}

// A page whose first control destroys at a Return (a counter reset) never has
// the keys land on it by themselves: enabled once read, or given the keys
// again, the next control takes them.
TEST(FuocoTastiera, ITastiNonCadonoDaSoliSuUnPulsanteDistruttivo)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    auto* pagina = new QWidget;
    pagina->resize(400, 300);
    auto* azzera = new QPushButton(QStringLiteral("Reset"), pagina);
    azzera->setGeometry(10, 10, 100, 30);
    auto* esci = new QPushButton(QStringLiteral("Exit"), pagina);
    esci->setGeometry(10, 50, 100, 30);
    SegnoControlloDistruttivo(azzera);
    // shown disabled, as a page waits for its first reads, then enabled
    pagina->setEnabled(false);
    finestra.inserisco(pagina);
    EventiSmaltiti();
    pagina->setEnabled(true);
    EventiSmaltiti();
    EXPECT_EQ(QApplication::focusWidget(), esci) << "the page opens with the keys on the reset";
    // the keys given back to the page from outside it
    finestra.setFocus();
    DoFuocoAllaPagina(pagina);
    EXPECT_EQ(QApplication::focusWidget(), esci) << "the keys come back onto the reset";
    finestra.tolgo(pagina);
    delete pagina;
}

// The keys the guard hands back by itself, after a page's greying, after a
// dialog and as the window is active again, never go to a control that
// destroys at a Return, nor stay on a control that went, nor on the page's
// frame: the page's first harmless control takes them.
TEST(FuocoTastiera, ITastiRestituitiNonVannoMaiSuCioCheDistruggeNeSuCioCheNonCE)
{
    WidgetApp();
    enum class Via { Grigio, Dialogo, Attivazione };
    struct Caso {
        const char* nome;
        int prima; // 0 the destructive button, 1 another button
        std::function<void(QWidget* pagina, QWidget* prima)> durante;
    };
    const Caso casi[] = {
        {"the keys were on Delete", 0, [](QWidget*, QWidget*) {}},
        {"the control that had them was hidden", 1, [](QWidget*, QWidget* p) { p->hide(); }},
        {"the control that had them was disabled", 1, [](QWidget*, QWidget* p) { p->setEnabled(false); }},
        {"the page's frame took them from Delete", 0, [](QWidget* pg, QWidget*) { pg->parentWidget()->setFocus(); }},
    };
    for (const Via via : {Via::Grigio, Via::Dialogo, Via::Attivazione}) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(std::string(via == Via::Grigio ? "the page's greying over: " : via == Via::Dialogo ? "a dialog closed: " : "the window active again: ") + c.nome);
            MDISeqF finestra;
            ASSERT_TRUE(MostroAttiva(finestra));
            auto* pagina = new QWidget;
            pagina->resize(400, 300);
            auto* primo = new QLineEdit(pagina);
            primo->setObjectName("primo");
            primo->setGeometry(10, 10, 100, 30);
            auto* cancella = new QPushButton(QStringLiteral("Delete"), pagina);
            cancella->setGeometry(10, 50, 100, 30);
            SegnoControlloDistruttivo(cancella);
            auto* altro = new QPushButton(QStringLiteral("Other"), pagina);
            altro->setGeometry(10, 90, 100, 30);
            finestra.inserisco(pagina);
            EventiSmaltiti();
            QWidget* prima = c.prima == 0 ? static_cast<QWidget*>(cancella) : altro;
            prima->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), prima);
            QWidget altra; // another program's window
            switch (via) {
            case Via::Grigio:
                AbilitoConservandoFuoco(pagina, false);
                c.durante(pagina, prima);
                AbilitoConservandoFuoco(pagina, true);
                break;
            case Via::Dialogo: {
                RisposteMessaggi risposte;
                QTimer::singleShot(0, [&] { c.durante(pagina, prima); });
                risposte.rispondo(0);
                MsgBox1::mostro(QStringLiteral("?"), 0, QString(), 0);
                break;
            }
            case Via::Attivazione:
                altra.resize(100, 100);
                altra.show();
                altra.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&altra));
                c.durante(pagina, prima);
                finestra.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
                break;
            }
            EventiSmaltiti();
            QTest::qWait(20);
            EventiSmaltiti();
            EXPECT_EQ(QApplication::focusWidget(), primo) << "the keys are on " << NomeDelFuoco();
            finestra.tolgo(pagina);
            delete pagina;
        }
    }
}

// A choice takes the keys on its chosen option, as Tab into it does: given
// to the page, and after the page's own read sets the option silently while
// the page is greyed.
TEST(FuocoTastiera, UnaSceltaPrendeITastiSullOpzioneScelta)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    auto* pagina = new QWidget;
    pagina->resize(400, 300);
    QRadioButton* opzioni[3];
    for (int i = 0; i < 3; ++i) {
        opzioni[i] = new QRadioButton(QStringLiteral("Option %1").arg(i), pagina);
        opzioni[i]->setObjectName(QStringLiteral("opzione%1").arg(i));
        opzioni[i]->setGeometry(10, 10 + 30 * i, 150, 25);
    }
    auto* esci = new QPushButton(QStringLiteral("Exit"), pagina);
    esci->setGeometry(10, 120, 100, 30);
    finestra.inserisco(pagina);
    EventiSmaltiti();
    const auto nome = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing"; };
    ASSERT_EQ(QApplication::focusWidget(), opzioni[0]) << nome();
    // greyed for its read, the page sets what the ECU sent, then comes back
    pagina->setEnabled(false);
    EventiSmaltiti();
    opzioni[2]->setChecked(true);
    TastiSullaScelta({opzioni[0], opzioni[1], opzioni[2]});
    pagina->setEnabled(true);
    EventiSmaltiti();
    EXPECT_EQ(QApplication::focusWidget(), opzioni[2]) << nome();
    // the keys given to the page from outside it
    finestra.setFocus();
    EventiSmaltiti();
    DoFuocoAllaPagina(pagina);
    EXPECT_EQ(QApplication::focusWidget(), opzioni[2]) << nome();
    finestra.tolgo(pagina);
    delete pagina;
}

// Where the guard puts the keys by itself, on a page whose first control
// erases: a panel the eraser opened closing by itself, the keys Qt left on
// the bare page, a first control hidden or disabled, a choice of options.
// Each time the first control that may have them takes them: never the
// eraser, nor the page itself, nor one the fitter cannot see or use, and of
// a choice its chosen option.
TEST(FuocoTastiera, ITastiDatiDaSoliVannoAlPrimoControlloCheLiPuoAvere)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    const auto nome = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? (f->objectName().isEmpty() ? std::string(f->metaObject()->className()) : f->objectName().toStdString())
                 : std::string("nothing");
    };
    struct Pagina {
        QWidget* pagina = new QWidget;
        QPushButton* cancella = new QPushButton(QStringLiteral("Delete"), pagina);
        QLineEdit* nascosto = new QLineEdit(pagina);
        QLineEdit* spento = new QLineEdit(pagina);
        QRadioButton* opzioni[3];
        QPushButton* esci;
        QFrame* riquadro;
        QLineEdit* campo;
        explicit Pagina(bool diTasti)
        {
            pagina->resize(400, 400);
            // a page of keys may take them itself
            if (diTasti)
                pagina->setFocusPolicy(Qt::StrongFocus);
            cancella->setObjectName(QStringLiteral("cancella"));
            cancella->setGeometry(10, 10, 100, 30);
            SegnoControlloDistruttivo(cancella);
            nascosto->setObjectName(QStringLiteral("nascosto"));
            nascosto->setGeometry(10, 50, 100, 25);
            nascosto->hide();
            spento->setObjectName(QStringLiteral("spento"));
            spento->setGeometry(10, 80, 100, 25);
            spento->setEnabled(false);
            for (int i = 0; i < 3; ++i) {
                opzioni[i] = new QRadioButton(QStringLiteral("Option %1").arg(i), pagina);
                opzioni[i]->setObjectName(QStringLiteral("opzione%1").arg(i));
                opzioni[i]->setGeometry(10, 110 + 30 * i, 150, 25);
            }
            opzioni[2]->setChecked(true);
            esci = new QPushButton(QStringLiteral("Exit"), pagina);
            riquadro = new QFrame(pagina);
            campo = new QLineEdit(riquadro);
            esci->setObjectName(QStringLiteral("esci"));
            esci->setGeometry(10, 210, 100, 30);
            riquadro->setGeometry(10, 250, 200, 60);
            campo->setObjectName(QStringLiteral("campo"));
            campo->setGeometry(5, 5, 100, 25);
            riquadro->hide();
        }
    };
    struct Caso {
        const char* nome;
        std::function<void(Pagina&)> evento;
    } casi[] = {
        {"the page opens", [](Pagina&) {}},
        {"the panel the eraser opened closes by itself",
         [](Pagina& p) {
             p.cancella->setFocus();
             EventiSmaltiti();
             p.riquadro->show();
             p.campo->setFocus();
             EventiSmaltiti();
             ASSERT_EQ(QApplication::focusWidget(), p.campo);
             p.riquadro->hide();
         }},
        {"enabled again with the keys left on the bare page",
         [](Pagina& p) {
             p.cancella->setFocus();
             EventiSmaltiti();
             AbilitoConservandoFuoco(p.pagina, false);
             EventiSmaltiti();
             AbilitoConservandoFuoco(p.pagina, true);
             p.pagina->setFocus(); // as the page's frame hands them on
         }},
    };
    for (bool diTasti : {false, true})
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        SCOPED_TRACE(diTasti ? "a page of keys" : "a page of controls");
        Pagina p(diTasti);
        // shown disabled, as a page waits for its first reads, then enabled
        p.pagina->setEnabled(false);
        finestra.inserisco(p.pagina);
        EventiSmaltiti();
        p.pagina->setEnabled(true);
        EventiSmaltiti();
        c.evento(p);
        EventiSmaltiti();
        EXPECT_EQ(nome(), "opzione2");
        finestra.tolgo(p.pagina);
        delete p.pagina;
    }
}

// A panel closing by itself with the keys inside (hidden or disabled; Qt
// handing them along the chain to the next control, or to the page's frame
// where the panel was the page's last stop) gives them back to the button
// that opened it, not to the page's first control nor to one the fitter had
// before, and Tab and Shift+Tab go on from that button. A button that hides
// itself leaves them where Qt put them; a page that puts them somewhere
// itself as it closes the panel keeps its choice.
TEST(FuocoTastiera, UnRiquadroChiusoDaSoloRidaITastiAlPulsanteCheLoHaAperto)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    enum class Chiusura { Nascosto, Spento, SiNasconde, PaginaSceglie };
    struct Caso {
        const char* nome;
        Chiusura chiusura;
        bool riquadroUltimo; // the panel is the page's last stop: Qt hands the keys to the frame
        const char* fuoco;   // the keys after
        const char* tab;     // after Tab from there
        const char* indietro; // after Shift+Tab from there
    };
    const Caso casi[] = {
        {"hidden, the page's last stop", Chiusura::Nascosto, true, "apri", "dopo", "primo"},
        {"disabled, the page's last stop", Chiusura::Spento, true, "apri", "dopo", "primo"},
        {"hidden, between two controls", Chiusura::Nascosto, false, "apri", "dopo", "primo"},
        {"disabled, between two controls", Chiusura::Spento, false, "apri", "dopo", "primo"},
        {"the button hiding itself", Chiusura::SiNasconde, true, "dopo", "primo", "primo"},
        // another control than the one Qt hands them to through the frame
        {"the page choosing as it closes it", Chiusura::PaginaSceglie, true, "dopo", "primo", "apri"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto* pagina = new QWidget;
        pagina->resize(400, 300);
        auto nuovo = [pagina](QWidget* w, const char* nome, QRect r) {
            w->setObjectName(QLatin1String(nome));
            w->setGeometry(r);
            return w;
        };
        auto* primo = nuovo(new QLineEdit(pagina), "primo", {10, 10, 100, 25});
        auto* apri = static_cast<QPushButton*>(nuovo(new QPushButton(QStringLiteral("Open"), pagina), "apri", {10, 50, 100, 30}));
        auto* riquadro = new QFrame(pagina);
        auto* campo = nuovo(new QLineEdit(riquadro), "campo", {5, 5, 100, 25});
        nuovo(riquadro, "riquadro", c.riquadroUltimo ? QRect(10, 200, 200, 40) : QRect(10, 90, 200, 40));
        nuovo(new QPushButton(QStringLiteral("Next"), pagina), "dopo", {10, 150, 100, 30});
        riquadro->hide();
        QObject::connect(apri, &QPushButton::clicked, riquadro, [c, riquadro, campo, apri] {
            if (c.chiusura == Chiusura::SiNasconde) {
                apri->hide();
                return;
            }
            riquadro->show();
            campo->setFocus(Qt::OtherFocusReason);
        });
        finestra.inserisco(pagina);
        EventiSmaltiti();
        ASSERT_EQ(NomeDelFuoco(), "primo") << "the page opens on its first control";
        QTest::keyClick(primo, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), apri);
        QTest::keyClick(apri, Qt::Key_Return);
        EventiSmaltiti();
        if (c.chiusura != Chiusura::SiNasconde) {
            ASSERT_EQ(QApplication::focusWidget(), campo);
            // what the fitter typed in the panel is done: the panel goes
            if (c.chiusura == Chiusura::Spento)
                riquadro->setEnabled(false);
            else
                riquadro->hide();
            if (c.chiusura == Chiusura::PaginaSceglie)
                pagina->findChild<QWidget*>(QStringLiteral("dopo"))->setFocus(Qt::OtherFocusReason);
        }
        EventiSmaltiti();
        EXPECT_EQ(NomeDelFuoco(), c.fuoco);
        if (QApplication::focusWidget()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(NomeDelFuoco(), c.tab) << "Tab";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(NomeDelFuoco(), c.indietro) << "Shift+Tab";
        }
        finestra.tolgo(pagina);
        delete pagina;
    }
}

// Tab on a page goes along its controls as they stand, whatever order they
// were made in: each box read whole, a tall list after the column beside it,
// the bottom row left to right, a hidden control passed by.
TEST(FuocoTastiera, TabSegueLaPaginaComeSiLegge)
{
    WidgetApp();
    MDISeqF finestra;
    ASSERT_TRUE(MostroAttiva(finestra));
    auto* pagina = new QWidget;
    pagina->resize(500, 320);
    auto nuovo = [](QWidget* w, const char* nome, QRect r) {
        w->setObjectName(QLatin1String(nome));
        w->setGeometry(r);
        return w;
    };
    // made bottom first, right before left, the tall list between its neighbours
    nuovo(new QPushButton(QStringLiteral("Save"), pagina), "salva", {120, 270, 100, 30});
    nuovo(new QPushButton(QStringLiteral("Other"), pagina), "nascosto", {230, 270, 100, 30})->hide();
    nuovo(new QPushButton(QStringLiteral("Exit"), pagina), "esci", {10, 270, 100, 30});
    auto* b = nuovo(new QGroupBox(pagina), "boxB", {250, 10, 200, 110});
    nuovo(new QLineEdit(b), "b2", {10, 80, 100, 20});
    nuovo(new QLineEdit(b), "b1", {10, 40, 100, 20});
    auto* a = nuovo(new QGroupBox(pagina), "boxA", {10, 10, 200, 110});
    nuovo(new QLineEdit(a), "a1", {10, 20, 100, 20});
    nuovo(new QLineEdit(a), "a2", {10, 60, 100, 20});
    nuovo(new QLineEdit(pagina), "s1", {10, 140, 100, 20});
    nuovo(new QListWidget(pagina), "elenco", {250, 140, 200, 110});
    nuovo(new QLineEdit(pagina), "s2", {10, 190, 100, 20});
    finestra.inserisco(pagina);
    EventiSmaltiti();
    pagina->findChild<QWidget*>(QStringLiteral("a1"))->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget()->objectName().toStdString(), "a1");
    QStringList giro{QStringLiteral("a1")};
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        giro << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(giro.join(' ').toStdString(), "a1 a2 b1 b2 s1 s2 elenco esci salva a1");
    // and back the same way
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "salva");
    finestra.tolgo(pagina);
    delete pagina;
}

} // namespace
} // namespace gasecu::test
