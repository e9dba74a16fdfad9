// A window or page disabled while a request is in flight gives the keyboard
// back to the control that had it once enabled again.
#include "shell/ui.h"
#include "tests/support/widget_app.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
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
