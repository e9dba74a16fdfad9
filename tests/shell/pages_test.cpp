#include "tests/support/qt_events.h"
#include "tests/support/widget_app.h"
#include "shell/editions.h"
#include "shell/host_recorder.h"
#include "shell/navigation.h"
#include "platform/port.h"
#include "shell/program.h"
#include "shell/style.h"
#include "shell/typing_limit.h"
#include "shell/ui.h"
#include "shell/language.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QComboBox>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QStyleOptionFrame>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTimer>

#include <optional>
#include <vector>

namespace gasecu::test {
namespace {


class Pagine : public CartellaProgrammaTest {
protected:
    void SetUp() override
    {
        WidgetApp();
        CartellaProgrammaTest::SetUp();
        CartellaProgramma = cartellaDatiSorgente();
        LinguaCorrente = "ENGLISH";
    }
};

// Presses button i of the box that opens next and records what it showed.
struct Premo {
    int indice;
    QStringList testi;
    QStringList nomi;
    void arma()
    {
        QTimer::singleShot(0, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<MsgBox1*>(w);
                if (!box || !box->isVisible())
                    continue;
                for (QPushButton* b : box->tasti) {
                    testi << b->text();
                    nomi << b->objectName();
                }
                if (indice < 0)
                    box->close();
                else
                    box->tasti[indice]->click();
                return;
            }
        });
    }
};

TEST_F(Pagine, MessaggioInsiemiDiTastiEdEsiti)
{
    struct { int stile, indice; QStringList testi; int esito; } casi[] = {
        {35, 2, {"Yes", "No", "Cancel"}, 2}, {36, 1, {"Yes", "No"}, 7}, {0, 0, {"OK"}, 1}, {64, 0, {"OK"}, 1},
        {5, 0, {"Retry", "Cancel"}, 4}, {5, 1, {"Retry", "Cancel"}, 2}, {2, 0, {"Abort", "Retry", "Ignore"}, 3},
        {2, 2, {"Abort", "Retry", "Ignore"}, 5}, {1, 1, {"OK", "Cancel"}, 2}, {36, -1, {"Yes", "No"}, 99},
    };
    for (auto& c : casi) {
        Premo p{c.indice, {}, {}};
        p.arma();
        EXPECT_EQ(MsgBox1::mostro("Text", c.stile, "Title", 0), c.esito) << c.stile;
        EXPECT_EQ(p.testi, c.testi) << c.stile;
    }
}

// The fitter answering from the keyboard sees which button Space presses,
// from the moment the box opens, not only after a first Tab.
// A modal box minimised would hide the whole program behind it: the box asks
// the window manager for a title and a close box only. Qt hands the window
// manager the list of allowed functions only when the close box is asked for.
TEST_F(Pagine, IlMessaggioNonSiRiduceNeSiIngrandisce)
{
    MsgBox1 box("Text", 0, "Title", 0);
    const Qt::WindowFlags f = box.windowFlags();
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::CustomizeWindowHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
}

// The box draws the icon its style asks for (bits 4 to 6: 16 error, 32
// question, 48 warning, 64 information), titles a question "Confirm" and
// every other box "Attention", whichever of the two the caller passed; a
// title of its own stays.
TEST_F(Pagine, IlMessaggioDisegnaLIconaDelloStileEIntitolaLeDomandeConferma)
{
    const QString attenzione = LeggoTestoLingua("SEGNALAZIONI", "TITOLO_1");
    const QString conferma = LeggoTestoLingua("SEGNALAZIONI", "TITOLO_2");
    ASSERT_FALSE(attenzione.isEmpty());
    ASSERT_FALSE(conferma.isEmpty());
    const auto disegno = [](QStyle::StandardPixmap p) {
        return QApplication::style()->standardIcon(p).pixmap(Twip(480), Twip(480)).toImage();
    };
    struct Caso {
        int stile;
        QString titolo;
        std::optional<QStyle::StandardPixmap> icona;
        QString titoloVisto;
    } casi[] = {
        {16, attenzione, QStyle::SP_MessageBoxCritical, attenzione},
        {48, attenzione, QStyle::SP_MessageBoxWarning, attenzione},
        {64, conferma, QStyle::SP_MessageBoxInformation, attenzione},
        {0, conferma, std::nullopt, attenzione},
        {36, attenzione, QStyle::SP_MessageBoxQuestion, conferma},
        {35, attenzione, QStyle::SP_MessageBoxQuestion, conferma},
        {4, QString(), std::nullopt, conferma},
        {48, "Link settings", QStyle::SP_MessageBoxWarning, "Link settings"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.stile);
        MsgBox1 box("Text", c.stile, c.titolo, 0);
        box.show();
        EXPECT_EQ(box.windowTitle(), c.titoloVisto);
        auto* icona = box.findChild<QLabel*>(QStringLiteral("Icona"));
        auto* testo = box.findChild<QLabel*>(QStringLiteral("Segnalazione"));
        ASSERT_NE(testo, nullptr);
        if (!c.icona) {
            EXPECT_EQ(icona, nullptr);
            continue;
        }
        ASSERT_NE(icona, nullptr) << "no icon drawn";
        EXPECT_TRUE(icona->isVisible());
        EXPECT_EQ(icona->pixmap().toImage(), disegno(*c.icona));
        EXPECT_FALSE(icona->geometry().intersects(testo->geometry())) << "the icon covers the text";
        EXPECT_TRUE(box.rect().contains(icona->geometry()));
    }
}

// A text longer than the box's usual room (a damaged file's message, then its
// path on a line of its own) is shown whole: the box grows, the buttons stay
// below the text, and a short text keeps the usual size.
TEST_F(Pagine, IlMessaggioLungoSiVedeIntero)
{
    const QString lungo = QString("The database file was damaged and has been made again. ").repeated(4)
                          + "\n/tmp/a/folder/with/a/long/name/SENSORI/EOBD.MDB";
    MsgBox1 breve("Text", 36, "Title", 0);
    for (const QString& testo : {QStringLiteral("Text"), lungo}) {
        SCOPED_TRACE(testo.toStdString());
        MsgBox1 box(testo, 36, "Title", 0);
        auto* etichetta = box.findChild<QLabel*>(QStringLiteral("Segnalazione"));
        ASSERT_NE(etichetta, nullptr);
        EXPECT_GE(etichetta->height(), etichetta->heightForWidth(etichetta->width()));
        for (QPushButton* t : box.tasti) {
            EXPECT_GE(t->y(), etichetta->geometry().bottom());
            EXPECT_LE(t->geometry().bottom(), box.height());
        }
        if (testo == lungo)
            EXPECT_GT(box.height(), breve.height());
        else
            EXPECT_EQ(box.size(), breve.size());
    }
}

TEST_F(Pagine, IlTastoDelMessaggioCheHaIlFuocoSiVede)
{
    for (int predefinito : {0, 1}) {
        SCOPED_TRACE(predefinito);
        MsgBox1 box("Text", 36, "Title", predefinito);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        QPushButton* primo = box.tasti[std::size_t(predefinito)];
        QPushButton* altro = box.tasti[std::size_t(1 - predefinito)];
        ASSERT_EQ(QApplication::focusWidget(), primo);
        const QImage conFuoco = primo->grab().toImage();
        const QImage altroSenza = altro->grab().toImage();
        QTest::keyClick(&box, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), altro);
        EXPECT_NE(primo->grab().toImage(), conFuoco) << "no focus mark on the button the box opens with";
        EXPECT_NE(altro->grab().toImage(), altroSenza) << "no focus mark on the button Tab moves to";
        // Return answers with the button marked, not with the one the box opened with
        QTest::keyClick(altro, Qt::Key_Return);
        EXPECT_EQ(box.EsitoMessaggio, altro->property("esito").toInt());
        box.close();
    }
}

// A page button with the keys looks unlike the same button without them, on
// the style the program runs with, whether or not the keys came by Tab.
TEST_F(Pagine, IlPulsanteDellaPaginaCheHaIlFuocoSiVede)
{
    StileProgramma stile;
    stile.setBaseStyle(QStyleFactory::create("Fusion"));
    QPushButton pulsante("OK");
    const auto disegno = [&](QStyle::State stato) {
        QStyleOptionButton o;
        o.initFrom(&pulsante);
        o.rect = QRect(0, 0, 96, 32);
        o.text = "OK";
        o.state = QStyle::State_Enabled | QStyle::State_Raised | stato;
        QImage im(o.rect.size(), QImage::Format_ARGB32);
        im.fill(Qt::white);
        QPainter p(&im);
        stile.drawControl(QStyle::CE_PushButton, &o, &p, &pulsante);
        return im;
    };
    const QImage senza = disegno({});
    EXPECT_NE(disegno(QStyle::State_HasFocus), senza) << "no mark on a button given the keys by a click or a page";
    EXPECT_NE(disegno(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange), senza);
}

// The same holds for the page's other value controls that Fusion marks faintly
// or not at all.
TEST_F(Pagine, IControlliDiValoreCheHannoIlFuocoSiVedono)
{
    StileProgramma stile;
    stile.setBaseStyle(QStyleFactory::create("Fusion"));
    QScrollBar barra(Qt::Horizontal);
    QSlider cursore(Qt::Horizontal);
    QCheckBox casella;
    QRadioButton opzione("LPG");
    QComboBox lista;
    lista.addItems({"Sequential", "Full group"});
    struct Caso {
        const char* nome;
        QWidget* w;
    };
    for (const Caso& c : {Caso{"scroll bar", &barra}, Caso{"slider", &cursore}, Caso{"check box", &casella},
                          Caso{"option given the keys by a page", &opzione}, Caso{"list", &lista}}) {
        SCOPED_TRACE(c.nome);
        c.w->resize(160, 24);
        const auto disegno = [&](QStyle::State stato) {
            QImage im(c.w->size(), QImage::Format_ARGB32);
            im.fill(Qt::white);
            QPainter p(&im);
            if (auto* b = qobject_cast<QAbstractSlider*>(c.w)) {
                QStyleOptionSlider o;
                o.initFrom(b);
                o.orientation = Qt::Horizontal;
                o.minimum = 0;
                o.maximum = 10;
                o.state = QStyle::State_Enabled | QStyle::State_Horizontal | stato;
                stile.drawComplexControl(qobject_cast<QScrollBar*>(b) ? QStyle::CC_ScrollBar : QStyle::CC_Slider, &o,
                                         &p, b);
            } else if (qobject_cast<QComboBox*>(c.w)) {
                QStyleOptionComboBox o;
                o.initFrom(c.w);
                o.currentText = lista.currentText();
                o.state = QStyle::State_Enabled | stato;
                stile.drawComplexControl(QStyle::CC_ComboBox, &o, &p, c.w);
            } else {
                QStyleOptionButton o;
                o.initFrom(c.w);
                o.text = qobject_cast<QAbstractButton*>(c.w)->text();
                o.state = QStyle::State_Enabled | QStyle::State_Off | stato;
                stile.drawControl(qobject_cast<QRadioButton*>(c.w) ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &o,
                                  &p, c.w);
            }
            return im;
        };
        EXPECT_NE(disegno(QStyle::State_HasFocus), disegno({}));
    }
}

// A list and a tab bar with the keys wear the frame too: a list's own mark is
// a faint outline, a tab bar's a dotted line only once Tab has been pressed.
TEST_F(Pagine, UnaListaEUnaBarraDiSchedeColFuocoSiVedono)
{
    StileProgramma stile;
    stile.setBaseStyle(QStyleFactory::create("Fusion"));
    QListWidget lista;
    lista.addItems({"RPM", "MAP"});
    lista.resize(160, 80);
    QTabBar schede;
    schede.addTab("Return to petrol");
    schede.resize(160, 30);
    const auto disegno = [&](QWidget* w, QStyle::State stato) {
        QImage im(w->size(), QImage::Format_ARGB32);
        im.fill(Qt::white);
        QPainter p(&im);
        if (qobject_cast<QTabBar*>(w)) {
            QStyleOptionTab o;
            o.initFrom(w);
            o.rect = schede.tabRect(0);
            o.text = schede.tabText(0);
            o.position = QStyleOptionTab::OnlyOneTab;
            o.state = QStyle::State_Enabled | QStyle::State_Selected | stato;
            stile.drawControl(QStyle::CE_TabBarTab, &o, &p, w);
        } else {
            QStyleOptionFrame o;
            o.initFrom(w);
            o.frameShape = QFrame::StyledPanel;
            o.lineWidth = 1;
            o.state = QStyle::State_Enabled | QStyle::State_Sunken | stato;
            stile.drawControl(QStyle::CE_ShapedFrame, &o, &p, w);
        }
        return im;
    };
    EXPECT_NE(disegno(&lista, QStyle::State_HasFocus), disegno(&lista, {})) << "list";
    EXPECT_NE(disegno(&schede, QStyle::State_HasFocus), disegno(&schede, {})) << "tab bar";
}

// A scroll bar of a page's own is a value the keys reach and raise with Right;
// those of a list keep their view's ways, even on a page in the window's page
// area.
TEST_F(Pagine, LaBarraDiUnaPaginaPrendeITasti)
{
    StileProgramma stile;
    stile.setBaseStyle(QStyleFactory::create("Fusion"));
    QMdiArea area;
    auto* pagina = new QWidget;
    auto* riquadro = new QFrame(pagina);
    auto* barra = new QScrollBar(Qt::Horizontal, riquadro);
    auto* lista = new QListWidget(pagina);
    area.addSubWindow(pagina);
    stile.polish(barra);
    stile.polish(lista->horizontalScrollBar());
    EXPECT_EQ(barra->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(barra->invertedControls());
    EXPECT_EQ(lista->horizontalScrollBar()->focusPolicy(), Qt::NoFocus);
}

// Tab reaches the option a page chose itself, as it shows what the ECU holds:
// not the one of the group that had the keys before, whose Space would change it.
TEST_F(Pagine, TabRaggiungeLOpzioneScelta)
{
    StileProgramma stile;
    stile.setBaseStyle(QStyleFactory::create("Fusion"));
    QWidget pagina;
    auto* prima = new QPushButton("Before", &pagina);
    auto* gruppo = new QFrame(&pagina);
    QRadioButton* opzioni[3];
    for (int i = 0; i < 3; ++i) {
        opzioni[i] = new QRadioButton(QString::number(i), gruppo);
        opzioni[i]->move(0, 30 * i);
        stile.polish(opzioni[i]);
    }
    gruppo->move(0, 40);
    pagina.resize(200, 200);
    pagina.show();
    pagina.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pagina));
    opzioni[0]->setFocus(Qt::TabFocusReason); // the platform hands the group's Tab to it
    // how the pages set a choice: directly, each option with its exclusion off
    // for the moment, or the whole group with its exclusion off
    enum class Modo { Diretto, UnaPerVolta, Tutte };
    struct Caso {
        const char* nome;
        int scelta;
        Modo modo;
    };
    for (const Caso& c : {Caso{"set directly", 2, Modo::Diretto}, Caso{"one option at a time", 1, Modo::UnaPerVolta},
                          Caso{"the whole group", 2, Modo::Tutte}}) {
        SCOPED_TRACE(c.nome);
        for (int i = 0; i < 3 && c.modo == Modo::Tutte; ++i)
            opzioni[i]->setAutoExclusive(false);
        for (int i = 0; i < 3; ++i) {
            if (c.modo == Modo::UnaPerVolta)
                opzioni[i]->setAutoExclusive(false);
            opzioni[i]->setChecked(i == c.scelta);
            if (c.modo == Modo::UnaPerVolta)
                opzioni[i]->setAutoExclusive(true);
        }
        for (int i = 0; i < 3 && c.modo == Modo::Tutte; ++i)
            opzioni[i]->setAutoExclusive(true);
        QCoreApplication::processEvents();
        prima->setFocus(Qt::TabFocusReason);
        QTest::keyClick(prima, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), opzioni[c.scelta]);
    }
}

TEST_F(Pagine, FinestraPrincipaleRifiutaLaChiusuraDalMenu)
{
    MDISeqF f;
    f.show();
    QWindow* w = f.windowHandle();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->close()); // the window system's close, as from the window menu or Alt+F4
    EXPECT_TRUE(f.isVisible());
    f.scrivoStato(FinestraPrincipale::Campo::Segnalazione1, "<b>A & B</b>");
    EXPECT_EQ(f.testoStato(FinestraPrincipale::Campo::Segnalazione1), "<b>A & B</b>");
    EXPECT_EQ(f.findChild<QLabel*>("Segnalazione1")->textFormat(), Qt::PlainText);
    f.chiudoProgramma();
    EXPECT_FALSE(f.isVisible());
}

// A status field shows a text whole on one line or, longer, on two, broken
// between words; a text longer than two lines (none the program writes) keeps
// whole words before its ellipsis, and its tooltip holds it whole.
TEST_F(Pagine, UnCampoDiStatoMostraIlTestoInteroSuDueRighe)
{
    MDISeqF f;
    f.resize(1024, 740);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto* campo = f.BoxMessaggi()->findChild<QLabel*>(QStringLiteral("Segnalazione"));
    ASSERT_NE(campo, nullptr);
    const QString parola = QStringLiteral("Refused");
    auto ripetuta = [&](int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << parola + QString::number(i);
        return l.join(QLatin1Char(' '));
    };
    // how many words fill one line of the field
    const QFontMetrics fm = campo->fontMetrics();
    int perRiga = 1;
    while (fm.horizontalAdvance(ripetuta(perRiga + 1)) < campo->contentsRect().width() - fm.horizontalAdvance(QLatin1Char('x')))
        ++perRiga;
    struct Caso {
        QString nome;
        QString testo;
        int righe;
        bool intero;
    };
    std::vector<Caso> casi{
        {"one line", ripetuta(perRiga - 1), 1, true},
        {"two lines", ripetuta(perRiga + 2), 2, true},
        {"three lines", ripetuta(3 * perRiga + 2), 2, false},
    };
    // A longer text whose second line is the first word grown a letter at a
    // time: at some length the words of that line fill it so tightly that the
    // ellipsis after them no longer fits, and a word goes.
    for (int n = 2; n < 2 + fm.horizontalAdvance(ripetuta(2)) / std::max(fm.horizontalAdvance(QLatin1Char('i')), 1); ++n) {
        QStringList l = ripetuta(3 * perRiga + 2).split(QLatin1Char(' '));
        l[perRiga] += QString(n, QLatin1Char('i'));
        casi.push_back({QStringLiteral("a tight last line, %1 letters more").arg(n), l.join(QLatin1Char(' ')), 2, false});
    }
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome.toStdString());
        const QString& testo = c.testo;
        f.scrivoStato(FinestraPrincipale::Campo::Segnalazione, testo);
        EXPECT_EQ(f.testoStato(FinestraPrincipale::Campo::Segnalazione), testo);
        const QStringList righe = campo->text().split(QLatin1Char('\n'));
        EXPECT_EQ(righe.size(), c.righe) << campo->text().toStdString();
        for (const QString& r : righe)
            EXPECT_LE(fm.boundingRect(r).width(), campo->contentsRect().width()) << r.toStdString();
        QString mostrato = righe.join(QLatin1Char(' '));
        if (c.intero) {
            EXPECT_EQ(mostrato, testo);
            EXPECT_TRUE(campo->toolTip().isEmpty());
            continue;
        }
        ASSERT_TRUE(mostrato.endsWith(QChar(0x2026))) << mostrato.toStdString();
        mostrato.chop(1);
        // whole words only: what shows is the text up to a blank
        EXPECT_TRUE(testo.startsWith(mostrato + QLatin1Char(' '))) << mostrato.toStdString();
        EXPECT_EQ(campo->toolTip(), testo);
    }
    f.chiudoProgramma();
}

// The window is disabled around every link attempt: its input is held back,
// and nothing in it is repainted for that (twice a second with a silent ECU).
TEST_F(Pagine, FinestraDisabilitataTrattieneITastiSenzaRidisegnare)
{
    MDISeqF f;
    f.resize(800, 600);
    f.show();
    auto* pagina = new QWidget;
    auto* campo = new QLineEdit(pagina);
    f.inserisco(pagina);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    campo->setFocus();
    EventiSmaltiti();

    struct Pitture : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } pitture;
    campo->installEventFilter(&pitture);
    f.abilito(false);
    EXPECT_FALSE(f.abilitata());
    QTest::keyClicks(campo, "12");
    QTest::mouseClick(campo, Qt::LeftButton);
    EventiSmaltiti();
    EXPECT_EQ(campo->text(), "");
    EXPECT_EQ(pitture.n, 0);
    // the keys typed meanwhile come once the input is back, in their order
    f.abilito(true);
    EventiSmaltiti();
    EXPECT_EQ(campo->text(), "12");
    EXPECT_TRUE(f.abilitata());
    QTest::keyClicks(campo, "34");
    EXPECT_EQ(campo->text(), "1234");
}

// The about page opens over the maximised home page at its own size, centred.
TEST_F(Pagine, PaginaSopraRestaDellaSuaMisuraAlCentro)
{
    MDISeqF f;
    f.resize(1280, 900);
    f.show();
    RegistroPagineShell();
    auto* sotto = new QWidget;
    sotto->setObjectName("Sotto");
    f.inserisco(sotto);
    auto* cornice = qobject_cast<QMdiSubWindow*>(sotto->parentWidget());
    ASSERT_NE(cornice, nullptr);
    cornice->showMaximized();
    QWidget* info = RegistroPagine::istanza().mostro(Pagina::Infor);
    ASSERT_NE(info, nullptr);
    auto* suaCornice = qobject_cast<QMdiSubWindow*>(info->parentWidget());
    ASSERT_NE(suaCornice, nullptr);
    EXPECT_FALSE(suaCornice->isMaximized());
    EXPECT_EQ(info->size(), info->minimumSize());
    const QRect area = f.areaPagine()->rect();
    EXPECT_LE(std::abs(suaCornice->geometry().center().x() - area.center().x()), 2);
    EXPECT_LE(std::abs(suaCornice->geometry().center().y() - area.center().y()), 2);
    RegistroPagine::istanza().azzero();
    f.tolgo(sotto);
    delete sotto;
}

// The about page: the edition's title, the version, the file description and
// the maker's lines, each from where the build keeps it.
TEST_F(Pagine, LaPaginaDiInformazioniMostraTitoloDellEdizioneVersioneDescrizioneEAzienda)
{
    const struct {
        const char* nome;
        bool diagv1, kithlk, vestol, qu;
        const char *titolo, *etichetta;
    } casi[] = {
        {"default", false, false, false, false, "CAPTION", "LBLTITLE"},
        {"DIAGV1", true, false, false, false, "CAPTIONDIAGNOSTIC", "LBLTITLEDIAGNOSTIC"},
        {"KITHLK", false, true, false, false, "CAPTIONHLK", "LBLTITLEHLK"},
        {"VESTOL", false, false, true, false, "CAPTIONVESTOL", "LBLTITLEVESTOL"},
        {"QU", false, false, false, true, "CAPTIONQU", "LBLTITLEQU"},
        {"DIAGV1 before KITHLK", true, true, false, false, "CAPTIONDIAGNOSTIC", "LBLTITLEDIAGNOSTIC"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        AzzeroEdizione();
        FlagEdizione.DIAGV1 = c.diagv1;
        FlagEdizione.KITHLK = c.kithlk;
        FlagEdizione.VESTOL = c.vestol;
        FlagEdizione.QU = c.qu;
        Infor info;
        auto testo = [&](const char* nome) {
            auto* l = info.findChild<QLabel*>(QString::fromLatin1(nome));
            return l ? l->text() : QStringLiteral("(missing)");
        };
        const QString infor = QStringLiteral("Infor");
        EXPECT_EQ(info.windowTitle(), LeggoTestoLingua(infor, QString::fromLatin1(c.titolo)));
        EXPECT_EQ(testo("lblTitle"), LeggoTestoLingua(infor, QString::fromLatin1(c.etichetta)));
        EXPECT_FALSE(testo("lblTitle").isEmpty());
        EXPECT_EQ(testo("lblVersion"), LeggoTestoLingua(infor, QStringLiteral("LBLVERSION")) + QLatin1Char(' ')
                                           + QString::number(VersioneMajor()) + QLatin1Char('.')
                                           + QStringLiteral("%1").arg(VersioneMinor(), 2, 10, QLatin1Char('0')));
        EXPECT_EQ(testo("lblDescription"), LeggoTestoLingua(infor, QStringLiteral("LBLDESCRIZIONE")));
        EXPECT_FALSE(testo("lblDescription").isEmpty());
        // the maker's several lines are kept in one field, split by '#'
        const QStringList righe = TestoAzienda().split(QLatin1Char('#'));
        EXPECT_EQ(testo("lblDisclaimer").split(QLatin1Char('\n')), righe);
        EXPECT_GE(righe.size(), 2);
    }
    AzzeroEdizione();
}

TEST(VersioneDelProgramma, MinoreSempreConDueCifre)
{
    const struct {
        int major, minor;
        const char* testo;
    } casi[] = {{3, 6, "3.06"}, {3, 12, "3.12"}, {4, 0, "4.00"}, {10, 99, "10.99"}};
    for (const auto& c : casi)
        EXPECT_EQ(TestoVersione(c.major, c.minor), QString::fromLatin1(c.testo)) << c.testo;
    EXPECT_EQ(VersioneProgramma(), TestoVersione(VersioneMajor(), VersioneMinor()));
}

struct PaginaProva : QWidget, ScaricamentoPagina {
    explicit PaginaProva(std::vector<QString>* diario, QString nome) : diario_(diario), nome_(std::move(nome))
    {
        diario_->push_back("carico " + nome_);
    }
    void alloScaricamento() override { diario_->push_back("scarico " + nome_); }
    std::vector<QString>* diario_;
    QString nome_;
};

// What the layers above the shell answer; the shell's navigation alone here.
struct NavigazioneProva : PortaNavigazione {
    std::vector<QString>* diario;
    double sensori = 0, opzioni = 0, giri = 0;
    int compilati = 0;
    explicit NavigazioneProva(std::vector<QString>* d) : diario(d) { Porta<PortaNavigazione>::installo(this); }
    ~NavigazioneProva() override { Porta<PortaNavigazione>::installo(nullptr); }
    void allaChiusuraPagina() override { diario->push_back("chiusura"); }
    void azzeroFlagMappe() override {}
    void compiloNomiSalvaOwl(QWidget*) override { ++compilati; }
    double sorgenteGiri() const override { return giri; }
    double parolaSensoriImpianto() const override { return sensori; }
    double parolaOpzioniImpianto() const override { return opzioni; }
    void linguaCambiata() override {}
};

TEST_F(Pagine, ChiudoPaginaEPassiDellaProceduraGuidata)
{
    std::vector<QString> diario;
    using P = Pagina;
    for (Pagina n : {P::SeqFasato, P::InizioTunnel, P::T_Impianto, P::T_MAP, P::T_Giri, P::T_PressBenz, P::SalvaOWL,
                     P::T_TPS, P::FineTunnel, P::TranRil, P::TaraturaA})
        RegistroPagine::istanza().registro(n, [&diario, n] { return new PaginaProva(&diario, NomeForm(n)); });
    NavigazioneProva navigazione(&diario);
    double& sensori = navigazione.sensori;
    double& opzioni = navigazione.opzioni;
    double& giri = navigazione.giri;
    const int& compilati = navigazione.compilati;

    RegistroPagine::istanza().mostro(Pagina::SeqFasato);
    AproPaginaTaratura(13);
    AproPaginaTaratura(-1);
    EXPECT_EQ(RegistroPagine::istanza().caricate(), std::vector<Pagina>{P::SeqFasato});
    AproPaginaTaratura(3);
    EXPECT_EQ(RegistroPagine::istanza().caricate(), std::vector<Pagina>{P::TranRil});
    CodicePagina = 2;
    diario.clear();
    ChiudoPagina(P::TranRil, false);
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_EQ(diario, (std::vector<QString>{"chiusura", "scarico TranRil", "carico SeqFasato"}));

    // the six steps of an installation without options, then all nine
    auto percorro = [&] {
        std::vector<Pagina> pagine;
        EseguoSceltaOpzioni(1);
        for (int passo = 0; StatoProceduraGuidata.ProceduraGuidata && passo < 12; ++passo) {
            const auto caricate = RegistroPagine::istanza().caricate();
            if (caricate.empty())
                break;
            const Pagina aperta = caricate.front();
            pagine.push_back(aperta);
            StatoProceduraGuidata.PassoCorrente += 1;
            if (aperta == P::FineTunnel)
                StatoProceduraGuidata.ProceduraGuidata = false;
            ChiudoPagina(aperta, StatoProceduraGuidata.ProceduraGuidata);
        }
        return pagine;
    };
    EXPECT_EQ(percorro(), (std::vector<Pagina>{P::InizioTunnel, P::T_Impianto, P::SalvaOWL, P::T_TPS, P::SalvaOWL, P::FineTunnel}));
    EXPECT_EQ(compilati, 1);
    EXPECT_EQ(RegistroPagine::istanza().caricate(), std::vector<Pagina>{P::SeqFasato});
    sensori = 2 | 32;
    opzioni = 8;
    giri = 1;
    EXPECT_EQ(percorro(), (std::vector<Pagina>{P::InizioTunnel, P::T_Impianto, P::T_MAP, P::T_Giri, P::T_PressBenz,
                                               P::SalvaOWL, P::T_TPS, P::SalvaOWL, P::FineTunnel}));
    EXPECT_EQ(ElencoPassiTunnel(2, 0, 2, 0), (std::vector<int>{0, 1, 6, 7, 8, 9})); // one MAP bit only
    EXPECT_EQ(ElencoPassiTunnel(2, 0, 34, 0), (std::vector<int>{0, 1, 2, 6, 7, 8, 9}));

    StatoProceduraGuidata.PassoCorrente = 3;
    StatoProceduraGuidata.NumeroPassi = 6;
    EXPECT_EQ(SostituiscoNumeroPasso("Step xx of yy (xx) XX"), "Step 4 of 6 (xx) XX");
    EXPECT_EQ(CercoValoreInLista(6, {"4", "6", "8"}), 1);
    EXPECT_EQ(CercoValoreInLista(5, {"4", "6", "8"}), -1);
    RegistroPagine::istanza().azzero();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Pagine, PaginaDataValidaSoloDaDataBuildInPoi)
{
    Calendario c(QDate(2026, 12, 1), QDate(2026, 11, 20));
    auto* g = c.findChild<QLineEdit*>("txtGiorno");
    auto* m = c.findChild<QLineEdit*>("txtMese");
    auto* a = c.findChild<QLineEdit*>("txtAnno");
    auto* ok = c.findChild<QPushButton*>("cmdConferma");
    EXPECT_EQ(g->text(), "20");
    EXPECT_FALSE(ok->isEnabled());
    struct { const char *g, *m, *a; bool valida; } casi[] = {
        {"1", "12", "2026", true}, {"30", "11", "2026", false}, {"5", "1", "2027", true}, {"31", "4", "2027", false},
        {"29", "2", "2027", false}, {"29", "2", "2028", true}, {"", "1", "2027", false}, {"1", "13", "2027", false},
    };
    for (auto cs : casi) {
        g->setText(cs.g);
        m->setText(cs.m);
        a->setText(cs.a);
        EXPECT_EQ(ok->isEnabled(), cs.valida) << cs.g << "/" << cs.m << "/" << cs.a;
    }
    g->clear();
    QTest::keyClicks(g, "1x");
    EXPECT_EQ(g->text(), "1");

    // a refused date change is told and start-up goes on as confirmed
    RegistratoreFinestra finestra;
    struct DataRifiutata : ImpostatoreData {
        QDate impostata;
        bool imposto(const QDate& d, QString* e) override
        {
            impostata = d;
            *e = "not allowed";
            return false;
        }
    } sistema;
    Porta<ImpostatoreData>::installo(&sistema);
    const QDate& impostata = sistema.impostata;
    g->setText("2");
    m->setText("12");
    a->setText("2026");
    ok->click();
    Porta<ImpostatoreData>::installo(nullptr);
    EXPECT_EQ(impostata, QDate(2026, 12, 2));
    EXPECT_EQ(c.Tasto_Premuto, 1);
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    EXPECT_TRUE(finestra.messaggi[0].testo.contains("not allowed"));
}

// A paste into the date page's year (four digits at most), or into a box of
// free text, that would take it past its limit is refused whole, never cut to
// fit; one that fits, counting the selection it replaces, goes in. Of a text
// of several lines only the first goes in, never the lines after it.
// Ctrl+V, Shift+Insert, a drop and the box's menu alike.
TEST_F(Pagine, UnIncollaOltreIlLimiteDellaCasellaERifiutatoIntero)
{
    enum class Via { CtrlV, ShiftIns, Trascinato, Menu };
    struct Caso {
        const char* nome;
        Via via;
        bool libero; // a box of free text, six characters at most, not the year
        const char* prima;
        int inizio, lunghezza; // the selection (lunghezza 0: the cursor at inizio)
        const char* copiato;
        const char* dopo;
    };
    const Caso casi[] = {
        {"five digits into the empty year", Via::CtrlV, false, "", 0, 0, "20271", ""},
        {"four digits into the empty year", Via::CtrlV, false, "", 0, 0, "2027", "2027"},
        {"two digits after two", Via::CtrlV, false, "20", 2, 0, "27", "2027"},
        {"three digits after two", Via::CtrlV, false, "20", 2, 0, "271", "20"},
        {"two digits over the two selected", Via::CtrlV, false, "2026", 2, 2, "27", "2027"},
        {"two digits over the one selected", Via::CtrlV, false, "2026", 3, 1, "78", "2026"},
        {"the first line of two", Via::CtrlV, false, "", 0, 0, "2027\n12345", "2027"},
        {"the first line of two, ended by CR LF", Via::CtrlV, false, "", 0, 0, "2027\r\n1", "2027"},
        {"the first line of two too long", Via::CtrlV, false, "", 0, 0, "20271\n1", ""},
        {"Shift+Insert, five digits", Via::ShiftIns, false, "", 0, 0, "20271", ""},
        {"Shift+Insert, four digits", Via::ShiftIns, false, "", 0, 0, "2027", "2027"},
        {"dropped, five digits", Via::Trascinato, false, "", 0, 0, "20271", ""},
        {"dropped, four digits", Via::Trascinato, false, "", 0, 0, "2027", "2027"},
        {"dropped, the first line of two", Via::Trascinato, false, "", 0, 0, "2027\n12345", "2027"},
        {"the menu's Paste, five digits", Via::Menu, false, "", 0, 0, "20271", ""},
        {"the menu's Paste, four digits", Via::Menu, false, "", 0, 0, "2027", "2027"},
        {"the menu's Paste, the first line of two", Via::Menu, false, "", 0, 0, "2027\n12345", "2027"},
        {"a free text of two lines", Via::CtrlV, true, "", 0, 0, "Panda\n1.2 Fire", "Panda"},
        {"a free text of two lines, dropped", Via::Trascinato, true, "", 0, 0, "Panda\n1.2 Fire", "Panda"},
        {"a free text of two lines, from the menu", Via::Menu, true, "", 0, 0, "Panda\n1.2 Fire", "Panda"},
        {"a free text too long", Via::CtrlV, true, "", 0, 0, "Panda 1.2", ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Calendario pagina(QDate(2026, 12, 1), QDate(2026, 11, 20));
        QLineEdit libero;
        LimiteBattitura::imposto(&libero, 6);
        (c.libero ? static_cast<QWidget&>(libero) : pagina).show();
        auto* casella = c.libero ? &libero : pagina.findChild<QLineEdit*>("txtAnno");
        ASSERT_NE(casella, nullptr);
        casella->setFocus();
        casella->setText(QString::fromLatin1(c.prima));
        if (c.lunghezza > 0)
            casella->setSelection(c.inizio, c.lunghezza);
        else
            casella->setCursorPosition(c.inizio);
        QApplication::clipboard()->setText(QString::fromLatin1(c.copiato));
        switch (c.via) {
        case Via::CtrlV: QTest::keyClick(casella, Qt::Key_V, Qt::ControlModifier); break;
        case Via::ShiftIns: QTest::keyClick(casella, Qt::Key_Insert, Qt::ShiftModifier); break;
        case Via::Trascinato: {
            QMimeData dati;
            dati.setText(QString::fromLatin1(c.copiato));
            const QPointF dove(casella->width() - 2, casella->height() / 2);
            QDragEnterEvent entra(dove.toPoint(), Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(casella, &entra);
            QDropEvent lascia(dove, Qt::CopyAction, &dati, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(casella, &lascia);
            break;
        }
        case Via::Menu: {
            // the box's menu, as the right button opens it: its Paste (the
            // words Qt gives it), when offered, chosen
            bool offerto = false;
            QTimer::singleShot(0, [&offerto] {
                QWidget* menu = QApplication::activePopupWidget();
                if (!menu)
                    return;
                for (QAction* a : menu->actions())
                    if (a->text().section(QLatin1Char('\t'), 0, 0) == QLatin1String("&Paste") && a->isEnabled()) {
                        offerto = true;
                        a->trigger();
                    }
                menu->close();
            });
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), casella->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(casella, &menu);
            EXPECT_EQ(offerto, std::string(c.dopo) != c.prima) << "Paste offered";
            break;
        }
        }
        EXPECT_EQ(casella->text().toStdString(), c.dopo);
        EXPECT_EQ(casella->isModified(), std::string(c.dopo) != c.prima) << "a paste taken is the fitter's edit";
    }
}

// Every way out of the date page but Confirm is Cancel: start-up stops.
TEST_F(Pagine, PaginaDataOgniUscitaSenzaConfermaAnnulla)
{
    const std::pair<const char*, std::function<void(Calendario&)>> uscite[] = {
        {"Cancel", [](Calendario& c) { c.findChild<QPushButton*>("cmdAnnulla")->click(); }},
        {"Escape", [](Calendario& c) { QTest::keyClick(c.findChild<QLineEdit*>("txtGiorno"), Qt::Key_Escape); }},
        {"close box", [](Calendario& c) { c.close(); }},
    };
    for (const auto& [nome, esco] : uscite) {
        Calendario c(QDate(2026, 12, 1), QDate(2026, 11, 20));
        c.show();
        esco(c);
        EXPECT_FALSE(c.isVisible()) << nome;
        EXPECT_EQ(c.Tasto_Premuto, 3) << nome;
    }
}

// A page that cannot be shown leaves the home page where it is, on every path.
TEST_F(Pagine, LaPaginaInizialeRestaSeLaPaginaDaAprireNonEsiste)
{
    // static: a page another test left loaded keeps writing to its diary
    static std::vector<QString> diario;
    if (!RegistroPagine::istanza().caricata(Pagina::SeqFasato))
        RegistroPagine::istanza().registro(Pagina::SeqFasato, [] { return new PaginaProva(&diario, "SeqFasato"); });
    // pages not built: their factory gives nothing
    for (Pagina p : {Pagina::TaraturaA, Pagina::InizioTunnel, Pagina::TranRil})
        RegistroPagine::istanza().registro(p, [] { return static_cast<QWidget*>(nullptr); });
    NavigazioneProva navigazione(&diario);
    const std::pair<const char*, std::function<void()>> percorsi[] = {
        {"ECU programming", [] { EseguoSceltaOpzioni(0); }},
        {"guided set-up", [] { EseguoSceltaOpzioni(1); }},
        {"calibration page", [] { AproPaginaTaratura(3); }},
    };
    for (const auto& [nome, apro] : percorsi) {
        SCOPED_TRACE(nome);
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
        apro();
        EXPECT_EQ(RegistroPagine::istanza().caricate(), std::vector<Pagina>{Pagina::SeqFasato});
        EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    }
}

} // namespace
} // namespace gasecu::test
