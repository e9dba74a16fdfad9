#include "app/after_first_paint.h"
#include "tests/support/widget_app.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace gasecu;

namespace {

// Records whether the left work had run when a key reached it.
struct Finestra : QWidget {
    const bool* fatto = nullptr;
    int tasti = 0;
    bool giaFattoAlTasto = false;
    void keyPressEvent(QKeyEvent*) override
    {
        ++tasti;
        giaFattoAlTasto = *fatto;
    }
};

} // namespace

TEST(DopoPrimoDisegno, RestaInAttesaFinCheIlDisegnoSiPosaPoiUnaVolta)
{
    test::WidgetApp();
    int volte = 0;
    QWidget w;
    w.resize(200, 100);
    DopoPrimoDisegno d([&] { ++volte; });
    w.show();
    w.update();
    QCoreApplication::sendPostedEvents(&w, QEvent::UpdateRequest);
    EXPECT_EQ(volte, 0); // drawn, not yet settled
    QTest::qWait(200);
    EXPECT_EQ(volte, 1);
    w.update();
    QTest::qWait(100);
    EXPECT_EQ(volte, 1);
}

TEST(DopoPrimoDisegno, IlPrimoTastoLaFaPrimaDiEssereGestito)
{
    test::WidgetApp();
    bool fatto = false;
    Finestra w;
    w.fatto = &fatto;
    DopoPrimoDisegno d([&] { fatto = true; });
    w.show();
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.tasti, 1);
    EXPECT_TRUE(w.giaFattoAlTasto);
    EXPECT_TRUE(d.fatto());
}

TEST(DopoPrimoDisegno, SenzaDisegnoDopoUnSecondo)
{
    test::WidgetApp();
    bool fatto = false;
    DopoPrimoDisegno d([&] { fatto = true; });
    QTest::qWait(300);
    EXPECT_FALSE(fatto);
    QTest::qWait(900);
    EXPECT_TRUE(fatto);
}
