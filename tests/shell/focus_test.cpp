// A window or page disabled while a request is in flight gives the keyboard
// back to the control that had it once enabled again.
#include "shell/ui.h"
#include "tests/support/widget_app.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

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
    finestra.resize(800, 600);
    finestra.show();
    finestra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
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
    QTest::qWait(20);
    EXPECT_EQ(finestra.areaPagine()->activeSubWindow()->widget(), sopra);
    EXPECT_EQ(finestra.areaPagine()->subWindowList(QMdiArea::StackingOrder).last()->widget(), sopra);
    finestra.tolgo(sopra);
    finestra.tolgo(sotto);
    delete sopra;
    delete sotto;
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

} // namespace
} // namespace gasecu::test
